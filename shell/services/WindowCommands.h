#pragma once

// The main window's remaining window commands: the welcome page toggle, the
// device's datasheet and user manual, the web site and web search, and the
// commands that open windows of their own (terminals, chart, converter,
// snippets, print options, about, help). Those windows register a factory
// here; a command stays disabled while nothing is registered for it.

#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::core {
class TFavoriteManagementForm;
}

namespace velmora::shell {

class TMainForm;

// Creates the window of a command (it shows itself when it should).
using TCommandWindowFactory = std::function<QWidget *(QWidget *mainWindow)>;
// `single`: one window at a time, brought to the front when open; else every
// click makes a new one.
void registerCommandWindow(const QString &actionName, TCommandWindowFactory factory, bool single = true);
void unregisterCommandWindow(const QString &actionName);
// The window the command made last (null when none is open).
QWidget *commandWindow(const QString &actionName);

void installWindowCommands(TMainForm *form);

// The favourites of the web search box: the manager (its run can be
// replaced), and adding the address box's text.
void FavoriteLabelClick(TMainForm *form, const std::function<bool(core::TFavoriteManagementForm &)> &run = {});
void AddToFavoriteItemClick(TMainForm *form);

} // namespace velmora::shell

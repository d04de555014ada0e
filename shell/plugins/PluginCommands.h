#pragma once

// The main window's plug-in commands, in the Tools page's "Plug-ins" group:
// "Install Plug-in" (a file dialog for "*.so", then the manager installs the
// file and saves the list) and one button per command of each loaded
// plug-in, rebuilt as plug-ins come and go.

#include <QString>

#include <functional>

namespace velmora::shell {

class TMainForm;
class TPluginManager;

// Asks for the library to install; false when the user cancels. The window
// shows a file dialog unless a test replaces it.
using TPluginFileDialog = std::function<bool(QString &chosen)>;
void setPluginFileDialog(TPluginFileDialog dialog);

void InstallPluginCommands(TMainForm *form, TPluginManager *manager);

// The install command: the dialog, InstallPlugin, then SavePluginList (its
// failure is shown).
void InstallPluginCommand(TPluginManager *manager);

} // namespace velmora::shell

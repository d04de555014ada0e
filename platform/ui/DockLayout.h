#pragma once

// The layout file of a main window's dock windows: where they are docked,
// which of them sit in the auto-hide side bars (AutoHide.h), and the main
// window's geometry. An INI text, section [MainDockServer]: Version, State
// (the main window's dock state, base64), and since the side bars came
// AutoHide (the auto-hidden windows in tab order, "Name:size" joined by
// commas) and Geometry (the main window's geometry, base64). A file without
// the last two still restores.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QMainWindow;

namespace velmora::platform::ui {

struct TDockLayout {
    QByteArray state;
    QByteArray geometry;                     // empty: not stored
    QList<QPair<QString, int>> autoHidden;   // form name, slide size
};

// The layout of a window (with the auto-hidden windows of its manager).
TDockLayout dockLayoutOf(const QMainWindow &window);
// The layout file's text.
QByteArray dockLayoutText(const TDockLayout &layout);
// Reads a layout file; nothing when it is missing, damaged or of another
// version.
std::optional<TDockLayout> readDockLayout(const QString &fileName);
// Applies a layout's dock state and side bars (not its geometry). False when
// the state does not fit the window; nothing is changed then. Call it once
// the window has its final size (after it is shown), or the panels' sizes are
// scaled to the size the window has then.
bool applyDockLayout(QMainWindow &window, const TDockLayout &layout);

// Writes the dock windows' places and sizes, the side bars and the window's
// geometry to `fileName`, replacing the file as a whole (atomically). Returns
// "" or "<file>: <reason>".
QString writeDockLayout(const QMainWindow &window, const QString &fileName);
// The same; false when it cannot be written.
bool saveDockLayout(const QMainWindow &window, const QString &fileName);
// Restores the layout from `fileName` (dock state and side bars; the
// geometry is the caller's to restore, before the window is shown). False
// when the file is missing, damaged, or of another version, and then nothing
// is changed.
bool loadDockLayout(QMainWindow &window, const QString &fileName);

} // namespace velmora::platform::ui

#pragma once

// Where a top-level window goes on its screen: the whole window, frame and
// title bar included, inside the screen's available area (the part that no
// panel or task bar covers).

#include <QFont>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace velmora::platform::ui {

// The client geometry (as QWidget::setGeometry takes it) for a window whose
// client geometry is `client` and whose frame adds `frame` around it: no
// larger than what fits into `available` with its frame, and moved as little
// as needed to keep the frame inside it. Only the directions in `shrink` give
// way; a window wider (taller) than the area otherwise keeps its width
// (height) and starts at the area's left (top).
QRect fitWindowGeometry(const QRect &client, const QMargins &frame, const QRect &available,
                        Qt::Orientations shrink = Qt::Horizontal | Qt::Vertical);

// The first window: `preferred` client size, at most what fits, centred in
// `available`.
QRect initialWindowGeometry(const QSize &preferred, const QMargins &frame, const QRect &available);

// The frame the window system puts around a shown window (none before).
QMargins windowFrameMargins(const QWidget &window);

// Applies fitWindowGeometry to a shown or hidden window on its screen, and
// limits its height the same way; a maximised or full-screen window is left
// alone.
void fitWindowToScreen(QWidget &window, Qt::Orientations shrink = Qt::Horizontal | Qt::Vertical);

// Once the window system has framed a shown window: the same, where the
// height always gives way to the frame and the width when the window alone
// fits the screen's width (a window made wider than the screen on purpose
// keeps its width).
void fitFrameToScreen(QWidget &window);

// A window's title as the window system gets it: Qt puts the application's
// display name after it, behind an em dash.
QString windowSystemTitle(const QString &title);
// The bold 8-point sans serif window managers draw titles in.
QFont titleBarFont();
// The width a window needs for the window manager's title bar to show its
// title whole: the title as the window system gets it in the title bar's
// font, beside a window icon and three buttons (openbox's default theme
// takes 113 pixels besides the text).
int titleBarWidth(const QString &title);

// Widens a window that is narrower than its title bar needs (no wider than
// its maximum width); a dialog shown next centres itself at that width.
void fitWindowToTitle(QWidget &window);

// The detail view of Qt's own file dialog: its Size, Type and Date columns
// as wide as their texts, the names taking the rest.
void fitFileDialogColumns(QWidget &fileDialog);

// The one placement every dialog and tool window goes through: installed on
// the application, it fits each top-level window (dialogs and windows, not a
// main window, which places itself, nor menus, tips or splash screens) to
// its title (fitWindowToTitle; utility windows too; a file dialog's columns
// to their texts, fitFileDialogColumns) and into its screen's
// available area when it is shown (fitWindowToScreen), and again when the
// window system has framed it (fitFrameToScreen on the moves and resizes of
// its first two seconds on screen, and a few times in that while).
class TWindowScreenFit : public QObject
{
public:
    explicit TWindowScreenFit(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs a TWindowScreenFit on the running application (once).
void keepWindowsOnScreen();

} // namespace velmora::platform::ui

#pragma once

// The main window's own frame: the window has no system frame, and its
// ribbon bar is its title bar: a 60-pixel bar (the main icon, the title
// picture, the minimise, maximise and close buttons, the tab row) over the
// 89-pixel page area. Pressing the mouse on the bar's free area drags the
// window (not while maximised). The ribbon's context menu hides the page
// area (the ribbon collapses to its tab row; a click on a tab drops the
// pages down in the ribbon container, a click elsewhere or a modal window
// fades them out) and restores it. Every start shows the expanded ribbon.

#include "platform/ui/PopupListEx.h"
#include "platform/ui/RibbonBar.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolButton;

namespace velmora::platform::ui {
class TRibbonBar;
}

namespace velmora::shell {

class TRibbonContainerForm;

class TMainFrame : public QObject
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 60;

    // Makes `window` frameless (before it is shown) with `ribbon` as its
    // title bar; the frame is a child of the window.
    TMainFrame(QMainWindow *window, platform::ui::TRibbonBar *ribbon);
    ~TMainFrame() override;

    QLabel *MainIcon() const { return m_icon; }
    QLabel *MainImage() const { return m_image; }
    QToolButton *MinimizeButton() const { return m_minimize; }
    QToolButton *MaximizeButton() const { return m_maximize; }
    QToolButton *CloseButton() const { return m_close; }
    // Opened by a left press on the main icon; its items are the main
    // window's to add.
    platform::ui::TAntVISTAPopupMenu *MainPopupMenu() const { return m_mainMenu; }
    QMenu *RibbonPopupMenu() const { return m_ribbonMenu; }
    QAction *CollapseRibbonItem() const { return m_collapseItem; }
    TRibbonContainerForm *RibbonContainer() const;

    bool isCollapsed() const { return m_collapsed; }

    // The handlers of the frame's controls and messages.
    void RibbonBarMouseDown();
    void MinimizeButtonClick();
    void MaximizeButtonClick();
    void CloseButtonClick();
    void MainIconMouseDown(Qt::MouseButton button);
    void RibbonPopupMenuPopup();
    void CollapseRibbonItemClick();
    void RibbonBarShowCollapsedBar();
    // A left or right press on `target`: fades the pages out unless it is
    // on the ribbon or its pages (or anything inside them).
    void CriticalEventsMessage(QObject *target);
    void ModalFormBegin();
    // Puts the container back in its place (resize, move, tab selected).
    void placeContainer();

    // Where the main menu pops up (screen coordinates).
    QPoint mainMenuPosition() const;
    // The window-system drag; tests replace it.
    void setStartMove(std::function<bool()> startMove) { m_startMove = std::move(startMove); }
    // How a menu is shown; tests replace it (the default is QMenu::popup).
    void setPopupMenu(std::function<void(QMenu *, const QPoint &)> popup) { m_popup = std::move(popup); }

    // True when a press on `w` belongs to the ribbon: the ribbon bar, a page
    // or group, the container, or anything inside one of them.
    bool isRibbonControl(const QObject *w) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleRow();
    bool isFreeArea(QObject *watched, const QPointF &globalPos) const;
    void startFadeWhenDropped();

    QMainWindow *m_window;
    QPointer<platform::ui::TRibbonBar> m_ribbon;
    QPointer<TRibbonContainerForm> m_container;
    QLabel *m_icon = nullptr;
    QLabel *m_image = nullptr;
    QToolButton *m_minimize = nullptr;
    QToolButton *m_maximize = nullptr;
    QToolButton *m_close = nullptr;
    platform::ui::TAntVISTAPopupMenu *m_mainMenu = nullptr;
    QMenu *m_ribbonMenu = nullptr;
    QAction *m_collapseItem = nullptr;
    bool m_collapsed = false;
    std::function<bool()> m_startMove;
    std::function<void(QMenu *, const QPoint &)> m_popup;
};

// The frame of a window made by InstallMainFrame (nullptr when none).
TMainFrame *mainFrame(const QWidget *window);
// Gives the main window its frame.
TMainFrame *InstallMainFrame(QMainWindow *window, platform::ui::TRibbonBar *ribbon);

} // namespace velmora::shell

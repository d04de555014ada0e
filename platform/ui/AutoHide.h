#pragma once

// Auto-hide side bars for the dock windows of a main window.
//
// A dock window set to auto-hide leaves its panel (the panel keeps its place
// for it) and becomes a tab on the side bar of its window edge; the window
// still counts as shown. Clicking the tab slides the window's content out over
// the work area; it slides back when the focus moves elsewhere or the work
// area is clicked. Pinning puts it back into its panel at the size it had.
//
// The side bars are tool bars in the outer tool-bar areas of the main window,
// visible while they hold a tab; the sliding window is a child of the main
// window laid over it. The manager is the window's IDockSideBars
// (DockClient.h), through which its dock windows reach it.

#include "platform/ui/DockClient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolBar>

class QAbstractButton;
class QMainWindow;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;

namespace velmora::platform::ui {

class TAutoHideManager;

// One side bar: the tabs of the auto-hidden windows of one edge.
class TAutoHideSideBar : public QToolBar
{
    Q_OBJECT
public:
    TAutoHideSideBar(Qt::DockWidgetArea edge, QWidget *parent);
    Qt::DockWidgetArea edge() const { return m_edge; }
    // The tab of a window, or nullptr.
    QAbstractButton *tab(const TDockClient *dock) const;
    QList<TDockClient *> docks() const;
    // True when the tabs show their icons only, the captions not fitting.
    bool compact() const { return m_compact; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TAutoHideManager;
    void addTab(TDockClient *dock, QAbstractButton *tab);
    void removeTab(TDockClient *dock);
    void fitTabs();
    bool m_compact = false;

    Qt::DockWidgetArea m_edge;
    QList<QPair<QPointer<TDockClient>, QAbstractButton *>> m_tabs;
    QHash<QAbstractButton *, QAction *> m_actions;
};

// The window slid out of a side bar: a title with pin and close buttons over
// the dock window's content.
class TAutoHidePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TAutoHidePanel(QWidget *parent);
    TDockClient *dock() const { return m_dock; }
    QAbstractButton *pinButton() const { return m_pin; }
    QAbstractButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TAutoHideManager;
    void setDock(TDockClient *dock);

    QPointer<TDockClient> m_dock;
    QLabel *m_icon;
    QLabel *m_title;
    QAbstractButton *m_pin;
    QAbstractButton *m_close;
    QVBoxLayout *m_body;
};

class TAutoHideManager : public IDockSideBars
{
    Q_OBJECT
public:
    // One per main window; it becomes the window's child.
    explicit TAutoHideManager(QMainWindow *window);
    ~TAutoHideManager() override;
    // The manager of a window, or nullptr.
    static TAutoHideManager *of(const QWidget *window);

    // Puts a dock window of the main window into the side bar of its edge
    // (`size` is its width, or height at the top and bottom; 0 keeps the size
    // it has), or back into its panel.
    void setAutoHide(TDockClient *dock, bool autoHide, int size = 0) override;
    bool isAutoHidden(const TDockClient *dock) const;
    // The auto-hidden windows, side bar by side bar (left, right, top, bottom)
    // in the order of their tabs.
    QList<TDockClient *> autoHidden() const;
    // Width (height) of an auto-hidden window when slid out.
    int slideSize(const TDockClient *dock) const;

    // Slides an auto-hidden window out (another one slides back first), or
    // the one that is out back in.
    void slideOut(TDockClient *dock) override;
    void slideIn();
    // The window that is out, or is sliding out; nullptr when none.
    TDockClient *openDock() const;
    // A press on the widget leaves the window that is out where it is: the
    // widget shows and hides tool windows itself, as a side bar's tab does.
    static void setTogglesWindows(QWidget *widget);
    // True while no slide runs.
    bool isSettled() const;

    TAutoHideSideBar *sideBar(Qt::DockWidgetArea edge) const;
    TAutoHidePanel *panel() const { return m_panel; }
    // Where the window slides out to, in the main window's coordinates.
    QRect slideRect(const TDockClient *dock) const;

    // Length of a slide, in milliseconds (0: none).
    static void setSlideDuration(int ms);

signals:
    void autoHideChanged(velmora::platform::ui::TDockClient *dock, bool autoHidden);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<TDockClient> dock;
        Qt::DockWidgetArea edge;
        int size;
    };
    Entry *entry(const TDockClient *dock);
    const Entry *entry(const TDockClient *dock) const;
    void onFocusChanged(QWidget *old, QWidget *now);
    void placePanel();
    void finishSlideIn();
    void sizePinned();
    QRect workRect() const;

    QMainWindow *m_window;
    QHash<Qt::DockWidgetArea, TAutoHideSideBar *> m_bars;
    QList<Entry> m_entries;
    TAutoHidePanel *m_panel;
    QPropertyAnimation *m_slide;
    bool m_closing = false;
    QList<QPair<QPointer<TDockClient>, int>> m_pinned;
};

} // namespace velmora::platform::ui

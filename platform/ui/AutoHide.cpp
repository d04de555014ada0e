/*
 * Tucks dock windows away as tabs on bars along the main window's four edges and slides them out
 * over the work area on demand. The manager keeps one entry per hidden window with its edge and
 * size, one side bar per edge and a single panel, so at most one window is out at a time. A click
 * on a tab lends the window's content to the panel, which an animation moves; sliding in ends by
 * giving the content back to its dock window. A flag marks the way in, and the animation's end,
 * the event filter and the focus handler all depend on it. Pinning a window undoes its entry and
 * tab before the dock is shown again.
 */
#include "platform/ui/AutoHide.h"

#include "platform/ui/DockClient.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::platform::ui {

namespace {

// Milliseconds, shared by every manager in the process. Zero turns the animation off: slideOut
// then places the panel directly and slideIn finishes at once.
int g_slideDuration = 140;
// The property of the widgets that toggle tool windows.
const char *const kTogglesWindows = "velmoraTogglesWindows";

// True for the edges whose bars stand upright. There a window's slide size is a width; on the top
// and bottom edges it is a height.
bool vertical(Qt::DockWidgetArea edge)
{
    return edge == Qt::LeftDockWidgetArea || edge == Qt::RightDockWidgetArea;
}

Qt::ToolBarArea toolBarArea(Qt::DockWidgetArea edge)
{
    switch (edge) {
    case Qt::LeftDockWidgetArea:
        return Qt::LeftToolBarArea;
    case Qt::RightDockWidgetArea:
        return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea:
        return Qt::TopToolBarArea;
    default:
        return Qt::BottomToolBarArea;
    }
}

// Gives each bar its own object name, which QMainWindow needs to tell toolbars apart when it saves
// and restores its state.
const char *edgeName(Qt::DockWidgetArea edge)
{
    switch (edge) {
    case Qt::LeftDockWidgetArea:
        return "Left";
    case Qt::RightDockWidgetArea:
        return "Right";
    case Qt::TopDockWidgetArea:
        return "Top";
    default:
        return "Bottom";
    }
}

// The order here is also the order in which autoHidden lists the windows.
constexpr Qt::DockWidgetArea Edges[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                        Qt::BottomDockWidgetArea};

// A tab of a side bar: the window's icon and caption, written along the bar.
class TSideBarTab : public QAbstractButton
{
public:
    // Copies icon, caption and tooltip from the dock window. Later caption changes are followed,
    // with a new size hint because the tab's length depends on the text; the icon is taken once.
    TSideBarTab(TDockClient *dock, Qt::DockWidgetArea edge, QWidget *parent)
        : QAbstractButton(parent), m_edge(edge)
    {
        setObjectName(QStringLiteral("AutoHideTab_") + dock->formName());
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setIcon(dock->windowIcon());
        setText(dock->windowTitle());
        setToolTip(dock->windowTitle());
        setAttribute(Qt::WA_Hover);
        connect(dock, &QDockWidget::windowTitleChanged, this, [this](const QString &t) {
            setText(t);
            setToolTip(t);
            updateGeometry();
        });
    }

    // The length with the caption written out.
    int fullLength() const { return 8 + 16 + 6 + QFontMetrics(font()).horizontalAdvance(text()) + 10; }
    // Without room for every caption, the tabs show their icons only.
    void setCompact(bool compact)
    {
        // Nothing changes without a new mode, so fitTabs can call this on every resize without
        // asking for another layout each time.
        if (compact == m_compact)
            return;
        m_compact = compact;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // With a font 14 pixels high the bar is max(14, 16) + 10 = 26 thick, and a compact tab is
        // 30 long. A caption 60 pixels wide makes a full tab 8 + 16 + 6 + 60 + 10 = 100 long.
        const int thickness = std::max(QFontMetrics(font()).height(), 16) + 10;
        const int length = m_compact ? thickness + 4 : fullLength();
        return vertical(m_edge) ? QSize(thickness, length) : QSize(length, thickness);
    }
    // The minimum equals the hint, so a layout does not squeeze a tab until its caption is cut;
    // running short of room is handled by compact mode instead.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor back = isChecked() ? QColor(0xC9, 0xD9, 0xCC)
                            : underMouse() ? QColor(0xE2, 0xEA, 0xE3)
                                           : QColor(0xF0, 0xF3, 0xF0);
        p.fillRect(rect().adjusted(1, 1, -1, -1), back);
        // The stripe on the side of the work area.
        const QColor stripe = isChecked() || underMouse() ? QColor(0x4E, 0x8A, 0x5E) : QColor(0xA9, 0xB4, 0xAB);
        QRect s;
        switch (m_edge) {
        case Qt::LeftDockWidgetArea:
            s = QRect(width() - 3, 1, 3, height() - 2);
            break;
        case Qt::RightDockWidgetArea:
            s = QRect(0, 1, 3, height() - 2);
            break;
        case Qt::TopDockWidgetArea:
            s = QRect(1, height() - 3, width() - 2, 3);
            break;
        default:
            s = QRect(1, 0, width() - 2, 3);
            break;
        }
        p.fillRect(s, stripe);
        // Along the bar: turned a quarter to the right on the side edges.
        QRect r = rect();
        if (vertical(m_edge)) {
            // Moves the origin to the top right corner and turns the axes, so x runs down the tab
            // and y runs leftwards. A tab 26 wide and 100 high is then drawn as if it were 100
            // wide and 26 high, and the code below serves all edges.
            p.translate(width(), 0);
            p.rotate(90);
            r = QRect(0, 0, height(), width());
        }
        const int iconTop = (r.height() - 16) / 2;
        if (m_compact) {
            icon().paint(&p, QRect((r.width() - 16) / 2, iconTop, 16, 16));
            return;
        }
        icon().paint(&p, QRect(8, iconTop, 16, 16));
        p.setPen(QColor(0x22, 0x2A, 0x24));
        // The indent of 30 is the same 8 + 16 + 6 that fullLength counts before the text; the two
        // must change together.
        p.drawText(r.adjusted(8 + 16 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    Qt::DockWidgetArea m_edge;
    bool m_compact = false;
};

} // namespace

// ---------------------------------------------------------------------------

TAutoHideSideBar::TAutoHideSideBar(Qt::DockWidgetArea edge, QWidget *parent) : QToolBar(parent), m_edge(edge)
{
    // The bar is fixed to its edge: it cannot be moved, floated or switched off from a menu. It
    // starts hidden because addTab and removeTab show it exactly while it has tabs.
    setObjectName(QStringLiteral("AutoHideSideBar") + QLatin1String(edgeName(edge)));
    setWindowTitle(QStringLiteral("Auto Hide"));
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(toolBarArea(edge));
    setOrientation(vertical(edge) ? Qt::Vertical : Qt::Horizontal);
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);
    hide();
}

// A flat bar: no frame, no handle, one colour under its tabs.
void TAutoHideSideBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE6, 0xEB, 0xE7));
}

// Null when the window has no tab on this bar.
QAbstractButton *TAutoHideSideBar::tab(const TDockClient *dock) const
{
    for (const auto &[d, tab] : m_tabs)
        if (d == dock)
            return tab;
    return nullptr;
}

// Lists the windows in tab order, passing over those already destroyed whose tab has not been
// removed yet.
QList<TDockClient *> TAutoHideSideBar::docks() const
{
    QList<TDockClient *> list;
    for (const auto &[d, tab] : m_tabs)
        if (d)
            list.append(d);
    return list;
}

// A toolbar holds a widget through an action. That action is kept by tab because removeTab needs
// it to take the tab out of the bar again.
void TAutoHideSideBar::addTab(TDockClient *dock, QAbstractButton *tab)
{
    m_tabs.append({dock, tab});
    m_actions.insert(tab, addWidget(tab));
    show();
    fitTabs();
}

// Switches all tabs of the bar together between captions and icons. The sum uses the full lengths
// even while the tabs are compact, so the outcome does not depend on the present mode and cannot
// flip back and forth. Tabs of 100 and 120 need 4 + 103 + 123 = 230 pixels: a bar of 230 shows
// captions, one of 229 only icons.
void TAutoHideSideBar::fitTabs()
{
    int needed = 2 * 2;
    for (const auto &[dock, tab] : std::as_const(m_tabs))
        needed += static_cast<TSideBarTab *>(tab)->fullLength() + 3;
    const int room = vertical(m_edge) ? height() : width();
    m_compact = needed > room;
    for (const auto &[dock, tab] : std::as_const(m_tabs))
        static_cast<TSideBarTab *>(tab)->setCompact(m_compact);
}

void TAutoHideSideBar::resizeEvent(QResizeEvent *event)
{
    QToolBar::resizeEvent(event);
    fitTabs();
}

// Removes at most one tab per call, and does no harm on a bar that never had the window. This lets
// the manager call it on every bar when a window is destroyed.
void TAutoHideSideBar::removeTab(TDockClient *dock)
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        // (A window being destroyed is already null here.)
        if (m_tabs[i].first != dock && !m_tabs[i].first.isNull())
            continue;
        QAbstractButton *tab = m_tabs[i].second;
        m_tabs.removeAt(i);
        if (QAction *a = m_actions.take(tab))
            removeAction(a);
        // Not deleted at once: the tab is the context object of the connection to the window's
        // destroyed signal, and that connection's slot may be what is running now.
        tab->deleteLater();
        break;
    }
    setVisible(!m_tabs.isEmpty());
    fitTabs();
}

// ---------------------------------------------------------------------------

TAutoHidePanel::TAutoHidePanel(QWidget *parent) : QWidget(parent)
{
    // The panel accepts focus itself so that there is a place for it when the content has no
    // widget to take it. The two title buttons refuse focus, so clicking them does not pull it out
    // of the content.
    setObjectName(QStringLiteral("AutoHidePanel"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("AutoHidePanelTitle"));
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, QColor(0xD6, 0xE3, 0xD8));
    title->setPalette(pal);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(6, 2, 2, 2);
    row->setSpacing(4);
    m_icon = new QLabel(title);
    m_title = new QLabel(title);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    const auto button = [title, row](const char *name, const QIcon &icon, const QString &tip) {
        auto *b = new QToolButton(title);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(icon);
        b->setIconSize(QSize(12, 12));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    m_pin = button("PinButton", pinIcon(false), QStringLiteral("Dock"));
    m_close = button("CloseButton", dockCloseIcon(), QStringLiteral("Close"));
    column->addWidget(title);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    hide();
}

// Icon and caption are read once, when the window is put in. Null only forgets the window; giving
// the content back to the dock is left to finishSlideIn.
void TAutoHidePanel::setDock(TDockClient *dock)
{
    m_dock = dock;
    if (!dock)
        return;
    m_icon->setPixmap(dock->windowIcon().pixmap(16, 16));
    m_title->setText(dock->windowTitle());
    if (QWidget *content = dock->content()) {
        // Adding the content to the layout makes it a child of the panel, out of its dock window,
        // until finishSlideIn returns it.
        m_body->addWidget(content);
        content->show();
    }
}

// The frame is drawn in the one-pixel margin the layout leaves free, so the children do not cover
// it.
void TAutoHidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(0x8F, 0x9C, 0x92));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------

TAutoHideManager::TAutoHideManager(QMainWindow *window)
    : IDockSideBars(window), m_window(window), m_panel(new TAutoHidePanel(window)),
      m_slide(new QPropertyAnimation(m_panel, "geometry", this))
{
    // The panel is a child of the main window but in none of its layouts, so it lies over the work
    // area without moving the docked windows.
    setObjectName(QStringLiteral("AutoHideManager"));
    for (Qt::DockWidgetArea edge : Edges) {
        auto *bar = new TAutoHideSideBar(edge, window);
        window->addToolBar(toolBarArea(edge), bar);
        bar->hide();
        m_bars.insert(edge, bar);
    }
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The signal comes at the end of slides in both directions; only the one inwards has anything
    // to finish. Stopping the animation early does not emit it, so code that stops a slide to
    // close the panel must call finishSlideIn itself.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (m_closing)
            finishSlideIn();
    });
    connect(m_panel->pinButton(), &QAbstractButton::clicked, this, [this] {
        if (TDockClient *dock = m_panel->dock())
            setAutoHide(dock, false);
    });
    connect(m_panel->closeButton(), &QAbstractButton::clicked, this, [this] {
        // The window is pinned first, so it has its content back and is an ordinary dock window
        // when it closes. The pointer is taken beforehand because pinning empties the panel.
        if (TDockClient *dock = m_panel->dock()) {
            setAutoHide(dock, false);
            dock->close();
        }
    });
    connect(qApp, &QApplication::focusChanged, this, &TAutoHideManager::onFocusChanged);
    // This filter stays for the resizes and layout changes of the main window. The one on the
    // application is separate and installed only while a window is out.
    window->installEventFilter(this);
}

TAutoHideManager::~TAutoHideManager()
{
    qApp->removeEventFilter(this);
}

// Finds the manager among the direct children of the window; null for a null window or one without
// a manager.
TAutoHideManager *TAutoHideManager::of(const QWidget *window)
{
    return window ? window->findChild<TAutoHideManager *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Negative values count as zero. A slide already running keeps its duration.
void TAutoHideManager::setSlideDuration(int ms)
{
    g_slideDuration = std::max(0, ms);
}

// The result points into m_entries and is good only until an entry is added or removed.
TAutoHideManager::Entry *TAutoHideManager::entry(const TDockClient *dock)
{
    for (Entry &e : m_entries)
        if (e.dock == dock)
            return &e;
    return nullptr;
}

const TAutoHideManager::Entry *TAutoHideManager::entry(const TDockClient *dock) const
{
    return const_cast<TAutoHideManager *>(this)->entry(dock);
}

bool TAutoHideManager::isAutoHidden(const TDockClient *dock) const
{
    return entry(dock) != nullptr;
}

// The size as stored, before slideRect fits it to the room there is; 0 for a window that is not
// auto-hidden.
int TAutoHideManager::slideSize(const TDockClient *dock) const
{
    const Entry *e = entry(dock);
    return e ? e->size : 0;
}

QList<TDockClient *> TAutoHideManager::autoHidden() const
{
    QList<TDockClient *> list;
    for (Qt::DockWidgetArea edge : Edges)
        list += m_bars.value(edge)->docks();
    return list;
}

TAutoHideSideBar *TAutoHideManager::sideBar(Qt::DockWidgetArea edge) const
{
    return m_bars.value(edge);
}

// Null while the window slides in, though the panel still holds it. A click on its tab during that
// time therefore brings it out again.
TDockClient *TAutoHideManager::openDock() const
{
    return m_closing ? nullptr : m_panel->dock();
}

// Marks a widget whose clicks open and close windows itself, so that the event filter does not
// slide the window in on the press, ahead of the widget's own action.
void TAutoHideManager::setTogglesWindows(QWidget *widget)
{
    if (widget)
        widget->setProperty(kTogglesWindows, true);
}

bool TAutoHideManager::isSettled() const
{
    return m_slide->state() != QAbstractAnimation::Running;
}

// Hides a window behind a tab or pins it back. The size is the width on the left and right edges
// and the height on the others; zero or less takes the window's present one. For a window already
// hidden only a positive size has an effect, and windows that are not children of this main window
// are ignored.
void TAutoHideManager::setAutoHide(TDockClient *dock, bool autoHide, int size)
{
    if (!dock || dock->parentWidget() != m_window)
        return;
    Entry *e = entry(dock);
    if (autoHide) {
        if (e) {
            if (size > 0)
                e->size = size;
            return;
        }
        // The edge is asked for next, so a floating window is docked again first.
        if (dock->isFloating())
            dock->setFloating(false);
        const Qt::DockWidgetArea edge = m_window->dockWidgetArea(dock);
        if (edge == Qt::NoDockWidgetArea)
            return;
        if (size <= 0)
            size = vertical(edge) ? dock->width() : dock->height();
        // A window 40 pixels wide is remembered as 60, so that there is something usable to slide
        // out.
        size = std::max(size, 60);
        // The entry goes in before the window is hidden, so isAutoHidden already answers true to
        // whatever the hiding sets off.
        m_entries.append(Entry{dock, edge, size});
        dock->setAutoHidden(true);
        dock->hide();
        // The hidden window keeps the size it slides out with.
        if (vertical(edge))
            dock->resize(size, dock->height());
        else
            dock->resize(dock->width(), size);
        auto *tab = new TSideBarTab(dock, edge, m_bars.value(edge));
        connect(tab, &QAbstractButton::clicked, this, [this, dock] {
            if (openDock() == dock)
                slideIn();
            else
                slideOut(dock);
        });
        // A window that goes away leaves its bar.
        connect(dock, &QObject::destroyed, tab, [this, dock] {
            // The guarded pointers are already null here, so the entry is found by that and not by
            // address. The captured pointer must only be compared, never followed.
            m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                           [](const Entry &x) { return x.dock.isNull(); }),
                            m_entries.end());
            for (TAutoHideSideBar *bar : std::as_const(m_bars))
                bar->removeTab(dock);
        });
        m_bars.value(edge)->addTab(dock, tab);
        emit autoHideChanged(dock, true);
        return;
    }
    if (!e)
        return;
    // Applies also to a window still sliding in. Its content has to be back in the dock before the
    // dock is shown, and the entry must still exist so that finishSlideIn can find the tab.
    if (m_panel->dock() == dock) {
        m_slide->stop();
        m_closing = true;
        finishSlideIn();
    }
    // Copied before the erase, since e points into the list being changed.
    const Qt::DockWidgetArea edge = e->edge;
    const int keep = e->size;
    m_entries.erase(m_entries.begin() + (e - m_entries.data()));
    m_bars.value(edge)->removeTab(dock);
    dock->setAutoHidden(false);
    dock->show();
    dock->raise();
    // Back at its size once the panel has it again; windows pinned together
    // are sized together (one after the other would squeeze the first).
    m_pinned.append({dock, keep});
    // Only the first window of a batch starts the timer. With three pinned in a row, the second
    // and third just join the list that sizePinned works through.
    if (m_pinned.size() == 1)
        QTimer::singleShot(0, this, &TAutoHideManager::sizePinned);
    emit autoHideChanged(dock, false);
}

// The part of the main window between menu, status bar and visible side bars; other toolbars are
// not left out. QRect's right and bottom are the last pixels inside, hence the steps of one: a
// left bar covering x 0 to 25 moves the left side to 26.
QRect TAutoHideManager::workRect() const
{
    QRect r = m_window->rect();
    if (QWidget *menu = m_window->menuWidget(); menu && menu->isVisible())
        r.setTop(menu->geometry().bottom() + 1);
    if (auto *status = m_window->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisible())
        r.setBottom(status->geometry().top() - 1);
    for (Qt::DockWidgetArea edge : Edges) {
        const TAutoHideSideBar *bar = m_bars.value(edge);
        if (!bar->isVisible())
            continue;
        const QRect g = bar->geometry();
        switch (edge) {
        case Qt::LeftDockWidgetArea:
            r.setLeft(std::max(r.left(), g.right() + 1));
            break;
        case Qt::RightDockWidgetArea:
            r.setRight(std::min(r.right(), g.left() - 1));
            break;
        case Qt::TopDockWidgetArea:
            r.setTop(std::max(r.top(), g.bottom() + 1));
            break;
        default:
            r.setBottom(std::min(r.bottom(), g.top() - 1));
            break;
        }
    }
    return r;
}

// The window's place when fully out, against its bar and filling the whole length of that side;
// empty when the window is not auto-hidden.
QRect TAutoHideManager::slideRect(const TDockClient *dock) const
{
    const Entry *e = entry(dock);
    if (!e)
        return QRect();
    const QRect w = workRect();
    const int room = vertical(e->edge) ? w.width() : w.height();
    // Keeps the size between 60 pixels and 85 percent of the room. With a room of 1000, a size of
    // 900 becomes 850. With a room of 50 both limits are 50, so the lower one never exceeds the
    // upper, which std::clamp requires.
    const int size = std::clamp(e->size, std::min(60, room), std::max(std::min(60, room), room * 85 / 100));
    switch (e->edge) {
    case Qt::LeftDockWidgetArea:
        return QRect(w.left(), w.top(), size, w.height());
    case Qt::RightDockWidgetArea:
        // With the last column at 999 and a size of 250, the panel starts at 750 and ends on 999.
        return QRect(w.right() + 1 - size, w.top(), size, w.height());
    case Qt::TopDockWidgetArea:
        return QRect(w.left(), w.top(), w.width(), size);
    default:
        return QRect(w.left(), w.bottom() + 1 - size, w.width(), size);
    }
}

namespace {
// The slid-in rectangle: nothing left of it but its edge.
QRect collapsed(const QRect &r, Qt::DockWidgetArea edge)
{
    switch (edge) {
    case Qt::LeftDockWidgetArea:
        return QRect(r.left(), r.top(), 1, r.height());
    case Qt::RightDockWidgetArea:
        return QRect(r.right(), r.top(), 1, r.height());
    case Qt::TopDockWidgetArea:
        return QRect(r.left(), r.top(), r.width(), 1);
    default:
        return QRect(r.left(), r.bottom(), r.width(), 1);
    }
}
} // namespace

// Brings an auto-hidden window out and gives it the focus; does nothing for others. Calling it for
// the window already out slides it from where it is to its present target.
void TAutoHideManager::slideOut(TDockClient *dock)
{
    const Entry *e = entry(dock);
    if (!e)
        return;
    // There is one panel, so another window in it is put back at once, without a slide, before
    // this one's content moves in.
    if (m_panel->dock() && m_panel->dock() != dock) {
        m_slide->stop();
        m_closing = true;
        finishSlideIn();
    }
    m_closing = false;
    const QRect target = slideRect(dock);
    // A window new to the panel starts as a thin strip at its edge. One caught on its way in is
    // still there, so it keeps its geometry and turns round from that point.
    if (m_panel->dock() != dock) {
        m_panel->setDock(dock);
        m_panel->setGeometry(collapsed(target, e->edge));
    }
    // Set explicitly because the click has already toggled the tab: one still checked during the
    // slide inwards would otherwise end up unchecked with its window out.
    if (QAbstractButton *tab = m_bars.value(e->edge)->tab(dock))
        tab->setChecked(true);
    m_panel->show();
    m_panel->raise();
    // Installing the same filter again does not double it, so repeated calls need no check.
    qApp->installEventFilter(this);
    m_slide->stop();
    m_slide->setDuration(g_slideDuration);
    m_slide->setStartValue(m_panel->geometry());
    m_slide->setEndValue(target);
    if (g_slideDuration > 0)
        m_slide->start();
    else
        m_panel->setGeometry(target);
    // The focus goes into the window, so that leaving it can be seen.
    QWidget *focus = m_panel;
    // The content itself is preferred, then its first visible child reachable by Tab. If neither
    // takes focus, the panel does.
    if (QWidget *content = dock->content()) {
        if (content->focusPolicy() != Qt::NoFocus)
            focus = content;
        else
            for (QWidget *child : content->findChildren<QWidget *>())
                if (child->focusPolicy() & Qt::TabFocus && child->isVisibleTo(content)) {
                    focus = child;
                    break;
                }
    }
    focus->setFocus(Qt::OtherFocusReason);
}

// Starts the way back. A second call during the slide does nothing, and the content stays in the
// panel until the animation ends.
void TAutoHideManager::slideIn()
{
    TDockClient *dock = m_panel->dock();
    if (!dock || m_closing)
        return;
    const Entry *e = entry(dock);
    // Set before the animation starts: from here on openDock answers null, and the finished
    // handler knows that this slide has to be completed.
    m_closing = true;
    qApp->removeEventFilter(this);
    m_slide->stop();
    // Without an entry the edge to slide to is unknown, and without a duration or a visible panel
    // there is nothing to show.
    if (!e || g_slideDuration == 0 || !m_panel->isVisible()) {
        finishSlideIn();
        return;
    }
    m_slide->setDuration(g_slideDuration);
    m_slide->setStartValue(m_panel->geometry());
    m_slide->setEndValue(collapsed(m_panel->geometry(), e->edge));
    m_slide->start();
}

// Completes the closing, either from the animation's end or directly after a stop. Callers set
// m_closing first.
void TAutoHideManager::finishSlideIn()
{
    qApp->removeEventFilter(this);
    TDockClient *dock = m_panel->dock();
    // Hiding can move the focus. m_closing is still true here, so onFocusChanged sees no open
    // window and starts no further slide.
    m_panel->hide();
    m_panel->setDock(nullptr);
    m_closing = false;
    if (!dock)
        return;
    // The content goes back into its (hidden) dock window.
    if (QWidget *content = dock->content(); content && content->parentWidget() != dock)
        dock->setWidget(content);
    if (const Entry *e = entry(dock))
        if (QAbstractButton *tab = m_bars.value(e->edge)->tab(dock))
            tab->setChecked(false);
    // Focus that has already gone to another widget is left there; only lost focus, or focus still
    // on the hidden panel, goes to the main window.
    if (QWidget *focus = QApplication::focusWidget(); !focus || focus == m_panel)
        m_window->setFocus(Qt::OtherFocusReason);
}

// Sets widths and heights separately because resizeDocks handles one direction per call. Windows
// destroyed, hidden or floated since they were pinned are passed over, such as one closed with the
// panel's close button.
void TAutoHideManager::sizePinned()
{
    QList<QDockWidget *> across, down;
    QList<int> acrossSizes, downSizes;
    for (const auto &[dock, size] : std::as_const(m_pinned)) {
        if (!dock || dock->isHidden() || dock->isFloating())
            continue;
        if (vertical(m_window->dockWidgetArea(dock)))
            across.append(dock), acrossSizes.append(size);
        else
            down.append(dock), downSizes.append(size);
    }
    // Emptied so that the next window pinned is again the first and starts a new timer.
    m_pinned.clear();
    if (!across.isEmpty())
        m_window->resizeDocks(across, acrossSizes, Qt::Horizontal);
    if (!down.isEmpty())
        m_window->resizeDocks(down, downSizes, Qt::Vertical);
}

// Follows changes of the work area while a window is fully out. During a slide the geometry
// belongs to the animation.
void TAutoHideManager::placePanel()
{
    if (TDockClient *dock = openDock(); dock && isSettled())
        m_panel->setGeometry(slideRect(dock));
}

// Slides the window in when the focus moves elsewhere in the main window. A null receiver, as when
// another program becomes active, leaves it out.
void TAutoHideManager::onFocusChanged(QWidget *, QWidget *now)
{
    if (!openDock() || !now || now == m_panel || m_panel->isAncestorOf(now))
        return;
    // A dialog opened from the window does not send it back.
    if (now->window() != m_window)
        return;
    slideIn();
}

// Serves both installations, on the main window and on the application. It consumes no event, so a
// click that closes the panel still reaches the widget under it.
bool TAutoHideManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // Layout requests count too, since a bar shown or hidden changes the work area without
        // resizing the window.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            placePanel();
        return false;
    }
    // Installed on the application while a window is out: a click elsewhere
    // in the main window sends it back.
    if (event->type() == QEvent::MouseButtonPress && openDock()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == m_window && w != m_panel && !m_panel->isAncestorOf(w)) {
            // If a press on the open window's own tab slid it in, the click on release would find
            // no open window and slide it straight out again.
            bool onTab = false;
            for (const TAutoHideSideBar *bar : std::as_const(m_bars))
                if (bar->isAncestorOf(w))
                    onTab = true;
            // The tab, and a widget that toggles windows, do by themselves.
            if (!onTab && !w->property(kTogglesWindows).toBool())
                slideIn();
        }
    }
    return false;
}

} // namespace velmora::platform::ui

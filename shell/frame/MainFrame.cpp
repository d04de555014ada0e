/*
 * Makes a ribbon bar the title bar of a frameless main window and runs the collapsed ribbon. The
 * constructor fills the title row, creates two menus and a hidden container, then puts an event
 * filter on the application. That filter turns presses into the main menu, a window drag or a
 * fade-out, and keeps the container in place. Collapsing moves the page area (the pager) from the
 * ribbon to the container, restoring moves it back, and m_collapsed records which of them holds
 * it.
 */
#include "shell/frame/MainFrame.h"

#include "platform/ui/RibbonBar.h"
#include "shell/frame/RibbonContainerUnit.h"
#include "shell/main/ShellResources.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

namespace velmora::shell {

namespace {

const char *const HideRibbonText = "Hide the Ribbon Bar";
const char *const RestoreRibbonText = "Restore the Ribbon Bar";

enum class Glyph { Minimize, Maximize, Close };

QIcon windowButtonIcon(Glyph glyph)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3C, 0x55, 0x3C), 1.6));
    switch (glyph) {
    case Glyph::Minimize:
        p.drawLine(QPointF(3.5, 11.5), QPointF(12.5, 11.5));
        break;
    case Glyph::Maximize:
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        p.drawLine(QPointF(3.5, 4.5), QPointF(12.5, 4.5));
        break;
    case Glyph::Close:
        p.setPen(QPen(QColor(0x8A, 0x20, 0x20), 1.8));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return QIcon(pm);
}

QToolButton *windowButton(const QString &name, const QString &hint, Glyph glyph, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(windowButtonIcon(glyph));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(30, 22);
    return b;
}

} // namespace

TMainFrame::TMainFrame(QMainWindow *window, platform::ui::TRibbonBar *ribbon)
    : QObject(window), m_window(window), m_ribbon(ribbon)
{
    setObjectName(QStringLiteral("MainFrame"));
    // Changing window flags hides a window that is already visible, so this belongs before the
    // first show.
    m_window->setWindowFlag(Qt::FramelessWindowHint, true);
    // windowHandle is null until the native window exists; the drag then reports false instead of
    // being tried.
    m_startMove = [this] {
        QWindow *w = m_window->windowHandle();
        return w && w->startSystemMove();
    };
    m_popup = [](QMenu *menu, const QPoint &at) { menu->popup(at); };

    buildTitleRow();

    m_mainMenu = new platform::ui::TAntVISTAPopupMenu(m_window);
    m_mainMenu->setObjectName(QStringLiteral("MainPopupMenu"));

    m_ribbonMenu = new QMenu(m_window);
    m_ribbonMenu->setObjectName(QStringLiteral("RibbonPopupMenu"));
    m_collapseItem = m_ribbonMenu->addAction(QString::fromLatin1(HideRibbonText));
    m_collapseItem->setObjectName(QStringLiteral("CollapseRibbonItem"));
    connect(m_collapseItem, &QAction::triggered, this, &TMainFrame::CollapseRibbonItemClick);
    m_ribbon->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ribbon, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        RibbonPopupMenuPopup();
        m_popup(m_ribbonMenu, m_ribbon->mapToGlobal(pos));
    });

    // The container waits, hidden, in the page area's place.
    m_container = new TRibbonContainerForm(m_window);
    m_container->setColors(&m_ribbon->colors());
    m_container->place();
    connect(m_ribbon, &platform::ui::TRibbonBar::tabClicked, this, [this] {
        // After the tab bar has switched the page.
        QMetaObject::invokeMethod(this, &TMainFrame::RibbonBarShowCollapsedBar, Qt::QueuedConnection);
    });
    connect(m_ribbon, &platform::ui::TRibbonBar::tabSelected, this, &TMainFrame::placeContainer);

    // A press or a modal window anywhere in the program can start the fade, so the filter sits on
    // the application and not just on the window.
    qApp->installEventFilter(this);
}

// While collapsed, the pager is a child widget of the container and would be destroyed with it.
// The guarded pointers skip the hand-over when the ribbon or the container is already gone.
TMainFrame::~TMainFrame()
{
    qApp->removeEventFilter(this);
    // The page area goes back to the ribbon before the container goes.
    if (m_collapsed && m_container && m_ribbon) {
        m_container->setPager(nullptr);
        m_ribbon->restorePager();
    }
}

TRibbonContainerForm *TMainFrame::RibbonContainer() const
{
    return m_container;
}

void TMainFrame::buildTitleRow()
{
    QWidget *row = m_ribbon->titleRow();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(6);
    // The window's icon (the ribbon's own when it has one) opens the main menu.
    m_icon = m_ribbon->findChild<QLabel *>(QStringLiteral("MainIcon"));
    if (!m_icon) {
        m_icon = new QLabel;
        m_icon->setObjectName(QStringLiteral("MainIcon"));
        m_icon->setPixmap(QPixmap::fromImage(renderPicture(QStringLiteral("ICON_IMG"), QSize(20, 20))));
    }
    m_icon->setParent(row);
    m_icon->setContentsMargins(2, 0, 2, 0);
    // Its right button does nothing: the ribbon's menu is not its.
    m_icon->setContextMenuPolicy(Qt::PreventContextMenu);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_image = new QLabel(row);
    m_image->setObjectName(QStringLiteral("MainImage"));
    m_image->setPixmap(QPixmap::fromImage(renderPicture(QStringLiteral("TITLE_IMG"), QSize(112, 28))));
    layout->addWidget(m_image, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_minimize = windowButton(QStringLiteral("MinimizeButton"), QStringLiteral("Minimize"), Glyph::Minimize, row);
    m_maximize = windowButton(QStringLiteral("MaximizeButton"), QStringLiteral("Maximize"), Glyph::Maximize, row);
    m_close = windowButton(QStringLiteral("CloseButton"), QStringLiteral("Close application"), Glyph::Close, row);
    for (QToolButton *b : {m_minimize, m_maximize, m_close})
        layout->addWidget(b, 0, Qt::AlignTop);
    connect(m_minimize, &QToolButton::clicked, this, &TMainFrame::MinimizeButtonClick);
    connect(m_maximize, &QToolButton::clicked, this, &TMainFrame::MaximizeButtonClick);
    connect(m_close, &QToolButton::clicked, this, &TMainFrame::CloseButtonClick);
    m_ribbon->setBarHeight(BarHeight);
}

// A maximized window stays put. Otherwise a widget that still grabs the mouse is released first,
// since the window system needs the pointer for the drag.
void TMainFrame::RibbonBarMouseDown()
{
    if (m_window->isMaximized())
        return;
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    m_startMove();
}

void TMainFrame::MinimizeButtonClick()
{
    m_window->showMinimized();
}

// The height limit is the work area's bottom edge in screen coordinates: y 0 and height 1040 give
// 1040. It is computed on every click, before the state changes, and so follows the window to
// another screen.
void TMainFrame::MaximizeButtonClick()
{
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        m_window->setMaximumHeight(work.y() + work.height());
    }
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void TMainFrame::CloseButtonClick()
{
    m_window->close();
}

// Three pixels in from the icon's left edge and on its last pixel row, so the menu touches the
// icon: an icon at (4, 2) with height 24 gives (7, 25) before the mapping to the screen.
QPoint TMainFrame::mainMenuPosition() const
{
    const QPoint iconAt = m_icon->mapTo(m_window, QPoint(0, 0));
    return m_window->mapToGlobal(QPoint(iconAt.x() + 3, iconAt.y() + m_icon->height() - 1));
}

void TMainFrame::MainIconMouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || m_mainMenu->isEmpty())
        return;
    m_popup(m_mainMenu, mainMenuPosition());
}

void TMainFrame::RibbonPopupMenuPopup()
{
    m_collapseItem->setText(QString::fromLatin1(m_collapsed ? RestoreRibbonText : HideRibbonText));
}

void TMainFrame::CollapseRibbonItemClick()
{
    if (!m_container)
        return;
    if (!m_collapsed) {
        m_collapsed = true;
        // The ribbon lets go of the pager before the container adopts it. setPager shows the
        // pager, but it stays out of sight until dropDown shows the container around it.
        m_ribbon->takePager();
        m_container->setPager(m_ribbon->pager());
        m_container->hide();
    } else {
        // A fade may be running, so its timer is stopped before the container is emptied. The
        // pager leaves the container's layout before the ribbon takes it back. A half-faded effect
        // can remain; the next dropDown clears it.
        m_container->Timer().stop();
        m_container->setPager(nullptr);
        m_ribbon->restorePager();
        m_collapsed = false;
        m_container->hide();
    }
}

void TMainFrame::RibbonBarShowCollapsedBar()
{
    if (m_collapsed && m_container)
        m_container->dropDown();
}

void TMainFrame::placeContainer()
{
    if (m_container)
        m_container->place();
}

// Climbs the object parents, even across window borders, so a popup whose parent is a control on a
// page counts as part of the ribbon. The climb ends with false at the main window, and null gives
// false too.
bool TMainFrame::isRibbonControl(const QObject *w) const
{
    for (const QObject *o = w; o; o = o->parent()) {
        if (o == m_ribbon || o == m_container)
            return true;
        if (qobject_cast<const platform::ui::TRibbonPage *>(o) || qobject_cast<const platform::ui::TRibbonGroup *>(o))
            return true;
        if (o == m_window)
            return false;
    }
    return false;
}

// Runs for outside presses in either ribbon state, so it must do nothing while the ribbon is
// expanded or the pages are hidden. A call during a fade starts it again from full opacity.
void TMainFrame::startFadeWhenDropped()
{
    if (m_collapsed && m_container && m_container->isVisible())
        m_container->FadeOut();
}

void TMainFrame::CriticalEventsMessage(QObject *target)
{
    auto *w = qobject_cast<QWidget *>(target);
    if (!w || isRibbonControl(w))
        return;
    startFadeWhenDropped();
}

void TMainFrame::ModalFormBegin()
{
    startFadeWhenDropped();
}

// A press that a child ignores travels on to its parents, so watched must also be the deepest
// child at that point. A press on a title row button that reaches the row finds the button there
// and is refused.
bool TMainFrame::isFreeArea(QObject *watched, const QPointF &globalPos) const
{
    // The first widget that gets the press: the bar itself or one of its
    // empty rows, the title picture, or the tab bar beside its tabs.
    if (watched != m_ribbon && !(watched->isWidgetType() && m_ribbon->isAncestorOf(static_cast<QWidget *>(watched))))
        return false;
    const QPoint at = m_ribbon->mapFromGlobal(globalPos.toPoint());
    QWidget *child = m_ribbon->childAt(at);
    if (watched != (child ? child : m_ribbon))
        return false;
    if (!child || child == m_ribbon->titleRow() || child == m_ribbon->tabRow() || child == m_image)
        return true;
    QTabBar *tabs = m_ribbon->tabBar();
    return child == tabs && tabs->tabAt(tabs->mapFromGlobal(globalPos.toPoint())) < 0;
}

// Returning true swallows the event, as for presses on the icon and the free area. The fade check
// comes before both and swallows nothing, so a press elsewhere fades the pages and still reaches
// its control.
bool TMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!watched->isWidgetType())
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress
            && (me->button() == Qt::LeftButton || me->button() == Qt::RightButton)) {
            // The control under the mouse, not the parents a press that
            // nobody took travels up to.
            QWidget *window = static_cast<QWidget *>(watched)->window();
            QWidget *hit = window->childAt(window->mapFromGlobal(me->globalPosition().toPoint()));
            CriticalEventsMessage(hit ? hit : window);
        }
        if (watched == m_icon) {
            MainIconMouseDown(me->button());
            return true;
        }
        // A right press falls through so that the ribbon's context menu can open. Other buttons
        // and double clicks on the free area are swallowed, even while maximized, when no drag
        // starts.
        if (me->button() != Qt::RightButton && isFreeArea(watched, me->globalPosition())) {
            RibbonBarMouseDown();
            return true;
        }
        break;
    }
    case QEvent::Show:
        if (watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->isModal() && w != m_window)
                ModalFormBegin();
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
        if (watched == m_window)
            placeContainer();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Searches direct children for the object name set in the constructor; if the frame were renamed,
// InstallMainFrame would not find it and would make a second one.
TMainFrame *mainFrame(const QWidget *window)
{
    return window ? window->findChild<TMainFrame *>(QStringLiteral("MainFrame"), Qt::FindDirectChildrenOnly) : nullptr;
}

// A repeated call for the same window returns the first frame and ignores the ribbon passed in.
TMainFrame *InstallMainFrame(QMainWindow *window, platform::ui::TRibbonBar *ribbon)
{
    if (TMainFrame *existing = mainFrame(window))
        return existing;
    return new TMainFrame(window, ribbon);
}

} // namespace velmora::shell

/*
 * Keeps top-level windows, with their frames, within the available area of their screen. The
 * arithmetic works on plain rectangles and margins; other functions read a live window's frame and
 * screen, pass them through it and apply the result. An application-wide event filter drives this:
 * the first show widens a window to its title, each show fits it to the screen, and moves, resizes
 * and timers soon afterwards repeat the fit once the real frame is known. The filter shares its
 * state through a time stamp stored on each window as a dynamic property.
 */
#include "platform/ui/WindowGeometry.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace velmora::platform::ui {

QRect fitWindowGeometry(const QRect &client, const QMargins &frame, const QRect &available,
                        Qt::Orientations shrink)
{
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    // The lower bound of 1 keeps the size valid when the frame alone fills the area. With 1920
    // available and a frame of 1 on either side, a client width of 2000 becomes 1918.
    const int w = shrink & Qt::Horizontal ? std::max(1, std::min(client.width(), available.width() - frameW))
                                          : client.width();
    const int h = shrink & Qt::Vertical ? std::max(1, std::min(client.height(), available.height() - frameH))
                                        : client.height();
    // The frame's top left corner, moved inside.
    int x = client.x() - frame.left();
    int y = client.y() - frame.top();
    // QRect::right() is left + width - 1, hence the + 1. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow; a window too wide for the area
    // then starts at its left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - (w + frameW)));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - (h + frameH)));
    return QRect(x + frame.left(), y + frame.top(), w, h);
}

QRect initialWindowGeometry(const QSize &preferred, const QMargins &frame, const QRect &available)
{
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    const int w = std::min(preferred.width(), available.width() - frameW);
    const int h = std::min(preferred.height(), available.height() - frameH);
    // Centres the framed window, then steps in by the frame to reach the client corner: 800 wide
    // in 1920 with a frame of 5 on either side gives (1920 - 800 - 10) / 2 + 5 = 560.
    const QRect centred(available.left() + (available.width() - w - frameW) / 2 + frame.left(),
                        available.top() + (available.height() - h - frameH) / 2 + frame.top(), w, h);
    return fitWindowGeometry(centred, frame, available);
}

QMargins windowFrameMargins(const QWidget &window)
{
    if (!window.isVisible())
        return QMargins();
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(std::max(0, inner.left() - outer.left()), std::max(0, inner.top() - outer.top()),
                    std::max(0, outer.right() - inner.right()), std::max(0, outer.bottom() - inner.bottom()));
}

void fitWindowToScreen(QWidget &window, Qt::Orientations shrink)
{
    if (window.isMaximized() || window.isFullScreen())
        return;
    QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(window);
    // Set even when the window already fits, so that later resizes stay within the area too. It
    // can shrink the window at once, so the geometry is read only after it.
    window.setMaximumHeight(std::max(1, available.height() - frame.top() - frame.bottom()));
    const QRect fitted = fitWindowGeometry(window.geometry(), frame, available, shrink);
    // setGeometry causes move and resize events that lead back here through the event filter;
    // skipping an unchanged geometry ends that cycle.
    if (fitted != window.geometry())
        window.setGeometry(fitted);
}

void fitFrameToScreen(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    Qt::Orientations shrink = Qt::Vertical;
    // The width is compared without the frame: on a 1920 pixel area a 1920 wide window gives way
    // to its frame, while a 2000 wide one keeps its width.
    if (window.width() <= screen->availableGeometry().width())
        shrink |= Qt::Horizontal;
    fitWindowToScreen(window, shrink);
}

QString windowSystemTitle(const QString &title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || title.endsWith(name))
        return title;
    return title + QStringLiteral(" \u2014 ") + name;
}

QFont titleBarFont()
{
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

int titleBarWidth(const QString &title)
{
    // A few pixels more than openbox needs: other themes pad a little more.
    return QFontMetrics(titleBarFont()).horizontalAdvance(windowSystemTitle(title)) + 113 + 8;
}

void fitWindowToTitle(QWidget &window)
{
    if (window.windowTitle().isEmpty() || (window.windowFlags() & Qt::FramelessWindowHint))
        return;
    const int needed = std::min(titleBarWidth(window.windowTitle()), window.maximumWidth());
    if (window.width() >= needed)
        return;
    // A resize, not a move: a dialog still centres itself as it shows.
    window.resize(needed, window.height());
}

void fitFileDialogColumns(QWidget &fileDialog)
{
    auto *view = fileDialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    // A stretched last section would override that column's own resize mode and share the spare
    // width with the names.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

namespace {

// Dynamic property holding the time of showing in milliseconds since the epoch; a window without
// it has not been shown yet.
const char kShownAt[] = "velmoraShownAt";

// A dialog or a plain top-level window that does not place itself.
bool placedHere(const QWidget *w)
{
    if (!w->isWindow() || qobject_cast<const QMainWindow *>(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Dialog || type == Qt::Window || type == Qt::Sheet;
}

} // namespace

// Returns false on every path, so the watched object still receives its event.
bool TWindowScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    // Utility windows have a title bar too; they place themselves.
    if (type == QEvent::Show && w->isWindow() && w->windowType() == Qt::Tool &&
        !w->property(kShownAt).isValid()) {
        // Stamped on the first show only, so a utility window is widened to its title once.
        w->setProperty(kShownAt, QDateTime::currentMSecsSinceEpoch());
        fitWindowToTitle(*w);
    }
    if (!placedHere(w))
        return false;
    if (type == QEvent::Show) {
        // The title is fitted once: afterwards the width is the user's.
        if (!w->property(kShownAt).isValid()) {
            fitWindowToTitle(*w);
            if (qobject_cast<QFileDialog *>(w))
                fitFileDialogColumns(*w);
        }
        // Renewed at each show, which restarts the two seconds in which moves and resizes are
        // corrected. Fitting to the screen comes after the title, since the widening may push the
        // window over the edge.
        w->setProperty(kShownAt, QDateTime::currentMSecsSinceEpoch());
        fitWindowToScreen(*w);
        // A frame put around the window without moving it sends no event:
        // look again while the window system is at work.
        for (const int ms : {50, 250, 1000}) {
            // With the window as context object, a pending call is dropped when the window is
            // destroyed, so the captured pointer is not used after that.
            QTimer::singleShot(ms, w, [w] {
                if (w->isVisible())
                    fitFrameToScreen(*w);
            });
        }
        return false;
    }
    const QVariant shownAt = w->property(kShownAt);
    // Once 2000 ms have passed the user may move the window partly off the screen without it being
    // pulled back.
    if (shownAt.isValid() && w->isVisible() && QDateTime::currentMSecsSinceEpoch() - shownAt.toLongLong() < 2000)
        fitFrameToScreen(*w);
    return false;
}

void keepWindowsOnScreen()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString name = QStringLiteral("WindowScreenFit");
    // The filter is a named direct child of the application, so a second call finds it and
    // installs nothing; the application also deletes it.
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *fit = new TWindowScreenFit(app);
    fit->setObjectName(name);
    app->installEventFilter(fit);
}

} // namespace velmora::platform::ui

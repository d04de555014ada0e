/*
 * Shows the state of one build in a small frameless window and takes that window away when the
 * build asks for it. The build job is a child of the window and reports through signals; their
 * values are collected in one pending record, and a queued refresh moves them into the labels,
 * picture and progress bar, so a burst of changes costs one update. A single-shot timer, started
 * by the job's close request, closes or hides the window. A file-wide pointer names the current
 * window and is dropped when that window closes, hides or is destroyed. A window used for several
 * builds has to be reset before each, which BuildProject does itself.
 */
#include "toolchain/build/ui/CompilerWindowForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPixmapCache>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOption>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora::toolchain::ui {

namespace {

// The window the program currently regards as its build window. It owns nothing, and being a
// QPointer it turns null by itself when the window is deleted.
QPointer<TCompilerWindowForm> g_window;

// The tick, cross and dots in drawPicture use fixed coordinates made for 40, while the disc
// follows this constant: change them together.
constexpr int PictureSize = 40;

// Index 1 gives a white tick on green, 2 a white cross on red, and any other value three dots on
// blue.
QPixmap drawPicture(int index)
{
    QPixmap p(PictureSize, PictureSize);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = index == 1 ? QColor(0x2E, 0x9D, 0x3A) : index == 2 ? QColor(0xD3, 0x2F, 0x2F)
                                                                          : QColor(0x2D, 0x6C, 0xC0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2, 2, PictureSize - 4, PictureSize - 4));
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (index == 1) {
        QPainterPath tick;
        tick.moveTo(11, 21);
        tick.lineTo(17, 27);
        tick.lineTo(29, 13);
        painter.drawPath(tick);
    } else if (index == 2) {
        painter.drawLine(QPointF(13, 13), QPointF(27, 27));
        painter.drawLine(QPointF(27, 13), QPointF(13, 27));
    } else {
        // Three dots: work in progress.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QRectF(9 + i * 9, 17.5, 5, 5));
    }
    return p;
}

// The build's progress bar, painted from pictures kept per value, size and
// colours: the style's rounded, shaded bar costs more to draw than what a
// build does between two of its paints, and every build paints the same few
// values. Each picture is the style's own bar drawn over the window's
// background, which shows around its rounded ends.
class TBuildProgressBar : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        const QColor background = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                 : palette().color(QPalette::Window);
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        // The key holds what the picture is made to depend on; a new property that alters the
        // bar's look must be added here, or a stale picture would be shown.
        const QString key = QStringLiteral("velmora-build-progress-%1-%2x%3-%4-%5-%6-%7")
                                .arg(option.progress)
                                .arg(width())
                                .arg(height())
                                .arg(ratio)
                                .arg(option.palette.cacheKey())
                                .arg(int(option.state))
                                .arg(background.rgba());
        QPixmap picture;
        // A miss is normal at any time, since QPixmapCache may throw entries away; the bar is then
        // drawn again.
        if (!QPixmapCache::find(key, &picture)) {
            // Sized in device pixels: at ratio 2 a bar 200 wide and 10 high gets a 400 by 20
            // picture, and the ratio set next keeps the drawing in widget coordinates.
            picture = QPixmap(size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(background);
            QPainter painter(&picture);
            painter.setFont(font());
            painter.setPen(palette().color(foregroundRole()));
            style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
            // Painting ends before the picture is shared with the cache, as copying a pixmap that
            // is still being painted on forces a full copy.
            painter.end();
            QPixmapCache::insert(key, picture);
        }
        QPainter(this).drawPixmap(0, 0, picture);
    }
};

// A label of the build window. Every build shows the same few texts, and a
// new text lays the window out again, which asks the label for its sizes:
// they are kept per text (measuring a text lays it out in the font), until
// the font or the style changes.
class TBuildLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return sizes().hint; }
    QSize minimumSizeHint() const override { return sizes().minimum; }

protected:
    void changeEvent(QEvent *event) override
    {
        // Cleared before QLabel handles the change, so sizes asked for from there on are measured
        // anew.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_sizes.clear();
        QLabel::changeEvent(event);
    }

private:
    struct TSizes {
        QSize hint;
        QSize minimum;
    };
    // The reference lasts only until the table next changes; both callers copy one member at once.
    const TSizes &sizes() const
    {
        const auto known = m_sizes.constFind(text());
        if (known != m_sizes.cend())
            return *known;
        // A label's sizes are worth keeping while the window shows a few
        // texts; a build that shows many more starts the list again.
        if (m_sizes.size() >= 64)
            m_sizes.clear();
        // The QLabel:: qualification is needed: the overrides above call sizes() and would recurse
        // without end.
        return *m_sizes.insert(text(), TSizes{QLabel::sizeHint(), QLabel::minimumSizeHint()});
    }

    mutable QHash<QString, TSizes> m_sizes;
};

} // namespace

// The pictures are drawn once, on the first call, which needs a running QGuiApplication. An index
// out of range is clamped: -1 gives picture 0, 7 gives picture 2.
QPixmap TCompilerWindowForm::picture(int index)
{
    static const QPixmap pictures[3] = {drawPicture(0), drawPicture(1), drawPicture(2)};
    return pictures[qBound(0, index, 2)];
}

TCompilerWindowForm::TCompilerWindowForm(core::TIDEProject *project, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CompilerWindowForm"));
    setWindowTitle(QStringLiteral("Compilation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    m_job = new TBuildJob(project, this);
    m_compileImage = new QLabel(this);
    m_compileImage->setFixedSize(PictureSize, PictureSize);
    m_actionLabel = new TBuildLabel(this);
    QFont bold = m_actionLabel->font();
    bold.setBold(true);
    m_actionLabel->setFont(bold);
    m_taskLabel = new TBuildLabel(this);
    m_progress = new TBuildProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(10);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_actionLabel);
    texts->addWidget(m_taskLabel);
    texts->addWidget(m_progress);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(m_compileImage, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    setFixedSize(360, 84);

    showPicture(TBuildJob::picWorking);
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.stop();
        // A question asked over the window (a flash after the build) is
        // answered first: closing would take it away.
        const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // While a child window is visible the timer starts again with the same interval, so
        // closing is retried until the question has gone.
        if (std::any_of(children.begin(), children.end(), [](const QWidget *w) { return w->isWindow() && w->isVisible(); })) {
            m_timer.start();
            return;
        }
        closeOrHide();
    });

    connect(m_job, &TBuildJob::actionChanged, this, [this](const QString &text) {
        m_pending.action = text;
        refreshLater();
    });
    connect(m_job, &TBuildJob::taskChanged, this, [this](const QString &text) {
        m_pending.task = text;
        refreshLater();
    });
    connect(m_job, &TBuildJob::pictureChanged, this, [this](int index) {
        m_pending.picture = index;
        refreshLater();
    });
    connect(m_job, &TBuildJob::progressChanged, this, [this](int position) {
        m_pending.progress = position;
        refreshLater();
    });
    // Applied at once, not queued, so the last values are on the widgets as soon as the build
    // ends.
    connect(m_job, &TBuildJob::finished, this, &TCompilerWindowForm::refresh);
    connect(m_job, &TBuildJob::focusRequested, this, [this] {
        if (isVisible())
            activateWindow();
    });
    connect(m_job, &TBuildJob::closeRequested, this, [this](int interval) {
        m_timer.setInterval(interval);
        m_timer.start();
    });
    // Comes after setFixedSize, because the position is worked out from the window's size.
    centreOnScreen();
}

TCompilerWindowForm::~TCompilerWindowForm()
{
    // Compared first, so that a newer window registered meanwhile keeps its place.
    if (g_window == this)
        g_window = nullptr;
}

bool TCompilerWindowForm::BuildProject(int mode)
{
    startOver();
    return m_job->BuildProject(mode);
}

void TCompilerWindowForm::startOver()
{
    m_pending = TPending();
    // A close timer left from the previous build would otherwise take the window away during the
    // new one.
    m_timer.stop();
    m_timer.setInterval(1000);
    m_actionLabel->clear();
    m_taskLabel->clear();
    showPicture(TBuildJob::picWorking);
    showProgress(0);
    if (!isVisible())
        centreOnScreen();
}

// Showing waits for the event loop. If the window is closed or hidden before then, forget() clears
// the flag and it does not appear.
void TCompilerWindowForm::showWhenIdle()
{
    m_showDue = true;
    QMetaObject::invokeMethod(this, &TCompilerWindowForm::showIfDue, Qt::QueuedConnection);
}

void TCompilerWindowForm::showIfDue()
{
    // Before show(), so that the window first appears with the newest values.
    refresh();
    if (!m_showDue)
        return;
    m_showDue = false;
    show();
}

// Changes made before the event loop runs are merged: progress 10, 20 and 30 in a row sets the bar
// once, to 30.
void TCompilerWindowForm::refreshLater()
{
    if (m_refreshDue)
        return;
    m_refreshDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh() in the meantime has cleared the flag, which leaves nothing to do
            // here.
            if (m_refreshDue)
                refresh();
        },
        Qt::QueuedConnection);
}

void TCompilerWindowForm::refresh()
{
    m_refreshDue = false;
    // The record is emptied before any widget is touched, so a change arriving meanwhile goes into
    // a new record with its own refresh. Fields without a value leave their widget as it is.
    const TPending pending = std::exchange(m_pending, TPending());
    if (pending.action)
        m_actionLabel->setText(*pending.action);
    if (pending.task)
        m_taskLabel->setText(*pending.task);
    if (pending.picture && *pending.picture != m_pictureIndex)
        showPicture(*pending.picture);
    if (pending.progress)
        showProgress(*pending.progress);
}

void TCompilerWindowForm::showPicture(int index)
{
    m_pictureIndex = index;
    m_compileImage->setPixmap(picture(index));
}

void TCompilerWindowForm::showProgress(int position)
{
    if (m_progress->value() == position)
        return;
    // QProgressBar may repaint immediately inside setValue; with updates off it cannot, and
    // switching them on again schedules an ordinary paint.
    m_progress->setUpdatesEnabled(false);
    m_progress->setValue(position);
    m_progress->setUpdatesEnabled(true);
}

void TCompilerWindowForm::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a free area of 1920 by 1040 at the origin, the centres (959, 519) and (179, 41) put
        // the 360 by 84 window at (780, 478).
        move(area.center() - rect().center());
    }
}

void TCompilerWindowForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rounded corners: a 7 by 7 corner ellipse.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 3.5, 3.5);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void TCompilerWindowForm::closeEvent(QCloseEvent *event)
{
    // Done here because a closed window can outlive its closing for a while and must no longer be
    // handed out as the current one.
    forget();
    QWidget::closeEvent(event);
}

void TCompilerWindowForm::forget()
{
    m_showDue = false;
    if (g_window == this)
        g_window = nullptr;
}

void TCompilerWindowForm::closeOrHide()
{
    // The attribute, set in the constructor, decides: whoever wants to keep the window for further
    // builds has to clear it.
    if (testAttribute(Qt::WA_DeleteOnClose)) {
        close();
        return;
    }
    // Closing a window destroys its window on the screen, which the next
    // build would make again (with the window manager's round trips): a kept
    // window is only hidden.
    forget();
    // hide() sends no close event, hence the explicit forget() before it.
    hide();
}

// Null when no window is registered, or after the registered one was closed, hidden or deleted.
TCompilerWindowForm *CompilerWindowForm()
{
    return g_window.data();
}

// Replaces the registered window without closing or deleting the earlier one; null registers none.
void setCompilerWindowForm(TCompilerWindowForm *form)
{
    g_window = form;
}

} // namespace velmora::toolchain::ui

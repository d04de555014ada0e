/*
 * Shows a picture in a scrollable view with zoom, dragging and a pixel grid, and wraps that view
 * in a form with a zoom slider and an error line. The geometry object holds the zoom, the scroll
 * positions and the drag; the view passes it sizes, mouse points and scroll bar actions and reads
 * back what to show. After a change of layout, updateBars copies that state to the Qt scroll bars
 * and asks for a repaint, and paintEvent draws from the same state. The flag m_syncing keeps the
 * bars' own reactions from coming back in meanwhile.
 */
#include "shell/viewers/ImageViewerUnit.h"

#include "core/base/Log.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

// The grid's dotted line: silver and gray alternating with the pixel's
// coordinates, so neighbouring lines start with the other colour.
const QBrush &gridBrush()
{
    // Built once, at the first use. The tile repeats every two pixels, so a line one pixel wide
    // alternates its colours: the column at x = 4 is silver on even rows, the one at x = 5 on odd
    // rows.
    static const QBrush brush = [] {
        QImage pattern(2, 2, QImage::Format_RGB32);
        const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
        const QRgb gray = qRgb(0x80, 0x80, 0x80);
        pattern.setPixel(0, 0, silver);
        pattern.setPixel(1, 1, silver);
        pattern.setPixel(1, 0, gray);
        pattern.setPixel(0, 1, gray);
        return QBrush(pattern);
    }();
    return brush;
}

} // namespace

TImageViewer::TImageViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ImageViewer"));
    setFrameShape(QFrame::NoFrame);
    // The geometry decides when a bar is needed, not Qt; updateBars switches the policies between
    // on and off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The background is never erased separately: painting covers it all.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Dropped files go to the view that holds the control.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // Qt emits actionTriggered for the user's actions and not for setValue. It comes before the
    // new slider position becomes the bar's value, which lets barAction correct that position.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { barAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { barAction(Qt::Vertical, action); });
    updateBars();
}

void TImageViewer::SetPicture(const QImage &picture)
{
    m_picture = picture;
    // A null picture gives an empty size, which leaves nothing to scroll.
    m_geometry.SetPictureSize(picture.isNull() ? QSize() : picture.size());
    updateBars();
}

void TImageViewer::SetZoom(int zoom)
{
    if (m_geometry.SetZoom(zoom))
        updateBars();
}

void TImageViewer::SetZoomType(core::TZoomType type)
{
    if (m_geometry.SetZoomType(type))
        updateBars();
}

void TImageViewer::SetGrid(bool grid)
{
    // The grid changes neither the picture's size nor the bars, so a repaint is enough.
    if (m_geometry.SetGrid(grid))
        viewport()->update();
}

void TImageViewer::SetTransparentColor(const QColor &color)
{
    if (color == m_transparent)
        return;
    m_transparent = color;
    viewport()->update();
}

void TImageViewer::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    viewport()->update();
}

// Brings the Qt bars in line with the geometry. It has to run after any change of picture, zoom,
// size or dragged position, and it requests the repaint as well.
void TImageViewer::updateBars()
{
    // Showing or hiding a bar lays the area out again, and the resizeEvent from that calls this
    // method while it is still running.
    if (m_syncing)
        return;
    m_syncing = true;
    // The size hints also hold for a hidden bar, whose actual size says nothing about the room it
    // would need.
    m_geometry.SetBarExtents(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
    // The size of the whole control, not of the viewport: the viewport shrinks when a bar appears,
    // and the decision about the bars would then depend on its own result.
    m_geometry.SetControlSize(size());
    const auto apply = [this](QScrollBar *bar, const core::TViewerScrollBar &state, bool horizontal) {
        const Qt::ScrollBarPolicy policy = state.Shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (horizontal)
            setHorizontalScrollBarPolicy(policy);
        else
            setVerticalScrollBarPolicy(policy);
        // The range goes before the value, because Qt limits a value to the current range.
        bar->setRange(0, state.Shown ? state.Limit() : 0);
        bar->setPageStep(std::max(1, state.Page));
        bar->setSingleStep(1);
        bar->setValue(state.Position);
        bar->setEnabled(state.Enabled);
    };
    apply(horizontalScrollBar(), m_geometry.HorizontalBar(), true);
    apply(verticalScrollBar(), m_geometry.VerticalBar(), false);
    m_syncing = false;
    viewport()->update();
}

// Passes a user's bar action to the geometry and then sets the bar to the position the geometry
// arrived at.
void TImageViewer::barAction(Qt::Orientation orientation, int action)
{
    if (m_syncing)
        return;
    QScrollBar *bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_geometry.LineScroll(orientation, +1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_geometry.LineScroll(orientation, -1);
        break;
    case QAbstractSlider::SliderMove:
        m_geometry.ThumbTrack(orientation, bar->sliderPosition());
        break;
    default:
        break; // page steps and jumps are not taken
    }
    const core::TViewerScrollBar &state =
        orientation == Qt::Horizontal ? m_geometry.HorizontalBar() : m_geometry.VerticalBar();
    // Qt takes this position as the bar's value after the signal. It also undoes actions that are
    // not taken: a page step from 40 to 140 leaves the geometry at 40, and the bar goes back
    // there.
    bar->setSliderPosition(state.Position);
    viewport()->update();
    emit Scrolled();
}

void TImageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateBars();
}

// Any mouse button starts a drag; the move and release handlers do nothing unless the geometry
// reports one.
void TImageViewer::mousePressEvent(QMouseEvent *event)
{
    m_geometry.StartDrag(event->position().toPoint());
    event->accept();
}

void TImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_geometry.Dragging())
        return;
    m_geometry.DragTo(event->position().toPoint());
    // Dragging bypasses the scroll bars, so they are set to the new position here.
    updateBars();
}

void TImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (!m_geometry.Dragging())
        return;
    m_geometry.EndDrag();
    updateBars();
}

// The viewport is marked opaque, so every pixel has to be covered here: the picture with its grid,
// then the area around it, or the plain background when there is no picture.
void TImageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    const double s = m_geometry.Scale();
    if (!m_picture.isNull() && s > 0) {
        const QRect rect = m_geometry.PictureRect();
        if (s != 1.0) {
            const QRect source = m_geometry.SourceRect();
            const QRect target = m_geometry.TargetRect();
            if (!source.isEmpty()) {
                // Just the source part is composed, at the picture's own size, and scaled
                // afterwards. The colour for transparent pixels lies under it before scaling, so
                // smoothing blends with that colour.
                QImage part(source.size(), QImage::Format_ARGB32_Premultiplied);
                part.fill(m_transparent);
                {
                    // The block ends this painter before the image is drawn from below.
                    QPainter pp(&part);
                    pp.drawImage(QPoint(0, 0), m_picture, source);
                }
                // Shrinking smooths; enlarging keeps the pixels square for the grid.
                p.setRenderHint(QPainter::SmoothPixmapTransform, s < 1.0);
                p.drawImage(target, part);
            }
        } else {
            // At a scale of 1 nothing needs scaling, and the picture is drawn directly over its
            // background colour.
            p.fillRect(rect & client, m_transparent);
            p.drawImage(rect.topLeft(), m_picture);
        }
        if (m_geometry.GridShown()) {
            // Grid lines end at the picture's edge and at the viewport's edge.
            const QRect visible = rect & client;
            for (int x : m_geometry.GridColumns())
                p.fillRect(QRect(x, visible.top(), 1, visible.height()), gridBrush());
            for (int y : m_geometry.GridRows())
                p.fillRect(QRect(visible.left(), y, visible.width(), 1), gridBrush());
        }
        // The rest of the viewport without the picture's rectangle, as separate bands; the picture
        // is not painted over, which avoids flicker.
        const QRegion around = QRegion(client).subtracted(QRegion(rect));
        for (const QRect &band : around)
            p.fillRect(band, m_color);
    } else {
        p.fillRect(client, m_color);
    }
    // Ended before the signal, so that a slot does not meet an active painter on the viewport.
    p.end();
    emit Painted();
}

TImageViewerForm::TImageViewerForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageViewerForm"));
    // A plain child widget paints its palette's window colour only with this set.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 3, 4, 3);
    auto *label = new QLabel(QStringLiteral(" Zoom :"), header);
    row->addWidget(label);
    m_tracker = new QSlider(Qt::Horizontal, header);
    m_tracker->setObjectName(QStringLiteral("Tracker"));
    // Zoom in percent, from a tenth of the picture's size to three times it.
    m_tracker->setRange(10, 300);
    m_tracker->setValue(100);
    m_tracker->setFixedWidth(220);
    row->addWidget(m_tracker);
    m_reset = new QPushButton(QStringLiteral("100 %"), header);
    m_reset->setObjectName(QStringLiteral("ResetZoomButton"));
    row->addWidget(m_reset);
    m_message = new QLabel(header);
    m_message->setObjectName(QStringLiteral("MessageLabel"));
    m_message->setStyleSheet(QStringLiteral("color: #B00000;"));
    // A long reason does not widen the view (its tool tip names the file).
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->hide();
    row->addWidget(m_message, 1);
    row->addStretch(0);
    outer->addWidget(header);

    m_viewer = new TImageViewer(this);
    m_viewer->SetTransparentColor(TImageViewer::WorkSpaceColor());
    outer->addWidget(m_viewer, 1);

    connect(m_tracker, &QSlider::valueChanged, m_viewer, &TImageViewer::SetZoom);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // The slider emits nothing when it already stands at 100, so the viewer is also told
        // directly.
        m_tracker->setValue(100);
        m_viewer->SetZoom(100);
    });
}

// Shows the picture, or the reason why it cannot be read. A failure is also logged, and the result
// tells the caller which of the two happened.
bool TImageViewerForm::LoadImage(const QString &fileName)
{
    QImageReader reader(fileName);
    // The content decides, whatever the extension says.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        const QString text = QStringLiteral("The picture \"%1\" cannot be shown: %2.")
                                 .arg(QFileInfo(fileName).fileName(), reader.errorString());
        m_message->setText(text);
        // The text names just the file; the tool tip gives the name as it was passed in, with its
        // path.
        m_message->setToolTip(fileName);
        m_message->show();
        core::logWarning(QStringLiteral("%1: %2").arg(fileName, reader.errorString()));
        // Removes the previous picture, which would otherwise stand under a message about another
        // file.
        m_viewer->SetPicture(QImage());
        return false;
    }
    // Clears away the message of an earlier failure.
    m_message->hide();
    m_viewer->SetPicture(picture);
    return true;
}

} // namespace velmora::shell

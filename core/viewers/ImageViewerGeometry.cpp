/*
 * Works out where a scaled picture lies on a control, which scroll bars it needs and which part of
 * it is drawn. Setters that affect the layout store their input, then UpdateScrollBars rebuilds
 * both bars from Scale and DisplayedSize. Scale reads the control size and bar extents but never
 * the bars' state, so it can run before the bars are settled. ClientSize and PictureRect do read
 * that state, and dragging, drawing and the grid build on them.
 */
#include "core/viewers/ImageViewerGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::core {

int RoundHalfEven(double value)
{
    // Converting NaN or infinity to int is undefined, so both give 0; the clamp below keeps other
    // values inside int range.
    if (!std::isfinite(value))
        return 0;
    value = std::clamp(value, double(INT_MIN / 2), double(INT_MAX / 2));
    const double below = std::floor(value);
    const double rest = value - below;
    // 2.5 has the even floor 2 and stays 2; -2.5 has the odd floor -3 and becomes -2.
    double result = below;
    if (rest > 0.5)
        result = below + 1;
    else if (rest == 0.5)
        result = std::fmod(below, 2.0) == 0 ? below : below + 1;
    return int(result);
}

void TImageViewerGeometry::SetPictureSize(const QSize &size)
{
    m_picture = size.isValid() ? size : QSize();
    if (!HasPicture())
        m_dragging = false;
    UpdateScrollBars();
}

void TImageViewerGeometry::SetControlSize(const QSize &size)
{
    m_control = QSize(std::max(0, size.width()), std::max(0, size.height()));
    UpdateScrollBars();
}

void TImageViewerGeometry::SetBarExtents(int verticalWidth, int horizontalHeight)
{
    m_vbarWidth = std::max(0, verticalWidth);
    m_hbarHeight = std::max(0, horizontalHeight);
    UpdateScrollBars();
}

bool TImageViewerGeometry::SetZoom(int zoom)
{
    // Clamped before the comparison, so asking for 5 at zoom 10 counts as no change.
    zoom = std::max(zoom, int(MinZoom));
    if (zoom == m_zoom)
        return false;
    m_zoom = zoom;
    UpdateScrollBars();
    return true;
}

bool TImageViewerGeometry::SetZoomType(TZoomType type)
{
    if (type == m_zoomType)
        return false;
    m_zoomType = type;
    UpdateScrollBars();
    return true;
}

bool TImageViewerGeometry::SetGrid(bool grid)
{
    if (grid == m_grid)
        return false;
    m_grid = grid;
    return true;
}

double TImageViewerGeometry::Scale() const
{
    if (!HasPicture())
        return 0;
    const double pw = m_picture.width();
    const double ph = m_picture.height();
    const double w = m_control.width();
    const double h = m_control.height();
    double s = 0;
    switch (m_zoomType) {
    case ztManual:
        s = m_zoom / 100.0;
        break;
    case ztFit:
        s = std::min(h / ph, w / pw);
        break;
    case ztWidth:
        // Tries the full width first, then leaves room for the vertical bar if the height
        // overflows: a 100 x 200 picture on a 100 x 100 control with a 20 pixel bar drops from
        // scale 1 to 0.8.
        s = w / pw;
        if (RoundHalfEven(ph * s) > h)
            s = (w - m_vbarWidth) / pw;
        break;
    case ztHeight:
        s = h / ph;
        if (RoundHalfEven(pw * s) > w)
            s = (h - m_hbarHeight) / ph;
        break;
    }
    return std::max(0.0, s);
}

QSize TImageViewerGeometry::DisplayedSize() const
{
    const double s = Scale();
    return QSize(RoundHalfEven(m_picture.width() * s), RoundHalfEven(m_picture.height() * s));
}

QSize TImageViewerGeometry::ClientSize() const
{
    return QSize(std::max(0, m_control.width() - (m_v.Shown ? m_vbarWidth : 0)),
                 std::max(0, m_control.height() - (m_h.Shown ? m_hbarHeight : 0)));
}

QRect TImageViewerGeometry::PictureRect() const
{
    if (!HasPicture())
        return QRect();
    const double s = Scale();
    const QSize shown = DisplayedSize();
    const QSize client = ClientSize();
    // A side with room to spare is centred (client 300, picture 200: starts at 50); an overflowing
    // side is shifted by its scroll position in device pixels.
    const int x = std::max(0, client.width() - shown.width()) / 2 - RoundHalfEven(HorizontalPosition() * s);
    const int y = std::max(0, client.height() - shown.height()) / 2 - RoundHalfEven(VerticalPosition() * s);
    return QRect(QPoint(x, y), shown);
}

void TImageViewerGeometry::setBar(TViewerScrollBar &bar, int pictureSize, int clientSize, double scale)
{
    // Positions are picture pixels, so they survive a zoom change; a bar that was hidden starts at
    // 0.
    const int former = bar.Shown ? bar.Position : 0;
    bar.Max = pictureSize - 1;
    // A 400 pixel client at scale 2 has a page of 200, so a 1000 pixel picture scrolls to 800 at
    // most, the same as Limit.
    bar.Page = scale > 0 ? RoundHalfEven(clientSize / scale) : 0;
    bar.Position = std::max(0, std::min(former, pictureSize - bar.Page));
    bar.Enabled = bar.Page < pictureSize;
    bar.Shown = true;
}

void TImageViewerGeometry::UpdateScrollBars()
{
    if (!HasPicture() || m_zoomType == ztFit) {
        m_h = TViewerScrollBar();
        m_v = TViewerScrollBar();
        return;
    }
    const double s = Scale();
    const QSize shown = DisplayedSize();
    int w = m_control.width();
    int h = m_control.height();
    bool needH = false;
    bool needV = false;
    // One bar can force the other: a 100 x 95 picture at scale 1 on a 90 x 100 control with 17
    // pixel bars overflows in width, which leaves only 83 for its height of 95.
    if (w < shown.width()) {
        needH = true;
        h -= m_hbarHeight;
        if (h < shown.height()) {
            needV = true;
            w -= m_vbarWidth;
        }
    } else if (h < shown.height()) {
        needV = true;
        w -= m_vbarWidth;
        if (w < shown.width()) {
            needH = true;
            h -= m_hbarHeight;
        }
    }
    w = std::max(0, w);
    h = std::max(0, h);
    if (needH)
        setBar(m_h, m_picture.width(), w, s);
    else
        m_h = TViewerScrollBar();
    if (needV)
        setBar(m_v, m_picture.height(), h, s);
    else
        m_v = TViewerScrollBar();
}

void TImageViewerGeometry::LineScroll(Qt::Orientation bar, int delta)
{
    TViewerScrollBar &b = bar == Qt::Horizontal ? m_h : m_v;
    if (!b.Shown)
        return;
    b.Position = std::clamp(b.Position + delta, 0, b.Limit());
}

void TImageViewerGeometry::ThumbTrack(Qt::Orientation bar, int position)
{
    TViewerScrollBar &b = bar == Qt::Horizontal ? m_h : m_v;
    if (!b.Shown)
        return;
    b.Position = std::clamp(position, 0, b.Limit());
}

void TImageViewerGeometry::StartDrag(const QPoint &at)
{
    if (!HasPicture())
        return;
    const QRect r = PictureRect();
    m_dragging = true;
    // A scrolled picture has a negative left edge, so this gives the pressed point on the scaled
    // picture. At scale 2 and position 50, pressing at 30 stores 130; DragTo at 10 then sets 130 /
    // 2 - 10 / 2 = 60.
    m_anchor = QPoint(at.x() + std::abs(r.left()), at.y() + std::abs(r.top()));
}

void TImageViewerGeometry::DragTo(const QPoint &at)
{
    const double s = Scale();
    if (!m_dragging || s <= 0)
        return;
    if (m_h.Shown)
        m_h.Position = std::clamp(RoundHalfEven(m_anchor.x() / s - at.x() / s), 0, m_h.Limit());
    if (m_v.Shown)
        m_v.Position = std::clamp(RoundHalfEven(m_anchor.y() / s - at.y() / s), 0, m_v.Limit());
    UpdateScrollBars();
}

void TImageViewerGeometry::EndDrag()
{
    m_dragging = false;
    UpdateScrollBars();
}

QRect TImageViewerGeometry::SourceRect() const
{
    const double s = Scale();
    if (!HasPicture() || s <= 0)
        return QRect();
    const QSize client = ClientSize();
    const int x = HorizontalPosition();
    const int y = VerticalPosition();
    // Rounded up so that a partly visible pixel is drawn: 250 / 4 gives 63 columns, unless the
    // picture ends sooner.
    const int w = std::min(int(std::ceil(client.width() / s)), m_picture.width() - x);
    const int h = std::min(int(std::ceil(client.height() / s)), m_picture.height() - y);
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

QRect TImageViewerGeometry::TargetRect() const
{
    const QRect source = SourceRect();
    if (source.isEmpty())
        return QRect();
    const double s = Scale();
    const QRect r = PictureRect();
    // Sized from the source, not the client, to keep the scale: 63 columns at scale 4 take 252
    // pixels.
    return QRect(std::max(0, r.left()), std::max(0, r.top()), RoundHalfEven(s * source.width()),
                 RoundHalfEven(s * source.height()));
}

bool TImageViewerGeometry::GridShown() const
{
    return HasPicture() && m_grid && m_zoomType == ztManual && m_zoom >= 400 && m_zoom % 100 == 0;
}

namespace {

// first, first + step, ... below `end` (exclusive), limited to 0 .. size - 1.
QVector<int> gridLines(int first, int step, int end, int size)
{
    QVector<int> lines;
    end = std::min(end, size);
    // Moves to the first line at or after 0 in whole steps, keeping the spacing: -5 with step 4
    // becomes 3.
    if (first < 0)
        first += (-first + step - 1) / step * step;
    for (int v = first; v < end; v += step)
        lines.append(v);
    return lines;
}

} // namespace

QVector<int> TImageViewerGeometry::GridColumns() const
{
    if (!GridShown())
        return {};
    const int step = m_zoom / 100;
    const QRect r = PictureRect();
    // Lines lie on the last device column of each picture pixel: at zoom 400 with the left edge at
    // 10, on 13, 17 and so on.
    return gridLines(r.left() + step - 1, step, r.left() + r.width(), ClientSize().width());
}

QVector<int> TImageViewerGeometry::GridRows() const
{
    if (!GridShown())
        return {};
    const int step = m_zoom / 100;
    const QRect r = PictureRect();
    return gridLines(r.top() + step - 1, step, r.top() + r.height(), ClientSize().height());
}

} // namespace velmora::core

#pragma once

// The geometry of the picture viewer, without a widget: the scale a zoom type
// gives, where the picture lies on the control, which scroll bars it needs
// with their ranges, pages and positions, the panning with the mouse, the part
// of the picture that is drawn and the lines of the pixel grid.
//
// Sizes are in device pixels, scroll positions in picture pixels. "Round"
// rounds to the nearest integer, halves to the even neighbour. A picture of
// size 0 (or none) has the scale 0: no bars, no panning, nothing drawn.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace velmora::core {

enum TZoomType { ztManual = 0, ztFit = 1, ztWidth = 2, ztHeight = 3 };

// Rounds to the nearest integer; x.5 goes to the even neighbour.
int RoundHalfEven(double value);

// One scroll bar: range 0 .. Max (the picture's size - 1), Page picture
// pixels visible, Position the first visible picture pixel. Enabled when the
// page is smaller than the range, so it can scroll.
struct TViewerScrollBar {
    bool Shown = false;
    bool Enabled = false;
    int Max = 0;
    int Page = 0;
    int Position = 0;
    // The largest position the bar takes: Max - Page + 1, not below 0.
    int Limit() const { return Max - Page + 1 > 0 ? Max - Page + 1 : 0; }
};

class TImageViewerGeometry
{
public:
    static constexpr int MinZoom = 10;

    // ---- What the geometry looks at
    // The picture's size; an empty size means no picture.
    void SetPictureSize(const QSize &size);
    QSize PictureSize() const { return m_picture; }
    bool HasPicture() const { return m_picture.width() > 0 && m_picture.height() > 0; }
    // The control's size with its bars (the size without bars).
    void SetControlSize(const QSize &size);
    QSize ControlSize() const { return m_control; }
    // The system's vertical bar width and horizontal bar height.
    void SetBarExtents(int verticalWidth, int horizontalHeight);
    // Each returns false when the value was already set (nothing changes).
    bool SetZoom(int zoom);
    int Zoom() const { return m_zoom; }
    bool SetZoomType(TZoomType type);
    TZoomType ZoomType() const { return m_zoomType; }
    bool SetGrid(bool grid);
    bool Grid() const { return m_grid; }

    // ---- What it gives
    double Scale() const;
    QSize DisplayedSize() const;
    // The client area: the control without the shown bars.
    QSize ClientSize() const;
    // The picture's rectangle on the control (may start left of or above it).
    QRect PictureRect() const;
    const TViewerScrollBar &HorizontalBar() const { return m_h; }
    const TViewerScrollBar &VerticalBar() const { return m_v; }
    // Scroll positions, 0 for a hidden bar.
    int HorizontalPosition() const { return m_h.Shown ? m_h.Position : 0; }
    int VerticalPosition() const { return m_v.Shown ? m_v.Position : 0; }

    // Recomputes the bars (picture, zoom, zoom type or size changed; after
    // panning). Called by the setters above.
    void UpdateScrollBars();

    // ---- Scroll-bar actions: one picture pixel back or on, or the thumb's
    // position, kept inside the bar's limits.
    void LineScroll(Qt::Orientation bar, int delta);
    void ThumbTrack(Qt::Orientation bar, int position);

    // ---- Panning with the mouse (control coordinates).
    void StartDrag(const QPoint &at);
    void DragTo(const QPoint &at);
    void EndDrag();
    bool Dragging() const { return m_dragging; }

    // ---- Painting
    // At a scale other than 1 the picture part drawn (picture pixels) and
    // where it is stretched to on the control.
    QRect SourceRect() const;
    QRect TargetRect() const;
    // The grid's vertical lines (x) and horizontal lines (y) inside the
    // client area; empty when the grid is off.
    bool GridShown() const;
    QVector<int> GridColumns() const;
    QVector<int> GridRows() const;

private:
    void setBar(TViewerScrollBar &bar, int pictureSize, int clientSize, double scale);

    QSize m_picture;
    QSize m_control;
    int m_vbarWidth = 0;
    int m_hbarHeight = 0;
    int m_zoom = 100;
    TZoomType m_zoomType = ztManual;
    bool m_grid = true;
    TViewerScrollBar m_h;
    TViewerScrollBar m_v;
    bool m_dragging = false;
    QPoint m_anchor;
};

} // namespace velmora::core

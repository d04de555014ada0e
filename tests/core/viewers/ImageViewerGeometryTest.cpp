#include "core/viewers/ImageViewerGeometry.h"

#include <gtest/gtest.h>

using namespace velmora::core;

namespace {

constexpr int kBar = 16; // both bar extents in these cases

TImageViewerGeometry viewer(QSize picture, QSize control, TZoomType type = ztManual, int zoom = 100)
{
    TImageViewerGeometry g;
    g.SetBarExtents(kBar, kBar);
    g.SetControlSize(control);
    g.SetZoomType(type);
    g.SetZoom(zoom);
    g.SetPictureSize(picture);
    return g;
}

} // namespace

TEST(ImageViewerGeometry, RoundsHalvesToTheEvenNeighbour)
{
    const struct {
        double value;
        int rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

// Scale, displayed size, picture rectangle and bars for each zoom type.
TEST(ImageViewerGeometry, ScalesPlacesAndNeedsBarsAsTheZoomTypeSays)
{
    const struct {
        const char *name;
        QSize picture, control;
        TZoomType type;
        int zoom;
        double scale;
        QRect rect;
        bool hbar, vbar;
        int hpage, vpage;
    } cases[] = {
        // A small picture is centred, without bars.
        {"centred", {100, 50}, {400, 300}, ztManual, 100, 1.0, {150, 125, 100, 50}, false, false, 0, 0},
        // Twice as wide as the control: the horizontal bar only.
        {"wide", {800, 100}, {400, 300}, ztManual, 100, 1.0, {0, 92, 800, 100}, true, false, 400, 0},
        // Both directions too large: both bars, each page the client left.
        {"large", {500, 400}, {400, 300}, ztManual, 100, 1.0, {0, 0, 500, 400}, true, true, 384, 284},
        // Only too tall, but the vertical bar then makes it too wide too.
        {"tall", {390, 400}, {400, 300}, ztManual, 100, 1.0, {0, 0, 390, 400}, true, true, 384, 284},
        {"half", {800, 600}, {400, 300}, ztManual, 50, 0.5, {0, 0, 400, 300}, false, false, 0, 0},
        // Halves round to even: 5 x 3 at 50 % shows 2 x 2.
        {"halves", {5, 3}, {400, 300}, ztManual, 50, 0.5, {199, 149, 2, 2}, false, false, 0, 0},
        {"fit", {800, 600}, {400, 300}, ztFit, 100, 0.5, {0, 0, 400, 300}, false, false, 0, 0},
        {"fit tall", {100, 600}, {400, 300}, ztFit, 100, 0.5, {175, 0, 50, 300}, false, false, 0, 0},
        // Fit never shows bars, even when the picture is huge.
        {"fit wide", {4000, 10}, {400, 300}, ztFit, 100, 0.1, {0, 149, 400, 1}, false, false, 0, 0},
        // Width: too tall at the full width, so the vertical bar's width is
        // left: (400 - 16) / 200 = 1.92, page round(300 / 1.92) = 156.
        {"width", {200, 1000}, {400, 300}, ztWidth, 100, 1.92, {0, 0, 384, 1920}, false, true, 0, 156},
        {"width short", {200, 100}, {400, 300}, ztWidth, 100, 2.0, {0, 50, 400, 200}, false, false, 0, 0},
        {"height", {1000, 100}, {400, 300}, ztHeight, 100, 2.84, {0, 0, 2840, 284}, true, false, 141, 0},
        {"height narrow", {100, 150}, {400, 300}, ztHeight, 100, 2.0, {100, 0, 200, 300}, false, false, 0, 0},
    };
    for (const auto &c : cases) {
        const TImageViewerGeometry g = viewer(c.picture, c.control, c.type, c.zoom);
        EXPECT_NEAR(g.Scale(), c.scale, 1e-9) << c.name;
        EXPECT_EQ(g.PictureRect(), c.rect) << c.name;
        EXPECT_EQ(g.HorizontalBar().Shown, c.hbar) << c.name;
        EXPECT_EQ(g.VerticalBar().Shown, c.vbar) << c.name;
        if (c.hbar) {
            EXPECT_EQ(g.HorizontalBar().Max, c.picture.width() - 1) << c.name;
            EXPECT_EQ(g.HorizontalBar().Page, c.hpage) << c.name;
            EXPECT_TRUE(g.HorizontalBar().Enabled) << c.name;
        }
        if (c.vbar) {
            EXPECT_EQ(g.VerticalBar().Max, c.picture.height() - 1) << c.name;
            EXPECT_EQ(g.VerticalBar().Page, c.vpage) << c.name;
        }
    }
}

TEST(ImageViewerGeometry, ZoomStaysAtTenOrMoreAndEqualValuesChangeNothing)
{
    TImageViewerGeometry g = viewer({100, 50}, {400, 300});
    EXPECT_TRUE(g.SetZoom(5));
    EXPECT_EQ(g.Zoom(), 10);
    EXPECT_FALSE(g.SetZoom(10));
    EXPECT_FALSE(g.SetZoom(-300));
    EXPECT_FALSE(g.SetZoomType(ztManual));
    EXPECT_FALSE(g.SetGrid(true));
    EXPECT_TRUE(g.SetGrid(false));
}

TEST(ImageViewerGeometry, DraggingThePictureLeftScrollsItWithinTheBar)
{
    TImageViewerGeometry g = viewer({800, 100}, {400, 300});
    g.StartDrag({300, 150});
    g.DragTo({100, 150});
    EXPECT_EQ(g.HorizontalPosition(), 200);
    EXPECT_EQ(g.PictureRect().left(), -200);
    // Beyond the end it stops at range maximum - page + 1.
    g.DragTo({-900, 150});
    EXPECT_EQ(g.HorizontalPosition(), 400);
    // Vertically nothing moves: that bar is hidden.
    g.DragTo({-900, -500});
    EXPECT_EQ(g.VerticalPosition(), 0);
    g.EndDrag();
    EXPECT_FALSE(g.Dragging());
    // A new drag anchors at the shifted picture.
    g.StartDrag({0, 0});
    g.DragTo({100, 0});
    EXPECT_EQ(g.HorizontalPosition(), 300);
    g.EndDrag();

    // Line steps and the thumb stay inside the bar.
    g.LineScroll(Qt::Horizontal, +1);
    EXPECT_EQ(g.HorizontalPosition(), 301);
    g.ThumbTrack(Qt::Horizontal, 5000);
    EXPECT_EQ(g.HorizontalPosition(), 400);
    g.ThumbTrack(Qt::Horizontal, -3);
    EXPECT_EQ(g.HorizontalPosition(), 0);
    g.LineScroll(Qt::Horizontal, -1);
    EXPECT_EQ(g.HorizontalPosition(), 0);
}

TEST(ImageViewerGeometry, PositionsFollowTheZoomAndGoWithTheirBar)
{
    TImageViewerGeometry g = viewer({800, 100}, {400, 300});
    g.ThumbTrack(Qt::Horizontal, 300);
    // 60 %: page round(400 / 0.6) = 667, so the position becomes 800 - 667.
    g.SetZoom(60);
    EXPECT_EQ(g.HorizontalBar().Page, 667);
    EXPECT_EQ(g.HorizontalPosition(), 133);
    // 50 %: the picture fits, the bar goes and so does the position.
    g.SetZoom(50);
    EXPECT_FALSE(g.HorizontalBar().Shown);
    g.SetZoom(100);
    EXPECT_EQ(g.HorizontalPosition(), 0);
}

TEST(ImageViewerGeometry, DrawsThePartInViewStretchedToItsPlace)
{
    TImageViewerGeometry g = viewer({800, 100}, {400, 300}, ztManual, 200);
    // 1600 x 200 shown; the horizontal bar leaves 400 x 284.
    EXPECT_EQ(g.SourceRect(), QRect(0, 0, 200, 100));
    EXPECT_EQ(g.TargetRect(), QRect(0, 42, 400, 200));
    g.ThumbTrack(Qt::Horizontal, 700);
    EXPECT_EQ(g.HorizontalPosition(), 600);
    EXPECT_EQ(g.SourceRect(), QRect(600, 0, 200, 100));
    EXPECT_EQ(g.TargetRect(), QRect(0, 42, 400, 200));
    // A third: the source is widened by the ceiling, the target rounded.
    TImageViewerGeometry third = viewer({1000, 10}, {400, 300}, ztManual, 30);
    EXPECT_EQ(third.SourceRect(), QRect(0, 0, 1000, 10));
    EXPECT_EQ(third.TargetRect(), QRect(50, 148, 300, 3));
}

TEST(ImageViewerGeometry, GridOnlyAtWholeManualZoomsFromFourHundred)
{
    const struct {
        TZoomType type;
        int zoom;
        bool grid;
        bool shown;
    } cases[] = {{ztManual, 400, true, true},  {ztManual, 800, true, true},  {ztManual, 300, true, false},
                 {ztManual, 450, true, false}, {ztManual, 400, false, false}, {ztFit, 400, true, false},
                 {ztWidth, 400, true, false}};
    for (const auto &c : cases) {
        TImageViewerGeometry g = viewer({3, 2}, {400, 300}, c.type, c.zoom);
        g.SetGrid(c.grid);
        EXPECT_EQ(g.GridShown(), c.shown) << c.type << " " << c.zoom;
    }
    // 3 x 2 at 400 %: 12 x 8 at (194, 146); lines at the last pixel of each
    // picture pixel.
    const TImageViewerGeometry g = viewer({3, 2}, {400, 300}, ztManual, 400);
    EXPECT_EQ(g.GridColumns(), (QVector<int>{197, 201, 205}));
    EXPECT_EQ(g.GridRows(), (QVector<int>{149, 153}));
    // Scrolled: only the lines inside the client area.
    TImageViewerGeometry big = viewer({200, 10}, {400, 300}, ztManual, 400);
    big.ThumbTrack(Qt::Horizontal, 10);
    const QVector<int> columns = big.GridColumns();
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_EQ(columns.first(), 3);
    EXPECT_EQ(columns.last(), 399);
    EXPECT_EQ(columns.size(), 100);
}

// A picture of size 0 (or none) has nothing to scale: every zoom type gives
// the scale 0, no bars, no drag, nothing to draw.
TEST(ImageViewerGeometry, EmptyPictureDividesByNothing)
{
    for (const QSize picture : {QSize(), QSize(0, 0), QSize(0, 50), QSize(50, 0)})
        for (const TZoomType type : {ztManual, ztFit, ztWidth, ztHeight}) {
            TImageViewerGeometry g = viewer(picture, {400, 300}, type, 400);
            EXPECT_EQ(g.Scale(), 0.0);
            EXPECT_FALSE(g.HorizontalBar().Shown);
            EXPECT_FALSE(g.VerticalBar().Shown);
            EXPECT_TRUE(g.PictureRect().isEmpty());
            EXPECT_TRUE(g.SourceRect().isEmpty());
            EXPECT_TRUE(g.GridColumns().isEmpty());
            g.StartDrag({10, 10});
            g.DragTo({-100, -100});
            EXPECT_FALSE(g.Dragging());
            EXPECT_EQ(g.HorizontalPosition(), 0);
        }
    // A control of size 0 with a picture: no division either.
    TImageViewerGeometry g = viewer({100, 100}, {0, 0}, ztWidth);
    EXPECT_EQ(g.Scale(), 0.0);
    g = viewer({100, 100}, {0, 0}, ztManual, 100);
    EXPECT_TRUE(g.HorizontalBar().Shown);
    EXPECT_EQ(g.HorizontalBar().Page, 0);
}

/*
 * Checks the placing of a window on a screen as plain rectangle arithmetic, without creating a
 * window. The first two tests run tables of cases: each result is compared with an exact client
 * rectangle, then grown by its frame and checked to lie inside the available area. The last test
 * compares exact rectangles only, because a width that may not shrink can reach past the screen.
 */
#include "platform/ui/WindowGeometry.h"

#include <gtest/gtest.h>

using namespace velmora::platform::ui;

namespace {
// Grows the client outward by the margins: (43, 30, 1280, 737) with margins (1, 30, 1, 1) becomes
// (42, 0, 1282, 768), the outer rectangle that has to fit.
QRect withFrame(const QRect &client, const QMargins &frame)
{
    return client.marginsAdded(frame);
}
} // namespace

TEST(WindowGeometry, FirstWindowFitsTheWorkAreaWithItsFrame)
{
    const QMargins titleBar(1, 30, 1, 1);
    struct Case {
        const char *what;
        QRect available;
        QMargins frame;
        QRect expected;  // client geometry
    } cases[] = {
        // The screen of the report: the height gives way to the title bar.
        {"1366x768 with a title bar", QRect(0, 0, 1366, 768), titleBar, QRect(43, 30, 1280, 737)},
        {"1366x768 without a frame", QRect(0, 0, 1366, 768), QMargins(), QRect(43, 0, 1280, 768)},
        {"panel at the top", QRect(0, 27, 1366, 741), titleBar, QRect(43, 57, 1280, 710)},
        {"large screen: the preferred size, centred", QRect(0, 0, 1920, 1080), titleBar,
         QRect(320, 124, 1280, 860)},
        {"second screen to the right", QRect(1366, 0, 1920, 1080), titleBar, QRect(1686, 124, 1280, 860)},
        {"small screen: both sides shrink", QRect(0, 0, 1024, 600), titleBar, QRect(1, 30, 1022, 569)},
    };
    for (const Case &c : cases) {
        // The framed window is centred, not the client: on a width of 1920, 1280 + 2 leaves 638,
        // half of it is 319, and the left margin of 1 gives x = 320.
        const QRect got = initialWindowGeometry(QSize(1280, 860), c.frame, c.available);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(c.available.contains(withFrame(got, c.frame))) << c.what;
    }
}

TEST(WindowGeometry, AWindowIsMovedAndShrunkOnlyAsFarAsNeeded)
{
    const QRect screen(0, 0, 1366, 768);
    const QMargins frame(2, 28, 2, 2);
    struct Case {
        const char *what;
        QRect client;
        QRect expected;
    } cases[] = {
        {"inside: unchanged", QRect(100, 100, 800, 500), QRect(100, 100, 800, 500)},
        {"title bar above the screen", QRect(100, 0, 800, 500), QRect(100, 28, 800, 500)},
        {"status bar below the screen", QRect(100, 400, 800, 500), QRect(100, 266, 800, 500)},
        {"off to the right", QRect(900, 100, 800, 500), QRect(564, 100, 800, 500)},
        {"off to the left", QRect(-300, 100, 800, 500), QRect(2, 100, 800, 500)},
        {"taller than the screen", QRect(0, 0, 1280, 768), QRect(2, 28, 1280, 738)},
        {"larger in both", QRect(50, 50, 2000, 1200), QRect(2, 28, 1362, 738)},
    };
    for (const Case &c : cases) {
        // The frame narrows the room for the client: its bottom may reach 768 - 2 = 766, so a
        // height of 500 starts at 266 at the lowest.
        const QRect got = fitWindowGeometry(c.client, frame, screen);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(screen.contains(withFrame(got, frame))) << c.what;
    }
}

TEST(WindowGeometry, OnlyTheChosenDirectionsGiveWay)
{
    const QRect screen(0, 0, 800, 800);
    const QMargins frame(2, 2, 2, 2);
    // Wider than the screen: it keeps its width and starts at the left; the
    // height still gives way to the frame.
    EXPECT_EQ(fitWindowGeometry(QRect(0, 0, 1280, 800), frame, screen, Qt::Vertical), QRect(2, 2, 1280, 796));
    // Without the last argument both directions give way, each to 800 - 2 - 2 = 796.
    EXPECT_EQ(fitWindowGeometry(QRect(0, 0, 1280, 800), frame, screen), QRect(2, 2, 796, 796));
}

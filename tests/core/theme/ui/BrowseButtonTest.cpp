#include "core/theme/TovalekIDEThemes.h"
#include "core/theme/ui/ThemeStyle.h"
#include "core/data/ui/TovalekUiUtils.h"
#include "tests/platform/ui/WidgetTestHelpers.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The dark runs along the button's darkest row of pixels inside its frame:
// three dots drawn whole give three.
int dotsShown(QPushButton *button)
{
    const QImage image = button->grab().toImage();
    const int inset = 3;
    int bestRow = -1, bestCount = 0;
    for (int y = inset; y < image.height() - inset; ++y) {
        int count = 0;
        for (int x = inset; x < image.width() - inset; ++x)
            count += qGray(image.pixel(x, y)) < 110;
        if (count > bestCount) {
            bestCount = count;
            bestRow = y;
        }
    }
    int runs = 0;
    bool dark = false;
    for (int x = inset; bestRow >= 0 && x < image.width() - inset; ++x) {
        const bool now = qGray(image.pixel(x, bestRow)) < 110;
        runs += now && !dark;
        dark = now;
    }
    return runs;
}

} // namespace

TEST(BrowseButton, ShowsItsThreeDotsWholeAndStaysNarrow)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    QPushButton *browse = nullptr;
    window.setLayout(core::NewBrowseRow(edit, browse, &window));
    // The theme's button padding applies, as in every window of the program.
    core::TTovalekTheme theme;
    core::ApplyTheme(&window, &theme);
    window.resize(400, 40);
    window.show();
    ASSERT_TRUE(test::waitExposed(&window));
    EXPECT_EQ(browse->text(), QStringLiteral("..."));
    EXPECT_EQ(dotsShown(browse), 3);
    EXPECT_LT(browse->width(), 60);
    EXPECT_FALSE(browse->autoDefault());
}

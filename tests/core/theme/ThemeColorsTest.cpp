/*
 * Checks two table-driven conversions that need no window: a stored colour, with red in its low
 * byte, to 0xRRGGBB plus a flag for "no colour", and a tool button's size to its image offset.
 */
#include "core/theme/TovalekIDEThemes.h"

#include <gtest/gtest.h>

using namespace velmora::core;

TEST(ThemeColors, StoredColoursConvertToRGB)
{
    struct Case {
        TColor color;
        std::uint32_t rgb;
        bool none;
    } cases[] = {
        {0xA3F59E, 0x9EF5A3, false},      // blue in the high byte
        {clRed, 0xFF0000, false},
        {clNone, 0, true},
        {clDefault, 0, true},
        {cl3DDkShadow, 0x696969, false},  // system colours: the classic scheme
        {clBtnFace, 0xF0F0F0, false},
        {systemColor(200), 0, false},     // unknown system colour index
        {TColor(0x12345678), 0x785634, false}, // a stray high byte is ignored
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves it untouched fails
        // below.
        bool none = !c.none;
        EXPECT_EQ(ColorToRGB(c.color, &none), c.rgb) << std::hex << c.color;
        EXPECT_EQ(none, c.none) << std::hex << c.color;
    }
}

TEST(ThemeColors, ToolButtonImagesAreCentredBySize)
{
    // At size 16 a drop-down moves the image four pixels further left; at 32 it changes nothing.
    struct Case {
        int size;
        bool dropDown;
        int dx, dy;
    } cases[] = {
        {16, false, -8, -8}, {16, true, -12, -8}, {32, false, -15, -15}, {32, true, -15, -15},
        {24, true, -8, -8},
    };
    for (const Case &c : cases) {
        const TImageOffset off = ToolButtonImageOffset(c.size, c.dropDown);
        EXPECT_EQ(off.dx, c.dx) << c.size << c.dropDown;
        EXPECT_EQ(off.dy, c.dy) << c.size << c.dropDown;
    }
}

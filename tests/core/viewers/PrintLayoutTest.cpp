/*
 * Checks the helpers behind print setup and preview: margin conversion and parsing, macro
 * replacement and the zoom a click gives. They are called directly with plain values, with no
 * printer or window involved. Locale and time are passed in as arguments, so the expected texts do
 * not depend on the machine's settings.
 */
#include "core/viewers/PrintLayout.h"

#include <gtest/gtest.h>

using namespace velmora::core;

TEST(PrintLayout, MarginsConvertBetweenTheFourUnits)
{
    // 1000 thousandths make one inch and an inch is 2.54 cm, so 2 inches give 5.08 cm. The last
    // case has the same unit on both sides and must leave 7 as it is.
    const struct {
        double value;
        TUnitSystem from, to;
        double result;
    } cases[] = {{15, usMM, usCM, 1.5},    {1.5, usCM, usMM, 15},   {1, usInch, usMM, 25.4},
                 {1000, muThousandthsOfInches, usInch, 1}, {25.4, usMM, muThousandthsOfInches, 1000},
                 {2, usInch, usCM, 5.08},  {7, usCM, usCM, 7}};
    for (const auto &c : cases)
        EXPECT_NEAR(ConvertMargin(c.value, c.from, c.to), c.result, 1e-9) << c.value << " " << c.from << c.to;

    TPrintSettings print;
    ChangeUnitSystem(print, usCM);
    EXPECT_EQ(print.UnitSystem, usCM);
    EXPECT_NEAR(print.Left, 1.5, 1e-12);
    EXPECT_NEAR(print.Top, 2.5, 1e-12);
    EXPECT_NEAR(print.HFInternalMargin, 0.05, 1e-12);
    // Going back relies on the unit stored by the first call; without that update the 1.5 would
    // not be known as centimetres.
    ChangeUnitSystem(print, usMM);
    EXPECT_NEAR(print.Left, 15, 1e-12);
}

// The ten texts are all checked first: a bad one is named and nothing is
// taken, so old and new margins never mix.
TEST(PrintLayout, MarginTextsAreAllCheckedBeforeUse)
{
    const QLocale french(QLocale::French, QLocale::France);
    QStringList texts{"15", "15", "25", "25", "0", "15", "15", "2", "2", "0,5"};
    TMarginReading r = ReadMargins(texts, french);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Values[9], 0.5);
    texts[3] = QStringLiteral("2x");
    texts[6] = QStringLiteral("");
    // Places 3 and 6 are now both bad. The lowest is reported, and 6 shows up once 3 is mended; an
    // empty text counts as bad, not as zero.
    r = ReadMargins(texts, french);
    EXPECT_EQ(r.Invalid, 3);
    texts[3] = QStringLiteral("2");
    EXPECT_EQ(ReadMargins(texts, french).Invalid, 6);
    // The locale's separator only.
    EXPECT_EQ(ReadMargins({"1.5", "1", "1", "1", "1", "1", "1", "1", "1", "1"}, QLocale::c()).Invalid, -1);
    EXPECT_EQ(ReadMargins({"1,5", "1", "1", "1", "1", "1", "1", "1", "1", "1"}, QLocale::c()).Invalid, 0);
    EXPECT_EQ(MarginText(0.5, french), QStringLiteral("0,5"));
    EXPECT_EQ(MarginText(1.5, QLocale::c()), QStringLiteral("1.5"));
    // 15 mm has no short form in inches, so the text stops at 15 significant digits.
    EXPECT_EQ(MarginText(15 / 25.4, QLocale::c()), QStringLiteral("0.590551181102362"));
}

TEST(PrintLayout, MacrosAreReplacedForEachPage)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(13, 5));
    const QLocale c = QLocale::c();
    EXPECT_EQ(ExpandPrintMacros(QStringLiteral("$TITLE$ - $PAGENUM$/$PAGECOUNT$"), 2, 7, QStringLiteral("a.tps"), when, c),
              QStringLiteral("a.tps - 2/7"));
    EXPECT_EQ(ExpandPrintMacros(QStringLiteral("$DATE$ $TIME$"), 1, 1, {}, when, c),
              c.toString(when.date(), QLocale::ShortFormat) + " " + c.toString(when.time(), QLocale::ShortFormat));
    // Unknown or unfinished macros stay as they are; a title holding a
    // macro is not expanded again.
    EXPECT_EQ(ExpandPrintMacros(QStringLiteral("$X$ $PAGENUM $$PAGENUM$"), 3, 3, {}, when, c),
              QStringLiteral("$X$ $PAGENUM $3"));
    EXPECT_EQ(ExpandPrintMacros(QStringLiteral("$TITLE$"), 1, 2, QStringLiteral("$PAGECOUNT$"), when, c),
              QStringLiteral("$PAGECOUNT$"));
}

TEST(PrintLayout, ClicksOnThePreviewZoomByTheRules)
{
    // A left click doubles up to 400 and the other click halves down to 25: 300 gives 400 instead
    // of 600, and 30 gives 25 instead of 15. In whole-page view a left click goes to 100 whatever
    // the percentage was, while the other still halves, 60 to 30.
    const struct {
        int percent;
        bool wholePage, left;
        int result;
    } cases[] = {{100, false, true, 200}, {200, false, true, 400}, {400, false, true, 400}, {300, false, true, 400},
                 {37, true, true, 100},   {100, true, true, 100},  {100, false, false, 50}, {50, false, false, 25},
                 {25, false, false, 25},  {30, false, false, 25},  {60, true, false, 30}};
    for (const auto &c : cases)
        EXPECT_EQ(PreviewZoomAfterClick(c.percent, c.wholePage, c.left), c.result)
            << c.percent << " " << c.wholePage << " " << c.left;
    // Three left clicks from 100 percent.
    int zoom = 100;
    QList<int> seen;
    for (int i = 0; i < 3; ++i)
        seen << (zoom = PreviewZoomAfterClick(zoom, false, true));
    EXPECT_EQ(seen, (QList<int>{200, 400, 400}));
}

/*
 * Tests how editor settings are read from EditorSettings.xml, written back and turned into the
 * look of the editor. One helper flattens the scalar fields into a list so that two settings
 * compare in one step, and another wraps fragments of the three sections into a whole file.
 * Loading works field by field: a value that cannot be read falls back to a default, a number
 * outside its range is moved to the limit, and the neighbours keep what the file says. The last
 * test needs no file and passes a struct straight to EditorAppearance.
 */
#include "core/settings/EditorSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;
using test::readFile;
using test::writeFile;

namespace {

// The scalar fields, for comparing two settings.
QList<int> scalars(const TEditorSettings &s)
{
    // Attributes is not part of this list, so a test that cares about it compares it separately. A
    // new scalar field has to be added here, or the comparisons will not notice it.
    return {s.HighlightActiveLine, s.ActiveLineColor, s.ShowRightMargin, s.RightMarginPosition, s.Color,
            s.Enabling, s.ShowIndentGuides, s.ShowCollapsedCodeHint, s.CodeHintButtonColor,
            s.FoldingBarLinesColor, s.CollapsedLineColor, s.CaseSensitive, s.ShowGutter,
            s.ShowLineNumbers, s.ShowLeadingZeros, s.ZeroStart, s.Width, s.UseGradientColor,
            s.GradientStartColor, s.GradientEndColor};
}

// The fragments are inserted as they are, so a caller passes complete elements. An empty fragment
// leaves its section in place with nothing inside.
QByteArray editorFile(const QByteArray &general, const QByteArray &gutter,
                      const QByteArray &attributes = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<EDITOR_SETTING Version=\"1\">\r\n"
           "<GENERAL>" + general + "</GENERAL>\r\n<GUTTER>" + gutter + "</GUTTER>\r\n"
           "<HIGHLIGHT_ATTRIBUTES>" + attributes + "</HIGHLIGHT_ATTRIBUTES>\r\n</EDITOR_SETTING>\r\n";
}

} // namespace

TEST(EditorSettings, MissingOrDamagedFileGivesTheDefaults)
{
    const TEditorSettings defaults;
    EXPECT_EQ(defaults.CollapsedLineColor, cl3DDkShadow);
    EXPECT_EQ(defaults.CodeHintButtonColor, 255);
    // The first entry is a null array and stands for the missing file, since isNull() below then
    // skips the write. The second needs its explicit length because it begins with a NUL, which
    // would otherwise end the literal. The third breaks off inside a tag.
    for (const QByteArray &content : {QByteArray(), QByteArray("\x00\x01<<", 4), QByteArray("<EDITOR_SETTING><GEN")}) {
        test::TempInstallTree tree;
        if (!content.isNull())
            writeFile(tree.file(QStringLiteral("EditorSettings.xml")), content);
        // The capture only keeps the expected complaints out of the test output; their text is
        // dropped.
        testing::internal::CaptureStderr();
        const TEditorSettings s = LoadEditorSettings();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(scalars(s), scalars(defaults));
        for (const THighlighterAttribute &a : s.Attributes)
            EXPECT_EQ(a, THighlighterAttribute());
    }
}

TEST(EditorSettings, RoundTripLeavesOutLeadingZerosAndZeroStart)
{
    test::TempInstallTree tree;
    TEditorSettings s;
    s.HighlightActiveLine = true;
    // Plain numbers stand beside named colours in this test, so both kinds have to survive being
    // written as text.
    s.ActiveLineColor = 0x00EEFEED;
    s.ShowRightMargin = false;
    s.RightMarginPosition = 132;
    s.Color = clCream;
    s.Enabling = false;
    s.ShowIndentGuides = true;
    s.ShowCollapsedCodeHint = false;
    s.CodeHintButtonColor = clBlue;
    s.FoldingBarLinesColor = clBtnShadow;
    s.CollapsedLineColor = clGray;
    s.CaseSensitive = true;
    s.ShowGutter = false;
    s.ShowLineNumbers = true;
    s.ShowLeadingZeros = true;
    s.ZeroStart = true;
    s.Width = 90;
    s.UseGradientColor = false;
    s.GradientStartColor = clBtnFace;
    s.GradientEndColor = 0x00102030;
    // The order is background, foreground, bold, italic and two further flags. The two entries
    // hold opposite values in all four flags, so a flag that is lost or stuck at one value shows
    // up in the comparison.
    s.Attributes[hkString] = {clYellow, clRed, true, true, false, true};
    s.Attributes[hkSymbol] = {clNone, 0x00ABCDEF, false, false, true, false};
    SaveEditorSettings(s);
    const QByteArray file = readFile(tree.file(QStringLiteral("EditorSettings.xml")));
    // These two fields are true in s but are not written, so a reload can only give their default.
    // That is why the expected copy below sets them back to false before comparing.
    EXPECT_FALSE(file.contains("ShowLeadingZeros"));
    EXPECT_FALSE(file.contains("ZeroStart"));

    const TEditorSettings back = LoadEditorSettings();
    TEditorSettings expected = s;
    expected.ShowLeadingZeros = false;
    expected.ZeroStart = false;
    EXPECT_EQ(scalars(back), scalars(expected));
    EXPECT_EQ(back.Attributes, s.Attributes);
}

TEST(EditorSettings, GutterWidthAndMarginAreKeptInRange)
{
    // The values are strings because they go into the file as text, including some that are not
    // plain decimal numbers. The lower limit for the width depends on the line numbers: 40 becomes
    // 75 with them and 50 without, while 120 stays and 99999 drops to 200. The margin is held
    // between 0 and 200, and $50 is hexadecimal, 5 * 16 = 80.
    struct Case {
        const char *width;
        const char *lineNumbers;
        const char *margin;
        int expectedWidth;
        int expectedMargin;
    } cases[] = {
        {"40", "1", "80", 75, 80},
        {"40", "0", "80", 50, 80},
        {"120", "1", "0", 120, 0},
        {"99999", "0", "2147483647", 200, 200},
        {"-3", "1", "-10", 75, 0},
        {"4e2", "0", "$50", 50, 80}, // a float is no integer: default width; hex margin
    };
    for (const Case &c : cases) {
        test::TempInstallTree tree;
        // Width stands before ShowLineNumbers here, so the lower limit can only be right if both
        // values are known when it is applied.
        writeFile(tree.file(QStringLiteral("EditorSettings.xml")),
                  editorFile(QByteArray("<RightMarginPosition Value=\"") + c.margin + "\"/>",
                             QByteArray("<Width Value=\"") + c.width + "\"/><ShowLineNumbers Value=\""
                                 + c.lineNumbers + "\"/>"));
        testing::internal::CaptureStderr();
        const TEditorSettings s = LoadEditorSettings();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.Width, c.expectedWidth) << c.width << " " << c.lineNumbers;
        EXPECT_EQ(s.RightMarginPosition, c.expectedMargin) << c.margin;
    }
}

TEST(EditorSettings, AMalformedAttributeLeavesTheOthers)
{
    test::TempInstallTree tree;
    // Good and bad values are mixed within each section. $1FFFFFFFF has nine hex digits and needs
    // 33 bits, so it does not fit a 32-bit colour.
    writeFile(tree.file(QStringLiteral("EditorSettings.xml")),
              editorFile("<Color Value=\"clNotAColour\"/><ActiveLineColor Value=\"$00C0FFC0\"/>", "",
                         "<KEY_ATTRIBUTES><ForegroundColor Value=\"clNavy\"/><StyleBold Value=\"maybe\"/>"
                         "<StyleItalic Value=\"1\"/></KEY_ATTRIBUTES>"
                         "<COMMENT_ATTRIBUTES><ForegroundColor Value=\"$1FFFFFFFF\"/>"
                         "<BackgroundColor Value=\"clInfoBk\"/></COMMENT_ATTRIBUTES>"));
    testing::internal::CaptureStderr();
    const TEditorSettings s = LoadEditorSettings();
    const std::string log = testing::internal::GetCapturedStderr();
    // The unknown colour name leaves white, while the hexadecimal colour beside it in the same
    // section is taken.
    EXPECT_EQ(s.Color, clWhite);
    EXPECT_EQ(s.ActiveLineColor, 0x00C0FFC0);
    // Only the bold flag falls back. The foreground before it and the italic flag after it are
    // kept.
    EXPECT_EQ(s.Attributes[hkKey], (THighlighterAttribute{clNone, clNavy, false, true, false, false}));
    // The oversized foreground ends as clNone and is not cut down to its lower 32 bits; the
    // background next to it is still read.
    EXPECT_EQ(s.Attributes[hkComment], (THighlighterAttribute{clInfoBk, clNone, false, false, false, false}));
    // Each rejected value is reported with its path below the root element, so the entry can be
    // found in the file.
    for (const char *where : {"GENERAL/Color", "HIGHLIGHT_ATTRIBUTES/KEY_ATTRIBUTES/StyleBold",
                              "HIGHLIGHT_ATTRIBUTES/COMMENT_ATTRIBUTES/ForegroundColor"})
        EXPECT_NE(log.find(where), std::string::npos) << where << " not in:\n" << log;
}

TEST(EditorSettings, AppearanceIsWhatTheEditorShows)
{
    TEditorSettings s;
    // "Show active line" off with a colour set: the caret line still shows.
    s.HighlightActiveLine = false;
    s.ActiveLineColor = 0x00EEFEED;
    s.ShowRightMargin = false;
    s.RightMarginPosition = 100;
    s.Color = clCream;
    s.ShowLineNumbers = true;
    s.Width = 60; // set in code below the minimum
    s.GradientStartColor = clBtnFace;
    s.Attributes[hkComment] = {clNone, clGreen, false, true, false, false};
    s.Attributes[hkString] = {clYellow, clBlue, true, false, false, false};

    TEditorAppearance a = EditorAppearance(s);
    // The colour alone decides about the caret line: it shows here with the flag off, and at the
    // end of the test it is hidden with the flag on and clNone as colour.
    EXPECT_TRUE(a.CaretLineVisible);
    EXPECT_EQ(a.CaretLineBackground, 0x00EEFEED);
    EXPECT_FALSE(a.EdgeVisible);
    // A hidden margin gives column 0 and not the stored 100.
    EXPECT_EQ(a.EdgeColumn, 0);
    EXPECT_EQ(a.Paper, clCream);
    // The lower limit holds here as well as on loading: 60 with line numbers shown becomes 75.
    EXPECT_EQ(a.GutterWidth, 75);
    EXPECT_EQ(a.GutterColor, clBtnFace);

    // Every lexer style set once, in order; floats have no style of their own.
    QList<int> styles;
    for (const TEditorStyleLook &look : a.Styles)
        styles << look.Style;
    EXPECT_EQ(styles, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(LexerStylesOf(hkFloat).isEmpty());
    for (const TEditorStyleLook &look : a.Styles) {
        if (look.Kind == hkComment) {
            EXPECT_EQ(look.Foreground, clGreen);
            EXPECT_EQ(look.Background, clCream) << "no background of its own: the editor's";
            EXPECT_TRUE(look.Italic);
        }
        // An unclosed string takes its look from hkString, hence the yellow background and bold
        // set above.
        if (look.Style == plsUnclosedString) {
            EXPECT_EQ(look.Background, clYellow);
            EXPECT_TRUE(look.Bold);
        }
    }

    s.ActiveLineColor = clNone;
    s.HighlightActiveLine = true;
    s.ShowGutter = false;
    a = EditorAppearance(s);
    EXPECT_FALSE(a.CaretLineVisible);
    // Hiding the gutter wins over the lower limit: the line numbers are still on, yet the width is
    // 0 and not 75.
    EXPECT_EQ(a.GutterWidth, 0);
}

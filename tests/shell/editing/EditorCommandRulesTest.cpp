/*
 * Gives plain values to the free functions behind the editor commands and compares what they
 * return, without making a window or an editor. Several tests walk a table of cases, and the text
 * streamed after a check names the row that failed. Refusals come back as values rather than
 * exceptions: 0 for a line number, a non-empty text for a macro name, an empty text for a file
 * name. The order of calls counts only for the history list, which one test changes step by step.
 */
#include "shell/editing/EditorCommandRules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora::shell;

// The state's fields stand for an editor, undo, redo, a selection and clipboard text, in that
// order. The first row sets the last four without an editor, so a rule that forgot to look at the
// editor would fail there.
TEST(EditorCommandRulesTest, CommandsFollowTheEditorState)
{
    using C = TEditorCommand;
    // These need nothing but an editor, so they are compared with the state's first field instead
    // of having a column of their own.
    const C always[] = {C::Search, C::Replace, C::FindNext, C::GotoLine, C::SelectAll, C::QuickSearch};
    const struct {
        TEditorCommandState state;
        bool undo, redo, cut, paste;
        const char *what;
    } cases[] = {
        {{false, true, true, true, true}, false, false, false, false, "no editor: nothing, whatever else holds"},
        {{true, false, false, false, false}, false, false, false, false, "a fresh editor"},
        {{true, true, false, false, false}, true, false, false, false, "something to undo"},
        {{true, false, true, false, false}, false, true, false, false, "something to redo"},
        {{true, false, false, true, false}, false, false, true, false, "a selection"},
        {{true, false, false, false, true}, false, false, false, true, "text on the clipboard"},
    };
    for (const auto &c : cases) {
        for (C command : always)
            EXPECT_EQ(EditorCommandEnabled(command, c.state), c.state.Editor) << c.what;
        EXPECT_EQ(EditorCommandEnabled(C::Undo, c.state), c.undo) << c.what;
        EXPECT_EQ(EditorCommandEnabled(C::Redo, c.state), c.redo) << c.what;
        // Cut, Copy and Delete share one column, as a selection decides all three.
        for (C command : {C::Cut, C::Copy, C::Delete})
            EXPECT_EQ(EditorCommandEnabled(command, c.state), c.cut) << c.what;
        EXPECT_EQ(EditorCommandEnabled(C::Paste, c.state), c.paste) << c.what;
    }
}

// The word under the cursor is widened to a file name found on the line. The third row shows that
// the order of extensions beats the position: Unit2.INC stands first, yet Unit2.pas is taken.
// Without a full match the word gets .tps, and without a word the result is empty.
TEST(EditorCommandRulesTest, FileNameAtCursorTakesTheWholeToken)
{
    const struct {
        const char *word;
        const char *line;
        const char *expected;
    } cases[] = {
        {"Unit2", "{$I Unit2.inc}", "Unit2.inc"},
        {"Unit2", "{$I 'Unit2.inc'}", "Unit2.inc"},                 // quoted include names open
        {"Unit2", "{$I \"Unit2.INC\"} // see Unit2.pas too", "Unit2.pas"}, // TPS, PAS, PP, INC in order
        {"Motors", "uses Motors.tps, Leds; // Motors.tps is ours", "Motors.tps"},
        {"Motors", "{$I sub/Motors.inc} trailing text", "sub/Motors.inc"},
        {"Unit3", "uses Unit3;", "Unit3.tps"},                          // no extension
        {"Unit3", "{$I Unit3.incx}", "Unit3.tps"},                      // not the whole name
        {"Unit3", "{$I MyUnit3.inc}", "Unit3.tps"},                     // another name ending the same
        {"unit4", "(Unit4.Pp)", "Unit4.Pp"},                             // any letter case
        {"", "{$I Unit2.inc}", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNameAtCursor(QString::fromLatin1(c.word), QString::fromLatin1(c.line)),
                  QString::fromLatin1(c.expected))
            << c.line;
}

// Style 0 puts // in front and leaves a line alone that already starts with it. Style 1 puts
// braces round a selection; without one it falls back to the // prefix, even before a line that
// has one.
TEST(EditorCommandRulesTest, AddCommentByStyle)
{
    const struct {
        int style;
        const char *line;
        bool selection;
        const char *selected;
        TCommentEdit::TKind kind;
        const char *text;
    } cases[] = {
        {0, "  x := 1;", false, "", TCommentEdit::PrefixLine, "//"},
        {0, "  x := 1;", true, "x := 1", TCommentEdit::ReplaceSelection, "//x := 1"},
        {0, "// done", true, "done", TCommentEdit::None, ""},
        {0, "// done", false, "", TCommentEdit::None, ""},
        {1, "  x := 1;", true, "x := 1", TCommentEdit::ReplaceSelection, "{x := 1}"},
        {1, "  x := 1;", false, "", TCommentEdit::PrefixLine, "//"}, // no braces without a selection
        {1, "// done", false, "", TCommentEdit::PrefixLine, "//"},
    };
    for (const auto &c : cases) {
        const TCommentEdit e = AddCommentEdit(c.style, QString::fromLatin1(c.line), c.selection,
                                              QString::fromLatin1(c.selected));
        EXPECT_EQ(e.Kind, c.kind) << c.style << c.line;
        EXPECT_EQ(e.Text, QString::fromLatin1(c.text)) << c.style << c.line;
    }
}

// The dialog keeps 4 pixels from the match. Below, its top is bottom + 4, so 116 gives 120; above,
// it is top - 4 - height, so 435 - 4 - 120 gives 311. Near the right edge it moves left to 1000 -
// 300 = 700, and one wider than the area gets 100 + (900 - 1000) / 2 = 50.
TEST(EditorCommandRulesTest, ConfirmDialogGoesBesideTheMatchInsideTheWindow)
{
    const QRect area(100, 50, 900, 600); // right edge 1000, two thirds at 50 + 400
    const QSize dialog(300, 120);
    const struct {
        QRect area;
        QSize dialog;
        int x, top, bottom;
        QPoint expected;
        const char *what;
    } cases[] = {
        {area, dialog, 200, 100, 116, {200, 120}, "below the match"},
        {area, dialog, 200, 434, 450, {200, 454}, "exactly at two thirds: still below"},
        {area, dialog, 200, 435, 451, {200, 311}, "past two thirds: above"},
        {area, dialog, 800, 100, 116, {700, 120}, "would pass the right edge"},
        {area, dialog, 700, 100, 116, {700, 120}, "ends exactly at the right edge"},
        {area, QSize(1000, 120), 200, 100, 116, {50, 120}, "wider than the window: centred"},
        {QRect(0, 0, 901, 601), dialog, 10, 400, 401, {10, 405}, "two thirds of 601 rounds to 401"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConfirmReplacePosition(c.area, c.dialog, c.x, c.top, c.bottom), c.expected) << c.what;
    EXPECT_EQ(ConfirmReplaceQuestion(QStringLiteral("led")), QStringLiteral("Replace this occurence of \"led\" ?"));
}

// Eleven pushes into a list of ten drop "1". Pushing "5" again moves it to the front instead of
// storing it twice, and an empty text is not stored.
TEST(EditorCommandRulesTest, HistoriesAndLineNumbers)
{
    QStringList history;
    for (int i = 1; i <= 11; ++i)
        PushHistory(history, QString::number(i));
    EXPECT_EQ(history.size(), 10);
    EXPECT_EQ(history.first(), QStringLiteral("11"));
    EXPECT_EQ(history.last(), QStringLiteral("2")); // the oldest went
    PushHistory(history, QStringLiteral("5"));
    EXPECT_EQ(history.first(), QStringLiteral("5"));
    EXPECT_EQ(history.count(QStringLiteral("5")), 1);
    PushHistory(history, QString());
    EXPECT_EQ(history.first(), QStringLiteral("5"));

    EXPECT_EQ(ParseLineNumber(QStringLiteral("17"), 120), 17);
    EXPECT_EQ(ParseLineNumber(QStringLiteral(" 120 "), 120), 120);
    // The result 0 stands for a refusal, which works because line numbers start at 1. Exponent and
    // hexadecimal forms are refused too, as are numbers outside 1 to 120.
    for (const char *bad : {"0", "121", "-3", "x", "", "1e2", "0x10"})
        EXPECT_EQ(ParseLineNumber(QString::fromLatin1(bad), 120), 0) << bad;
    EXPECT_EQ(LineNumberRangeText(250), QStringLiteral("Line number is between 1 and 250"));
}

// The comma and the closing bracket after an address are left out of it, and a scheme inside a
// longer word, as in xhttp, makes no link. A bare scheme with nothing behind it is none either.
TEST(EditorCommandRulesTest, WebLinksAreHttpAndHttpsOnly)
{
    const QList<TLinkSpan> links = FindWebLinks(
        QStringLiteral("// see https://example.org/a?b=1, (http://x.y/z) and ftp://no.pe file://no mailto:n@o "
                       "xhttp://no.pe"));
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).Address, QStringLiteral("https://example.org/a?b=1"));
    EXPECT_EQ(links.at(0).Start, 7);
    EXPECT_EQ(links.at(1).Address, QStringLiteral("http://x.y/z"));
    EXPECT_TRUE(FindWebLinks(QStringLiteral("http:// alone")).isEmpty());
    EXPECT_TRUE(IsWebLink(QStringLiteral("HTTPS://a")));
    EXPECT_FALSE(IsWebLink(QStringLiteral("file:///etc/passwd")));
}

TEST(EditorCommandRulesTest, MacroNamesThatLeaveTheFolderAreRefused)
{
    for (const char *good : {"Header", "my macro", "v1.2", "é"})
        EXPECT_TRUE(MacroNameError(QString::fromUtf8(good)).isEmpty()) << good;
    for (const char *bad : {"", "  ", "../evil", "a/b", "a\\b", "..", ".hidden", "a..b", "tab\there", "nl\n"})
        EXPECT_FALSE(MacroNameError(QString::fromLatin1(bad)).isEmpty()) << bad;

    QList<int> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(i * 10);
    // The menu takes the last ten of the list in reverse, so 10 and 20 fall out of the twelve.
    EXPECT_EQ(BookmarkMenuLines(twelve), (QList<int>{120, 110, 100, 90, 80, 70, 60, 50, 40, 30}));
    EXPECT_TRUE(BookmarkMenuLines({}).isEmpty());
}

#include "core/base/Exceptions.h"
#include "shell/documents/DocumentRules.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::shell;

TEST(DocumentRulesTest, FilesOpenByTheirExtensionInAnyLetterCase)
{
    const struct {
        const char *name;
        TDropAction action;
    } cases[] = {
        {"/p/x.tps", TDropAction::SourceFile},       {"/p/x.PAS", TDropAction::SourceFile},
        {"/p/x.pp", TDropAction::SourceFile},        {"/p/x.Inc", TDropAction::IncludeFile},
        {"/p/manual.pdf", TDropAction::ShellOpen},   {"/p/a.JPG", TDropAction::Image},
        {"/p/a.gif", TDropAction::Image},            {"/p/page.htm", TDropAction::WebPage},
        {"/p/notes.txt", TDropAction::PlainText},    {"/p/notes.rtf", TDropAction::RichText},
        {"/p/main.c", TDropAction::SourceViewer},    {"/p/boot.S", TDropAction::SourceViewer},
        {"/p/P.sysinit", TDropAction::SysInitFile},  {"/p/x.xyz", TDropAction::Ignore},
        {"/p/Makefile", TDropAction::Ignore},        {"/p/x.ld", TDropAction::Ignore},
        {"/p.tps/readme", TDropAction::Ignore},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DropActionForFile(QString::fromLatin1(c.name)), c.action) << c.name;
}

TEST(DocumentRulesTest, SameDocumentIsTheSameFileWithItsExactName)
{
    QTemporaryDir dir;
    const QString unit = dir.filePath(QStringLiteral("Unit1.tps"));
    const QString upper = dir.filePath(QStringLiteral("UNIT1.TPS"));
    test::writeFile(unit, "unit Unit1;");
    test::writeFile(upper, "unit UNIT1;");
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    QFile::link(unit, dir.filePath(QStringLiteral("sub/link.tps")));

    EXPECT_TRUE(SameDocumentName(unit, dir.path() + QStringLiteral("/sub/../Unit1.tps")));
    EXPECT_TRUE(SameDocumentName(unit, dir.filePath(QStringLiteral("sub/link.tps"))));
    // Letter case makes another file on this system.
    EXPECT_FALSE(SameDocumentName(unit, upper));
    EXPECT_FALSE(SameDocumentName(unit, dir.filePath(QStringLiteral("unit1.tps"))));
    // Names that are no file compare as texts.
    EXPECT_TRUE(SameDocumentName(QStringLiteral("Welcome Page"), QStringLiteral("Welcome Page")));
    EXPECT_FALSE(SameDocumentName(QStringLiteral("Untitled1.tps"), QStringLiteral("untitled1.tps")));
    EXPECT_EQ(DocumentFileName(dir.path() + QStringLiteral("/./sub/../Unit1.tps")), unit);
}

TEST(DocumentRulesTest, NewTextsComeFromTheirTemplates)
{
    const QStringList program = ProgramTemplate(QStringLiteral("LPC1768"), QStringLiteral("/work/Blink/Blink.tps"));
    EXPECT_EQ(program, (QStringList{"program Blink;", "", "{ LPC1768 }", "", "uses", "  SysInit, GlobalTypes;", "",
                                    "begin", "  // your code here !", "", "end."}));
    const QStringList unit = UnitTemplate(UntitledName(3, QStringLiteral(".tps")));
    EXPECT_EQ(unit, (QStringList{"unit Untitled3;", "", "interface", "", "  // your code here !", "", "implementation",
                                 "", "  // your code here !", "", "end."}));
}

TEST(DocumentRulesTest, SavingAUnitRenamesTheHeadingsNameOnly)
{
    const struct {
        QStringList lines;
        QStringList renamed; // empty: no heading, the lines stay
    } cases[] = {
        {{"{ helpers }", "Unit Untitled1 ;", "interface", "end."}, {"{ helpers }", "Unit Motors ;", "interface", "end."}},
        // Comments and directives before it, whatever they hold.
        {{"// this unit; does it", "{$H+} (* unit X; *) unit", "  Old; { unit Y; }"},
         {"// this unit; does it", "{$H+} (* unit X; *) unit", "  Motors; { unit Y; }"}},
        {{"{ a { nested } comment; unit Z; }", "program Old;"}, {"{ a { nested } comment; unit Z; }", "program Motors;"}},
        {{"library Drivers.Old;"}, {"library Motors;"}},
        {{"interface", "unit Motors", "; end."}, {}},
        {{"const S = 'unit A;';", "unit B;"}, {}},
        {{"{ never closed unit A;", "unit B;"}, {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        QStringList lines = c.lines;
        EXPECT_EQ(RenameUnitClause(lines, QStringLiteral("Motors")), !c.renamed.isEmpty());
        EXPECT_EQ(lines, c.renamed.isEmpty() ? c.lines : c.renamed);
    }
}

TEST(DocumentRulesTest, SourceFilesKeepTheirEncodingAndLineEnds)
{
    const struct {
        const char *label;
        QByteArray bytes;
        TTextEncoding encoding;
        TLineEnd lineEnd;
        QString text;
    } cases[] = {
        {"utf-8 crlf", QByteArray("x := '\xC3\xA9';\r\ny;\r\n"), TTextEncoding::Utf8, TLineEnd::CrLf,
         QStringLiteral("x := '\u00E9';\r\ny;\r\n")},
        {"latin-1 lf", QByteArray("x := '\xE9';\ny;\n"), TTextEncoding::Latin1, TLineEnd::Lf,
         QStringLiteral("x := '\u00E9';\ny;\n")},
        {"bom", QByteArray("\xEF\xBB\xBFunit A;\n"), TTextEncoding::Utf8Bom, TLineEnd::Lf, QStringLiteral("unit A;\n")},
        {"one line", QByteArray("end."), TTextEncoding::Utf8, TLineEnd::CrLf, QStringLiteral("end.")},
        {"cr", QByteArray("a\rb"), TTextEncoding::Utf8, TLineEnd::Cr, QStringLiteral("a\rb")},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const TSourceText s = DecodeSourceBytes(c.bytes);
        EXPECT_EQ(s.Encoding, c.encoding) << c.label;
        EXPECT_EQ(s.LineEnd, c.lineEnd) << c.label;
        EXPECT_EQ(s.Text, c.text) << c.label;
        const QString file = dir.filePath(QStringLiteral("round.tps"));
        TTextEncoding encoding = s.Encoding;
        WriteSourceFile(file, s.Text, encoding);
        EXPECT_EQ(test::readFile(file), c.bytes) << c.label;
    }

    // A Latin-1 text that took a character Latin-1 cannot hold is written as
    // UTF-8 rather than losing it.
    TTextEncoding encoding = TTextEncoding::Latin1;
    EXPECT_EQ(EncodeSourceText(QStringLiteral("s := '\u20AC';"), encoding), QByteArray("s := '\xE2\x82\xAC';"));
    EXPECT_EQ(encoding, TTextEncoding::Utf8);

    EXPECT_EQ(SplitLines(QStringLiteral("a\r\nb\nc\rd\r\n")), (QStringList{"a", "b", "c", "d"}));
}

TEST(DocumentRulesTest, AFailedWriteRaisesAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keep.tps"));
    test::writeFile(file, "old");
    TTextEncoding encoding = TTextEncoding::Utf8;
    // A folder stands where the file's folder should be a folder of its own.
    const QString blocked = dir.filePath(QStringLiteral("keep.tps/inner.tps"));
    EXPECT_THROW(WriteSourceFile(blocked, QStringLiteral("new"), encoding), core::EFileError);
    EXPECT_EQ(test::readFile(file), QByteArray("old"));
    EXPECT_THROW(ReadSourceFile(dir.filePath(QStringLiteral("missing.tps"))), core::EFileError);
}

// A source file saved on a full or read-only disk: the error names the file
// and the system's reason, the old text stays and no temporary file is left.
TEST(DocumentRulesTest, FullOrReadOnlyDiskKeepsTheOldSource)
{
    test::SmallDisk disk;
    VELMORA_NEED_SMALL_DISK(disk);
    const QString file = disk.file(QStringLiteral("Blink.tps"));
    test::writeFile(file, "program Blink; begin end.");
    TTextEncoding encoding = TTextEncoding::Utf8;
    disk.fill();
    for (const char *reason : {"No space left on device", "Read-only file system"}) {
        if (QLatin1String(reason).startsWith(QLatin1String("Read-only"))) {
            ASSERT_TRUE(disk.remountReadOnly());
        }
        try {
            WriteSourceFile(file, QStringLiteral("program Blink;\r\nbegin\r\nend."), encoding);
            ADD_FAILURE() << "the save reported success";
        } catch (const core::EFileError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot create file \"%1\". %2").arg(file, QLatin1String(reason)));
        }
        EXPECT_EQ(test::readFile(file), QByteArray("program Blink; begin end."));
        EXPECT_EQ(disk.entries(), QStringList{QStringLiteral("Blink.tps")});
    }
}

TEST(DocumentRulesTest, StatusTexts)
{
    const struct {
        qint64 length;
        const char *text;
    } sizes[] = {{0, ""}, {1536, "1.50 Kb"}, {1000000, "976.56 Kb"}, {1022976, "999.00 Kb"},
                 {1024000, "0.98 Mb"}, {2000000, "1.91 Mb"}};
    for (const auto &s : sizes)
        EXPECT_EQ(TextSizeText(s.length), QString::fromLatin1(s.text)) << s.length;
    EXPECT_EQ(CaretPositionText(12, 5), QStringLiteral("    12:  5"));
    EXPECT_EQ(CaretPositionText(123456, 1234), QStringLiteral("123456:1234"));
    EXPECT_EQ(CaretPositionText(0, 5), QString());
    EXPECT_EQ(CaretPositionText(3, 0), QString());
}

namespace {
QStringList motorsLines()
{
    return SplitLines(QString::fromLatin1(test::readFile(test::dataPath(QStringLiteral("documents/Motors.tps")))));
}
} // namespace

TEST(DocumentRulesTest, DeclarationAndImplementationJump)
{
    const QStringList lines = motorsLines();
    ASSERT_EQ(lines.at(9).trimmed(), QStringLiteral("procedure Start;"));
    const struct {
        int caret;
        int target;
        const char *what;
    } cases[] = {
        {9, 19, "method declaration to its body, any letter case"},
        {19, 9, "method body back to the declaration inside its class"},
        {10, 29, "function of the class"},
        {29, 10, "function body to its declaration"},
        {13, 34, "plain routine to its body after the implementation line"},
        {34, 13, "plain routine body to its declaration"},
        {15, -1, "the implementation line itself"},
        {22, -1, "a line without a routine"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindDeclarationJump(lines, c.caret), c.target) << c.what;

    QStringList noImplementation = lines;
    noImplementation[15] = QStringLiteral("{ no section here }");
    EXPECT_EQ(FindDeclarationJump(noImplementation, 9), -1);
}

TEST(DocumentRulesTest, FoldRegionsNestAndSkipCommentsAndStrings)
{
    const QString text = QStringLiteral(
        "procedure A;\n"                  // 0
        "begin\n"                         // 1 opens
        "  // begin in a comment\n"       // 2
        "  s := 'end begin';\n"           // 3
        "  case x of\n"                   // 4 opens
        "    1: { end } y := 2;\n"        // 5
        "  end;\n"                        // 6 closes case
        "  if a then begin b end else begin\n" // 7 closes one, opens one
        "    try c; finally d; end;\n"    // 8 try..end on one line
        "  end;\n"                        // 9
        "  asm\n"                         // 10 opens
        "    nop\n"                       // 11
        "  END;\n"                        // 12 any letter case
        "end;\n"                          // 13
        "{$REGION 'setup'}\n"             // 14 opens
        "(* begin *) x := Begin_;\n"      // 15
        "{$ENDREGION}\n"                  // 16
        "type R = record a: Integer; end;\n" // 17 an end with nothing open
        "{$DOCUMENTATION}\n"              // 18
        "text\n"                          // 19
        "{$ENDDOCUMENTATION}");           // 20
    const QList<TFoldLevel> levels = ComputeFoldLevels(text, false);
    ASSERT_EQ(levels.size(), 21);
    const int depth[] = {0, 0, 1, 1, 1, 2, 2, 1, 2, 2, 1, 2, 2, 1, 0, 1, 1, 0, 0, 1, 1};
    const bool header[] = {false, true, false, false, true, false, false, true, false, false, true,
                           false, false, false, true, false, false, false, true, false, false};
    for (int i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels.at(i).Depth, depth[i]) << "line " << i;
        EXPECT_EQ(levels.at(i).Header, header[i]) << "line " << i;
    }

    // Case-sensitive folding knows only the keywords as written.
    const QList<TFoldLevel> exact = ComputeFoldLevels(QStringLiteral("BEGIN\nx\nEND;\nbegin\ny\nend;"), true);
    EXPECT_FALSE(exact.at(0).Header);
    EXPECT_TRUE(exact.at(3).Header);

    // "end else begin" alone on its line ends one fold and starts the next.
    const QList<TFoldLevel> branch = ComputeFoldLevels(QStringLiteral("begin\nx\nend else begin\ny\nend;"), false);
    EXPECT_EQ(branch.at(2), (TFoldLevel{0, true}));
    EXPECT_EQ(branch.at(4), (TFoldLevel{1, false}));
}

// A keyword is the whole word in any letter case (only as written when
// folding is case-sensitive); words of other letters are no keywords.
TEST(DocumentRulesTest, FoldKeywordsMatchWholeWordsInAnyLetterCase)
{
    const struct {
        const char *word;
        bool caseSensitive;
        int depthAfter; // regions open after "begin <word>"
    } cases[] = {
        {"BeGiN", false, 2}, {"CASE", false, 2}, {"Try", false, 2}, {"aSm", false, 2}, {"EnD", false, 0},
        {"BeGiN", true, 1},  {"end", true, 0},   {"End", true, 1},  {"c\u00e4se", false, 1},
        {"begins", false, 1}, {"en", false, 1},  {"\u00e9nd", false, 1}, {"trY1", false, 1},
    };
    for (const auto &c : cases) {
        TFoldLineState state;
        ScanFoldLine(QStringLiteral("begin ") + QString::fromUtf8(c.word), state, c.caseSensitive);
        EXPECT_EQ(state.Open.size(), c.depthAfter) << c.word << (c.caseSensitive ? " (case-sensitive)" : "");
    }
}

// The line start states kept for a text are those a scan line by line
// gives; lines not scanned yet begin in no state a scan gives, and changing
// or taking out lines leaves the others as they were.
TEST(DocumentRulesTest, LineStartStatesAreTheScansOwn)
{
    const QString texts[] = {
        QStringLiteral("begin\n  case x of\n  1: try\n  end;\n end;\nend."),
        QStringLiteral("(* a comment\nbegin\n*) begin\n{ brace\n end }\nend;"),
        QStringLiteral("{$REGION 'r'}\n{$DOCUMENTATION}\nbegin asm\nend end\n{$ENDDOCUMENTATION}\n{$ENDREGION}"),
        // Deep nesting: more regions open than a state holds in place.
        QString(QStringLiteral("begin\n")).repeated(40) + QString(QStringLiteral("end;\n")).repeated(40),
    };
    for (const QString &text : texts) {
        TFoldLineStates states;
        const QList<TFoldLevel> levels = ComputeFoldLevels(text, false, &states);
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(states.size(), lines.size()) << qPrintable(text);
        ASSERT_EQ(levels.size(), lines.size());
        QList<TFoldLineState> expected;
        TFoldLineState state;
        for (const QString &line : lines) {
            expected.append(state);
            ScanFoldLine(line, state, false);
        }
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(states.at(i), expected.at(i)) << qPrintable(text) << " line " << i;

        states.insertUnscanned(1, 2);
        ASSERT_EQ(states.size(), lines.size() + 2);
        for (const TFoldLineState &scanned : expected) {
            EXPECT_FALSE(states.at(1) == scanned);
            EXPECT_FALSE(states.at(2) == scanned);
        }
        states.replace(1, expected.last());
        states.remove(2, 1);
        EXPECT_EQ(states.at(1), expected.last());
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_EQ(states.at(i + 1), expected.at(i)) << qPrintable(text) << " line " << i;
        EXPECT_EQ(states.at(0), expected.at(0));
    }
}

// The scan of the editor's UTF-8 bytes gives every line the level and start
// state the scan of the same text in UTF-16 gives, in either letter case
// rule: on texts that trip a scanner up, and on a long unit made of them.
TEST(DocumentRulesTest, TheUtf8ScanGivesTheLevelsAndStatesOfTheUtf16Scan)
{
    const QStringList texts = {
        // Comments of the three kinds across lines, with keywords inside.
        QStringLiteral("begin { begin\nend begin }\n(* case\r\nend *) try\n// asm end\nend;\nend;"),
        QStringLiteral("begin (* unclosed\nbegin\n{ still *) begin }\nend;"),
        // Strings with doubled quotes and keywords, a string the line ends.
        QStringLiteral("begin s := 'it''s begin'; t := 'end\nbegin '' case'' end; u := ''\nend;"),
        // Keywords inside identifiers and numbers, escaped, in any case.
        QStringLiteral("beginner _end end1 Try_ 1begin 1E5end &begin x.begin\nBEGIN Case tRy ASM\nEnD;END;eNd end"),
        // Letters beyond ASCII: in and around words, folding to ASCII ones
        // (long s, Kelvin sign), Cyrillic, a digit of another script, a
        // letter beyond the BMP and a combining mark.
        QString::fromUtf8("\xc3\xa4" "begin begin\xc3\xa4 ca\xc5\xbf" "e a\xc5\xbf" "m \xc3\xa9nd\n"
                          "\xd0\xb1\xd0\xb5gin \xd9\xa3" "begin \xf0\x9d\x90\x9b" "egin begin\xf0\x9d\x90\x9b\n"
                          "e\xcc\x81nd try\xcc\x81 \xe2\x84\xaa" "ase begin\xc2\xb2 end\n"
                          "\xf0\x9f\x98\x80" "end;\xe2\x80\xa8" "begin\n" "end;"),
        // Directives in any case and as part of longer words.
        QStringLiteral("{$REGION 'a'}\n{$region}\n{$Regions}\n{$ENDREGION}{$endregion x}\n{$ENDREGION_}\n"
                       "{$DOCUMENTATION}\n{$enddocumentation}\n{$REGION"),
        QString::fromUtf8("{$REGION\xc3\xa4}\n{$RE\xc5\xbfION}\n{$ENDREGION\xf0\x9d\x90\x9b}\n{$DOCUMENTATION\xcc\x81}\n"
                          "{$ENDDOCUMENTATION}"),
        // Line ends of every kind, blank lines, a text that ends in one.
        QStringLiteral("begin\r\ncase x of\r1: ;\nend;\r\n\r\r\n\nend;\r\n"),
        QStringLiteral("end else begin\n\r\n"),
        QString(),
    };
    // Each text of the long unit is followed by a line that ends what it
    // left open, as in a real unit.
    const QString closing = QStringLiteral("\r\n} *) ") + QStringLiteral("end; ").repeated(10) +
                            QStringLiteral("{$ENDREGION}").repeated(4) + QStringLiteral("{$ENDDOCUMENTATION}").repeated(2) +
                            QStringLiteral("\r\n");
    const QString piece = texts.join(closing) + closing;
    const QString unit = piece.repeated(50000 / int(piece.count(QLatin1Char('\n'))) + 1);

    for (const bool caseSensitive : {false, true}) {
        for (const QString &text : texts + QStringList{unit}) {
            const QString shown = text.size() > 200 ? QStringLiteral("the long unit") : text;
            TFoldLineStates utf16States;
            TFoldLineStates utf8States;
            const QList<TFoldLevel> utf16 = ComputeFoldLevels(text, caseSensitive, &utf16States);
            const QList<TFoldLevel> utf8 = ComputeFoldLevels(QByteArrayView(text.toUtf8()), caseSensitive, &utf8States);
            ASSERT_EQ(utf8.size(), utf16.size()) << qPrintable(shown);
            ASSERT_EQ(utf8States.size(), utf16States.size());
            // The lines are those the editor shows: split at CR LF, CR and LF.
            const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            ASSERT_EQ(utf16.size(), lines.size()) << qPrintable(shown);
            TFoldLineState state;
            for (int i = 0; i < lines.size(); ++i)
                ASSERT_EQ(ScanFoldLine(lines.at(i), state, caseSensitive), utf16.at(i)) << qPrintable(shown) << " line " << i;
            int wrong = 0;
            for (int i = 0; i < utf16.size() && wrong < 5; ++i) {
                if (utf8.at(i) == utf16.at(i) && utf8States.at(i) == utf16States.at(i))
                    continue;
                ++wrong;
                ADD_FAILURE() << qPrintable(shown) << (caseSensitive ? " (case-sensitive)" : "") << " line " << i
                              << ": depth " << utf8.at(i).Depth << " against " << utf16.at(i).Depth;
            }
        }
    }
}

TEST(DocumentRulesTest, DebuggerLineLooks)
{
    toolchain::TBreakPoint active;
    toolchain::TBreakPoint noCode;
    noCode.State = toolchain::TBreakPoint::bsNoCode;
    toolchain::TBreakPoint disabled;
    disabled.State = toolchain::TBreakPoint::bsDisabled;
    const struct {
        bool execution;
        bool marked;
        const toolchain::TBreakPoint *bp;
        TDebugLineLook look;
    } cases[] = {
        // The execution line over a breakpoint's band.
        {true, false, &active, {0x0000FF, 0xFFFFFF, diBreakpointOnExecutionLine}},
        {true, false, nullptr, {0x0000FF, 0xFFFFFF, diExecutionLine}},
        {false, false, &active, {0xFF0000, 0xFFFFFF, diBreakpoint}},
        {false, false, &noCode, {0x808080, 0x00FF00, diBreakpointNoCode}},
        {false, false, &disabled, {0xC0C0C0, 0x000000, diBreakpointDisabled}},
        // A line a message points to: a colour of its own, not a breakpoint's red.
        {false, true, nullptr, {MarkedLineColour, 0x000000, diExecutionLine}},
        {false, true, &disabled, {0xC0C0C0, 0x000000, diBreakpointDisabled}},
        {true, false, &noCode, {0x0000FF, 0xFFFFFF, diBreakpointNoCode}},
        {true, false, &disabled, {0x0000FF, 0xFFFFFF, diBreakpointDisabled}},
        {true, true, &active, {0x0000FF, 0xFFFFFF, diBreakpointOnExecutionLine}},
        {false, false, nullptr, {-1, -1, -1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(DebugLineLook(cases[i].execution, cases[i].marked, cases[i].bp), cases[i].look) << "case " << i;
}

TEST(DocumentRulesTest, OnlyRegularSourceFilesAreRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Unit1.pas"));
    for (const auto kind : {test::HostileFile::LinkToDevZero, test::HostileFile::Fifo,
                            test::HostileFile::LinkToFifo}) {
        SCOPED_TRACE(test::HostileFile::name(kind));
        test::HostileFile hostile(file, kind, "unit Unit1;");
        try {
            ReadSourceFile(file);
            ADD_FAILURE() << "read";
        } catch (const core::EFileError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(file));
        }
        EXPECT_FALSE(hostile.releasedAReader());
    }
}

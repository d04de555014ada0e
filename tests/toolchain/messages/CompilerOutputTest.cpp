/*
 * Feeds literal lines of compiler and linker output to the message parser and checks the message
 * rows, error counts and editor calls that come out. The parser takes the lines and the project as
 * arguments but reaches the messages list and the editor through two program-wide pointers, so the
 * fixture installs its own list and a fake navigator before a test and takes them out afterwards.
 * A test compares rows(), a flat text form of the list, and the navigator's call record, in which
 * the order counts. Both gather entries over several parses, so a test that parses repeatedly
 * clears what it compares. Where the parser has to find sources on disk, the tests write real
 * files into a temporary folder.
 */
#include "toolchain/messages/CompilerMsgUnit.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

// Records what the parser asks of the editor tabs.
struct FakeNavigator : ISourceNavigator {
    QStringList tabs;   // captions (file names) of the open source tabs
    QString active;
    QStringList calls;
    // Matches a caption exactly, letter case included. The call is recorded before the lookup, so
    // a failed try shows up too: with no tabs open, the record starts with "tab:Blink.sysinit" and
    // goes on with the call that opens the file.
    bool activateSourceTabByCaption(const QString &caption) override
    {
        calls << "tab:" + caption;
        if (!tabs.contains(caption))
            return false;
        active = caption;
        return true;
    }
    // Unlike the lookup by caption, this one ignores letter case and records after a match, with
    // the tab's own spelling: asking for "LEDS.tps" records "file:leds.tps". A miss leaves no
    // trace in the record, so tests see it as the absence of a call.
    bool activateSourceTabByFileName(const QString &fileName) override
    {
        for (const QString &t : tabs)
            if (t.compare(fileName, Qt::CaseInsensitive) == 0) {
                active = t;
                calls << "file:" + t;
                return true;
            }
        return false;
    }
    QString activeDocumentFileName() const override { return active; }
    // The two open calls are recorded and nothing more: they add no tab and leave the active
    // document as it was. A test can therefore tell which way a file was reached only from the
    // prefix, "open:" or "startup:".
    void openSource(const QString &path) override { calls << "open:" + path; }
    void openStartupUnit(const QString &path) override { calls << "startup:" + path; }
    void showErrorLine(int line) override { calls << "line:" + QString::number(line); }
};

// Owns the list and the navigator that the parser sees. A test that uses the parser's global
// pointers derives from it and sets nav.tabs and nav.active before it parses.
struct MessagesFixture : ::testing::Test {
    TCompilerMessages messages;
    FakeNavigator nav;
    void SetUp() override
    {
        setCompilerMessages(&messages);
        setSourceNavigator(&nav);
    }
    // The pointers outlive the fixture while the objects behind them do not, so both are reset
    // here; otherwise a later test would write into a destroyed list.
    void TearDown() override
    {
        setCompilerMessages(nullptr);
        setSourceNavigator(nullptr);
    }
    // Flattens each row to "LineCol|UnitName|Text|Kind", so that a whole list compares with one
    // string list and a failure prints readably. A row without location starts with "||". The kind
    // is a number and is filled in by a second arg call, which replaces the lowest place marker
    // still left, here %4.
    QStringList rows() const
    {
        QStringList out;
        for (const TMessageRow &r : messages.rows())
            out << QStringLiteral("%1|%2|%3|%4").arg(r.LineCol, r.UnitName, r.Text).arg(r.Kind);
        return out;
    }
};

} // namespace

// Needs no fixture, because the function hands back its results through the two reference
// arguments and gets the project's file name as an argument.
TEST(CompilerOutput, LocationParsing)
{
    struct Case { const char *line; const char *lineCol; const char *unit; };
    // The forms of a location. With a column the result is "12 / 5", without one just "12". A path
    // that starts with a drive letter yields "C" as the unit and no position. The assembler's
    // "broken.s:14:" has its line between colons. SysInit.tps is shown under the project's own
    // name, so with Blink.kvproj it becomes "Blink.sysinit".
    const Case cases[] = {
        {"blink.tps(12,5) Error: x", "12 / 5", "blink.tps"},
        {"blink.tps(12) Fatal: x", "12", "blink.tps"},
        {"C:\\work\\a.tps(3,1) Error: x", "", "C"},
        {"broken.s:14: Error: bad", "14", "broken.s"},
        {"SysInit.tps(40,3) Error: x", "40 / 3", "Blink.sysinit"},
    };
    for (const Case &c : cases) {
        // Fresh strings for each case, so that a result from the case before cannot pass for this
        // one's.
        QString lineCol, unit;
        ParseMessageLocation(QString::fromLatin1(c.line), lineCol, unit, QStringLiteral("Blink.kvproj"));
        EXPECT_EQ(lineCol, QString::fromLatin1(c.lineCol)) << c.line;
        EXPECT_EQ(unit, QString::fromLatin1(c.unit)) << c.line;
    }
}

// Two located errors give two rows and a count of 2. The located "Fatal: There were 2 errors" line
// is neither counted nor shown; the parser's own summary row stands in its place, followed by the
// row for the abort. The lines about the target and the compiled file leave no row.
TEST_F(MessagesFixture, ErrorsCountAndLeadTheEditorToTheFirstOne)
{
    nav.tabs << "a.tps";
    const QStringList output = {
        "Target OS: Embedded",
        "Compiling a.tps",
        "a.tps(3,7) Error: Identifier not found \"Countr\"",
        "a.tps(9,2) Error: Incompatible types: got \"Char\" expected \"LongWord\"",
        "a.tps(13) Fatal: There were 2 errors compiling module, stopping",
        "Fatal: Compilation aborted",
    };
    // The braces hold the project file and the search paths, here none. The project's folder need
    // not exist, since the tab "a.tps" is already open and the editor gets there without looking
    // for a file.
    const TCompilerOutputResult r = ParseCompilerOutput(output, {"/p/a.kvproj", {}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCount, 2);
    EXPECT_EQ(rows(), QStringList({
                          "3 / 7|a.tps|Error: Identifier not found \"Countr\"|0",
                          "9 / 2|a.tps|Error: Incompatible types: got \"Char\" expected \"LongWord\"|0",
                          "||There are 2 error(s) !|0",
                          "||Compilation aborted.|20",
                      }));
    // Only the first located error moves the editor.
    EXPECT_EQ(nav.calls, QStringList({"tab:a.tps", "line:3"}));
    // This is an index into the messages list, counted from 0: the row "3 / 7" was the first one
    // added.
    EXPECT_EQ(r.firstErrorRow, 0);
}

// Shows how notes, hints and warnings are filtered and rewritten. Their location is dropped, so
// that the rows begin with "||" although the input names a line, and no editor call follows.
TEST_F(MessagesFixture, NotesWarningsAndSummaries)
{
    const QStringList output = {
        "a.tps(4,1) Note: User defined: check clock",
        "a.tps(5,1) Warning: User defined: Note the pins",
        "a.tps(6,1) Hint: User defined: try this",
        "a.tps(7,1) Warning: User defined: slow",
        "a.tps(8,1) Warning: Symbol \"X\" is deprecated",
        "a.tps(9,1) Warning: Local variable \"y\" not used",
        "120 lines compiled, 0.1 sec",
        "2 warning(s) issued",
    };
    const TCompilerOutputResult r = ParseCompilerOutput(output, {"/p/a.kvproj", {}});
    EXPECT_TRUE(r.ok);
    // Eight lines go in and six rows come out: the unused local variable and the count of issued
    // warnings are left out. "User defined:" is cut from the text. A user's warning whose text
    // begins with "Note" turns into a note of kind 1, while "slow" stays a warning of kind 2. The
    // line total passes through unchanged with kind 0.
    EXPECT_EQ(rows(), QStringList({
                          "||Note: check clock|1",
                          "||Note: Note the pins|1",
                          "||Hint: try this|1",
                          "||Warning: slow|2",
                          "||Warning: Symbol \"X\" is deprecated|2",
                          "||120 lines compiled, 0.1 sec|0",
                      }));
    EXPECT_TRUE(nav.calls.isEmpty());
}

// An error without a location gets a row of its own too, not only its
// count.
TEST_F(MessagesFixture, ErrorsWithoutLocationGetTheirRowAndSingleOrEmptyOutput)
{
    // Each case holds the compiler's lines, the linker's lines and the rows expected from both.
    // "Fatal:" before a real error is shown as "Error:". In the second case the linker's line gets
    // a row, without the linker's path, but is not counted: two rows precede a summary of 1 error.
    const struct {
        QStringList output;
        QStringList linker;
        QStringList rows;
    } cases[] = {
        {{"Fatal: Can't find unit foo used by Blinky", "Fatal: Compilation aborted"},
         {},
         {"||Error: Can't find unit foo used by Blinky|0", "||There are 1 error(s) !|0", "||Compilation aborted.|20"}},
        {{"Linking /tmp/p/Blinky", "Error: Error while linking", "Fatal: Compilation aborted"},
         {"/usr/bin/arm-none-eabi-ld: cannot find -lmissing"},
         {"||Error: Error while linking|0", "||cannot find -lmissing|0", "||There are 1 error(s) !|0",
          "||Compilation aborted.|20"}},
        // An assembler's error: what stands before the error's word stays.
        {{"Blinky.s:12: Error: bad instruction `foo'", "Fatal: Compilation aborted"},
         {},
         {"||Error: Blinky.s:12: bad instruction `foo'|0", "||There are 1 error(s) !|0",
          "||Compilation aborted.|20"}},
    };
    for (const auto &c : cases) {
        // The cases share the fixture's list, so the rows of the case before have to go first.
        messages.Clear();
        // The empty braces stand for a project without file or search paths. The output text names
        // the case when it fails.
        EXPECT_FALSE(ParseCompilerOutput(c.output, {}, c.linker).ok) << c.output.first().toStdString();
        EXPECT_EQ(rows(), c.rows) << c.output.first().toStdString();
    }

    messages.Clear();
    // No output at all counts as success and adds not even a summary row.
    EXPECT_TRUE(ParseCompilerOutput({}, {}).ok);
    EXPECT_EQ(messages.count(), 0);
    // A single line is examined.
    EXPECT_FALSE(ParseCompilerOutput({"b.tps(1,1) Error: x"}, {}).ok);
}

// Follows the search for a source that is not open in a tab: first the tab by its caption, then
// the project's folder, then the search paths in turn, and last the jump to the line.
TEST_F(MessagesFixture, FirstErrorOpensTheFileFromTheProjectOrTheSearchPaths)
{
    // The files have to exist on disk to be found, but the test does not depend on what they
    // contain.
    QTemporaryDir dir;
    test::writeFile(dir.filePath("proj/Blink.sysinit"), "x");
    test::writeFile(dir.filePath("libs/gpio.tps"), "x");
    const QString project = dir.filePath("proj/Blink.kvproj");
    // No tab is open, so the try by caption fails. The name SysInit.tps has by then become
    // Blink.sysinit, which lies beside the project file and is opened through the call meant for
    // the start-up unit.
    ParseCompilerOutput({"SysInit.tps(40,3) Error: x", "end"}, {project, {}});
    EXPECT_EQ(nav.calls, QStringList({"tab:Blink.sysinit", "startup:" + dir.filePath("proj/Blink.sysinit"), "line:40"}));

    nav.calls.clear();
    // The project's folder holds no gpio.tps and the folder "none" does not exist, so the search
    // passes on to "libs". The list still holds the rows of the first parse; what counts as the
    // first error is decided anew for each parse.
    ParseCompilerOutput({"gpio.tps(2,3) Error: x", "end"}, {project, {dir.filePath("none"), dir.filePath("libs")}});
    EXPECT_EQ(nav.calls, QStringList({"tab:gpio.tps", "open:" + dir.filePath("libs/gpio.tps"), "line:2"}));
}

TEST_F(MessagesFixture, DoubleClickLeadsOnlyToOpenFiles)
{
    nav.tabs << "Blink.tps" << "leds.tps";
    nav.active = "Blink.tps";
    GotoMessageRow({"12 / 5", "blink.TPS", "Error: x", 0});
    GotoMessageRow({"7", "LEDS.tps", "Error: y", 0});
    GotoMessageRow({"7", "other.tps", "Error: z", 0});
    GotoMessageRow({"", "leds.tps", "There are 1 error(s) !", 0});
    EXPECT_EQ(nav.calls, QStringList({"line:12", "file:leds.tps", "line:7"}));
}

TEST(CompilerOutput, AddMessageWithoutMessagesListDoesNothing)
{
    // Set explicitly, so that the test does not rely on what ran before it.
    setCompilerMessages(nullptr);
    EXPECT_NO_THROW(AddMessage("1", "a.tps", "x", 0));
}

namespace {

// The linker's lines under "Error while linking", without its path and
// with the folders of the files they name dropped. The compiler's row has
// no location (it names the line after the program's "end."); an undefined
// reference names what needs the symbol (ld's "in function" routine, as
// the debug information names it or demangled, else the object's unit) and
// is located where the object has line information, nowhere otherwise.
TEST_F(MessagesFixture, LinkerLinesFollowTheLinkError)
{
    // The row made from the second line shows no "21", and the "There were 1 errors" line is
    // replaced by the summary, which also counts the linker's undefined references.
    const QStringList output{"Linking /tmp/p/Blink", "Blink.tps(21) Error: Error while linking",
                             "Blink.tps(21) Fatal: There were 1 errors compiling module, stopping",
                             "Fatal: Compilation aborted"};
    // An "in function" line sets the routine for the references after it, until the next such
    // line: both `missing_routine' and `other_routine' belong to main. The reference from table.o
    // stands on a line that names its own object, so the routine of the lines before does not
    // apply to it. The blank line gives no row.
    const QStringList linker{
        "/usr/bin/arm-none-eabi-ld: /tmp/p/Blink.o: in function `main':",
        "Blink.tps:(.text.n_main+0x10): undefined reference to `missing_routine'",
        "/tmp/p//Blink.tps:17: undefined reference to `other_routine'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/Blink.o: in function `P$BLINK_$$_CALLER':",
        "Blink.tps:(.text.n_p$blink_$$_caller+0x2): undefined reference to `missing_routine'",
        "",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/helper.o: in function `HELPER_$$_USEIT$LONGINT':",
        "helper.pas:(.text.n_helper_$$_useit$longint+0xc): undefined reference to `missing_symbol'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/helper.o: in function `HELPER$_$TPORT_$__$$_OPEN':",
        "/tmp/p/helper.pas:40: undefined reference to `port_open'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/table.o:(.data.n_table_$$_entries+0x4): undefined reference to `handler'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/SysInit.o: in function `SYSINIT_$$_START':",
        "/tmp/p//SysInit.tps:12: undefined reference to `clock_setup'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/Blink.elf section `.bss' will not fit in region `ram'",
        "C:\\Tools\\Bin\\ld.exe: region `ram' overflowed by 47456 bytes",
    };
    EXPECT_FALSE(ParseCompilerOutput(output, TParseProject{QStringLiteral("/tmp/p/Blink.kvproj"), {}}, linker).ok);
    // Mangled names are taken apart at their separators: `P$BLINK_$$_CALLER' reads BLINK.CALLER,
    // `HELPER$_$TPORT_$__$$_OPEN' reads HELPER.TPORT.OPEN, and the parameter types after the
    // routine's name, as in USEIT$LONGINT, are dropped. The summary of 8 is the link error plus
    // seven undefined references. The two lines about the full region get rows without "Error:"
    // and are not counted.
    EXPECT_EQ(rows(), (QStringList{"||Error: Error while linking|0",
                                   "||Error: undefined reference to `missing_routine' in main|0",
                                   "17|Blink.tps|Error: undefined reference to `other_routine' in main|0",
                                   "||Error: undefined reference to `missing_routine' in BLINK.CALLER|0",
                                   "||Error: undefined reference to `missing_symbol' in HELPER.USEIT|0",
                                   "40|helper.pas|Error: undefined reference to `port_open' in HELPER.TPORT.OPEN|0",
                                   "||Error: undefined reference to `handler' in unit table|0",
                                   "12|Blink.sysinit|Error: undefined reference to `clock_setup' in SYSINIT.START|0",
                                   "||Blink.elf section `.bss' will not fit in region `ram'|0",
                                   "||region `ram' overflowed by 47456 bytes|0", "||There are 8 error(s) !|0",
                                   "||Compilation aborted.|20"}));
    // Some references have a line, but parsing them does not move the editor; a double click on
    // the row does.
    EXPECT_TRUE(nav.calls.isEmpty()) << nav.calls.join(' ').toStdString();
    // A located reference leads an open editor to its line.
    nav.tabs = QStringList{"Blink.tps"};
    GotoMessageRow(messages.row(2));
    EXPECT_EQ(nav.calls, (QStringList{"file:Blink.tps", "line:17"}));
    // Without a link error the linker's lines (its warnings) add nothing.
    messages.Clear();
    // The line "1000 lines compiled" gives no row here, unlike "120 lines compiled, 0.1 sec" in
    // the test of the summaries.
    EXPECT_TRUE(ParseCompilerOutput({"Linking /tmp/p/Blink", "1000 lines compiled"}, TParseProject{},
                                    {"/usr/bin/arm-none-eabi-ld: warning: Blink.elf has a LOAD segment with RWX permissions"})
                    .ok);
    EXPECT_EQ(rows(), QStringList{});
}


// Without line information (a release build) an undefined reference is
// placed at the heading of the routine that needs the symbol, found in its
// unit's source in the project's folder or a search path ("main": the main
// block's "begin"); a reference from data, or from a routine or unit the
// project does not hold, stays without location. The summary counts every
// error row shown.
TEST_F(MessagesFixture, AnUndefinedReferenceWithoutLineInformationIsPlacedAtItsRoutine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::writeFile(dir.filePath("Blink.tps"), "program Blink;\r\n"                                      //  1
                                               "\r\n"                                                    //  2
                                               "procedure Missing; external name 'missing_routine';\r\n" //  3
                                               "\r\n"                                                    //  4
                                               "procedure Caller;\r\n"                                   //  5
                                               "begin\r\n"                                               //  6
                                               "  Missing;\r\n"                                          //  7
                                               "end;\r\n"                                                //  8
                                               "\r\n"                                                    //  9
                                               "begin\r\n"                                               // 10
                                               "  Caller;\r\n"                                           // 11
                                               "end.\r\n");                                              // 12
    // The unit lies in a subfolder, so it is found through the search path and not beside the
    // project file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("lib"));
    test::writeFile(dir.filePath("lib/helper.pas"), "unit helper;\n"                                    //  1
                                                    "interface\n"                                       //  2
                                                    "type\n"                                            //  3
                                                    "  TPort = object\n"                                //  4
                                                    "    procedure Open;\n"                             //  5
                                                    "  end;\n"                                          //  6
                                                    "procedure UseIt(X: LongInt);\n"                    //  7
                                                    "implementation\n"                                  //  8
                                                    "procedure Missing; external name 'missing_symbol';\n" // 9
                                                    "procedure TPort.Open;\n"                           // 10
                                                    "  procedure Inner;\n"                              // 11
                                                    "  begin\n"                                         // 12
                                                    "  end;\n"                                          // 13
                                                    "begin\n"                                           // 14
                                                    "  Missing;\n"                                      // 15
                                                    "end;\n"                                            // 16
                                                    "procedure UseIt(X: LongInt);\n"                    // 17
                                                    "begin\n"                                           // 18
                                                    "  Missing;\n"                                      // 19
                                                    "end;\n"                                            // 20
                                                    "end.\n");                                          // 21
    const QStringList output{"Linking /tmp/p/Blink", "Blink.tps(13) Error: Error while linking",
                             "Blink.tps(13) Fatal: There were 1 errors compiling module, stopping",
                             "Fatal: Compilation aborted"};
    // None of these lines carries a source line number. The folder /tmp/p is not where the test's
    // sources are, so they can be found by unit name alone. Three references cannot be placed:
    // GONE is not in helper.pas, unit other has no source here, and table.o refers from data.
    const QStringList linker{
        "/usr/bin/arm-none-eabi-ld: /tmp/p/Blink.o: in function `main':",
        "Blink.tps:(.text.n_main+0x10): undefined reference to `missing_routine'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/Blink.o: in function `P$BLINK_$$_CALLER':",
        "Blink.tps:(.text.n_p$blink_$$_caller+0x2): undefined reference to `missing_routine'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/helper.o: in function `HELPER$_$TPORT_$__$$_OPEN':",
        "helper.pas:(.text.n_helper$_$tport_$__$$_open+0x4): undefined reference to `missing_symbol'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/helper.o: in function `HELPER_$$_USEIT$LONGINT':",
        "helper.pas:(.text.n_helper_$$_useit$longint+0xc): undefined reference to `missing_symbol'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/helper.o: in function `HELPER_$$_GONE':",
        "helper.pas:(.text.n_helper_$$_gone+0xc): undefined reference to `missing_symbol'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/other.o: in function `OTHER_$$_RUN':",
        "other.pas:(.text.n_other_$$_run+0xc): undefined reference to `missing_symbol'",
        "/usr/bin/arm-none-eabi-ld: /tmp/p/table.o:(.data.n_table_$$_entries+0x4): undefined reference to `handler'",
    };
    const TParseProject project{dir.filePath("Blink.kvproj"), {dir.filePath("lib")}};
    EXPECT_FALSE(ParseCompilerOutput(output, project, linker).ok);
    // The compiler reports a single error, yet the summary says 8: the link error and the seven
    // undefined references, whether they could be located or not.
    EXPECT_EQ(rows(), (QStringList{"||Error: Error while linking|0",
                                   "10|Blink.tps|Error: undefined reference to `missing_routine' in main|0",
                                   "5|Blink.tps|Error: undefined reference to `missing_routine' in BLINK.CALLER|0",
                                   "10|helper.pas|Error: undefined reference to `missing_symbol' in HELPER.TPORT.OPEN|0",
                                   "17|helper.pas|Error: undefined reference to `missing_symbol' in HELPER.USEIT|0",
                                   "||Error: undefined reference to `missing_symbol' in HELPER.GONE|0",
                                   "||Error: undefined reference to `missing_symbol' in OTHER.RUN|0",
                                   "||Error: undefined reference to `handler' in unit table|0",
                                   "||There are 8 error(s) !|0", "||Compilation aborted.|20"}));
}

} // namespace

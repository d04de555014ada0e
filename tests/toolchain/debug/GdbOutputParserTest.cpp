// gdb's output into records: transcripts recorded from gdb 13 on cm3sim
// (tests/data/gdb/*.out, made by GdbRecordingTest), fed whole and cut at
// every byte, and hand-made lines for what a session seldom shows.
#include "tests/support/TestSupport.h"
#include "toolchain/debug/GdbOutputParser.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::toolchain::TGdbOutputParser;
using velmora::toolchain::TGdbRecord;

namespace {

// One record as a short text holding the fields its kind fills.
QString describe(const TGdbRecord &r)
{
    // Address and integer are written only when their flag is set, each with its own leading
    // blank. An absent field therefore leaves no trace, while a real zero still shows: integer 0
    // gives " #0", no integer gives "". Addresses are in hex, integers in decimal.
    const QString address = r.hasAddress ? QStringLiteral(" @0x%1").arg(r.address, 0, 16) : QString();
    const QString integer = r.hasInteger ? QStringLiteral(" #%1").arg(r.integer) : QString();
    switch (r.kind) {
    case TGdbRecord::Prompt:
        return QStringLiteral("prompt");
    // The bars keep the fields apart even where the path holds colons or blanks, as in "stop C:/a
    // b/c:d/e.pas|7|0|middle @0x10".
    case TGdbRecord::StopLocation:
        return QStringLiteral("stop %1|%2|%3|%4%5")
            .arg(r.file)
            .arg(r.line)
            .arg(r.offset)
            .arg(r.atBeginning ? QStringLiteral("beg") : QStringLiteral("middle"), address);
    // Line and location count are written even when gdb named none, so the expected texts pin the
    // defaults too: a bare "Breakpoint 3 at 0x1c0" must give line=-1 and locations=1.
    case TGdbRecord::BreakpointSet:
        return QStringLiteral("set %1%2 fn=%3 file=%4 line=%5 locations=%6%7")
            .arg(r.number)
            .arg(address, r.function, r.file)
            .arg(r.line)
            .arg(r.locations)
            .arg(r.pending ? QStringLiteral(" pending") : QString());
    // A location of -1 stands for a hit that names only the breakpoint: "Breakpoint 1.2, ..."
    // shows as "hit 1.2", "Breakpoint 2, ..." as "hit 2.-1".
    case TGdbRecord::BreakpointHit:
        return QStringLiteral("hit %1.%2%3 fn=%4 %5:%6")
            .arg(r.number)
            .arg(r.location)
            .arg(address, r.function, r.file)
            .arg(r.line);
    case TGdbRecord::BreakpointFailed:
        return QStringLiteral("failed");
    case TGdbRecord::NoSourceFile:
        return QStringLiteral("nosource ") + r.file;
    // Rows show the value's text and, after "#", the number read from it, so a test notices when
    // either one is wrong: sp gives 0x10007f90 and #268468112.
    case TGdbRecord::RegisterRow:
        return QStringLiteral("reg %1=%2%3").arg(r.name, r.value, integer);
    case TGdbRecord::DisplayRow:
        // The first arg() fills %1 alone. The call with three strings then fills the rest in one
        // pass, so a percent sign in a name or value is not taken for a place marker.
        return QStringLiteral("display %1 %2 = %3%4").arg(r.number).arg(r.name, r.value, integer);
    case TGdbRecord::MemoryRow:
        return QStringLiteral("memory%1 <%2> %3").arg(address, r.name, r.value);
    case TGdbRecord::ValueRow:
        return QStringLiteral("value %1 = %2%3").arg(r.number).arg(r.value, integer);
    case TGdbRecord::Frame:
        return QStringLiteral("frame %1%2 fn=%3 %4:%5").arg(r.number).arg(address, r.function, r.file).arg(r.line);
    // The decimal text is added only when it is not empty, so locals printed without a DEC field
    // keep the short form, "local TWICE @0x10007f94 #2".
    case TGdbRecord::LocalVariable:
        return QStringLiteral("local %1%2%3").arg(r.name, address, integer)
               + (r.decimal.isEmpty() ? QString() : QStringLiteral(" dec=") + r.decimal);
    // The text is appended after arg() has run, so a percent sign in it, as in the recorded log
    // message, is never read as a place marker.
    case TGdbRecord::PrintedText:
        return QStringLiteral("printed %1 ").arg(r.number) + r.text;
    case TGdbRecord::PlainText:
        return QStringLiteral("text ") + r.text;
    }
    // A kind without a case above ends here, and "?" matches none of the expected texts, so the
    // comparison fails visibly.
    return QStringLiteral("?");
}

QStringList describeAll(const QList<TGdbRecord> &records)
{
    QStringList out;
    for (const TGdbRecord &r : records)
        out << describe(r);
    return out;
}

QStringList parseWhole(const QByteArray &bytes)
{
    // Each call has its own parser, so no half line or setting carries over. No printed texts are
    // set, which makes a dprintf line come out as plain text. The flush has to follow the feed: it
    // hands out a last line that lacks its line end.
    TGdbOutputParser p;
    QList<TGdbRecord> records = p.feed(bytes);
    records += p.flush();
    return describeAll(records);
}

QByteArray fixture(const char *name)
{
    // The name comes without folder and extension: "stop-main" reads gdb/stop-main.out below the
    // test data path.
    return test::readFile(test::dataPath(QStringLiteral("gdb/%1.out").arg(QLatin1String(name))));
}

// The folders hold colons, the character that also separates the fields of a stop annotation.
// Every expected stop built from this path thus checks that the path came out whole and that line
// and offset were not taken from inside it.
const QString Source = QStringLiteral("/tmp/gdb:rec/with:colon/stops.pas");

} // namespace

// Breakpoint and display numbers run on through the fixtures: breakpoint 1 is set in "startup", 2
// and 3 in "breaks", and "stop-main" and "stop" then hit 1.2 and 2. Recording one of them again
// with other commands can shift the numbers expected from the rest.
TEST(GdbOutputParser, RecordsOfRecordedSessions)
{
    // Both displays follow every stop in the fixtures below while the counter is still zero. One
    // prints decimal and the other hex, yet both must give the integer 0.
    const QString display1 = QStringLiteral("display 1 *0x10000054 = 0 #0");
    const QString display2 = QStringLiteral("display 2 COUNTER = 0x0 #0");
    const struct {
        const char *fixture;
        QStringList records; // without the plain "warning: ..." lines
    } cases[] = {
        {"breaks",
         {"nosource nosuch.pas", "failed", "prompt", "text Function \"NOSUCH\" not defined.", "failed", "prompt",
          "text No line 500 in file \"stops.pas\".", "failed", "prompt",
          "set 2 @0xe8 fn= file=stops.pas line=15 locations=1", "prompt",
          "set 3 @0x148 fn= file=stops.pas line=27 locations=1", "prompt"}},
        {"display", {display1, "prompt", display2, "prompt"}},
        {"stop-main",
         {"text Continuing.", "hit 1.2 fn=main stops.pas:25", "stop " + Source + "|25|399|beg @0x138", display1,
          display2, "prompt"}},
        {"step",
         {"stop " + Source + "|26|415|beg @0x140", display1, display2, "prompt",
          "text P$STOPS_$$_BUMP$LONGINT () at stops.pas:13", "stop " + Source + "|13|261|beg @0xcc", display1,
          display2, "prompt"}},
        {"stop",
         {"text Continuing.", "hit 2.-1 fn=BUMP stops.pas:15", "stop " + Source + "|15|288|beg @0xe8", display1,
          display2, "prompt"}},
        {"values",
         {"value 1 = 2 #2", "prompt", "local TWICE @0x10007f94 #2", "prompt",
          "memory @0x10000054 <U_$P$STOPS_$$_COUNTER> 0x00000000\t0x00000000\t0x00000000\t0x00000000", "prompt",
          "frame 0 @0xea fn=BUMP stops.pas:15", "prompt", "frame 0 @0xea fn=BUMP stops.pas:15", "prompt",
          "text Num     Type           Disp Enb Address    What", "text 1       breakpoint     keep y   <MULTIPLE> ",
          "text \tbreakpoint already hit 2 times", "text 1.1                         y   0x00000128 stops.pas:24",
          "text 1.2                         y   0x00000138 in main at stops.pas:25",
          "text 2       breakpoint     keep y   0x000000e8 in BUMP at stops.pas:15",
          "text \tbreakpoint already hit 1 time",
          "text 3       breakpoint     del  y   0x00000148 in main at stops.pas:27", "prompt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        // Whole lists are compared, so a missing, additional or misplaced record fails as well as
        // a wrong field. EXPECT lets the remaining fixtures run after a failure.
        EXPECT_EQ(parseWhole(fixture(c.fixture)), c.records);
    }

    // The start-up: gdb's first prompt, the warnings of a program without
    // symbols at address 0, a function breakpoint with two locations.
    QStringList startup = parseWhole(fixture("startup"));
    // The warnings go first because the checks below count positions from both ends of the list.
    startup.removeIf([](const QString &s) { return s.startsWith(QLatin1String("text warning: ")); });
    // Only the first four and the last seven records are checked; what gdb prints between them is
    // left open.
    EXPECT_EQ(startup.mid(0, 4), (QStringList{"prompt", "prompt",
                                              "text Reading symbols from /tmp/gdb:rec/with:colon/stops.elf...",
                                              "prompt"}));
    EXPECT_EQ(startup.mid(startup.size() - 7),
              (QStringList{"prompt", "set 1 @0x128 fn=main file= line=-1 locations=2", "prompt",
                           "text Continuing.", "hit 1.1 fn=main stops.pas:24",
                           "stop " + Source + "|24|393|beg @0x128", "prompt"}));

    QStringList rows;
    for (const QString &s : parseWhole(fixture("registers")))
        if (s.startsWith(QLatin1String("reg ")))
            rows << s;
    // ASSERT, since the checks below index up to rows[16] and must not run on a shorter list.
    ASSERT_EQ(rows.size(), 17);
    EXPECT_EQ(rows[0], QStringLiteral("reg r0=0x2 #2"));
    EXPECT_EQ(rows[13], QStringLiteral("reg sp=0x10007f90 #268468112"));
    EXPECT_EQ(rows[15], QStringLiteral("reg pc=0xe8 #232"));
    // M-profile gdb calls the status register xpsr.
    EXPECT_EQ(rows[16], QStringLiteral("reg cpsr=0x61000000 #1627389952"));
}

// A line gdb writes across two reads waits for its end; a prompt, which no
// line end follows, is given at once. Every fixture cut at every byte, and
// fed a byte at a time, gives the records of the whole.
TEST(GdbOutputParser, CutChunksGiveTheRecordsOfTheWhole)
{
    // Only the "dprintf" fixture holds this line. Setting the text for all fixtures also checks
    // that a log message cut in two is still matched as a whole line.
    const QHash<QString, int> printed = {{QStringLiteral("say \"hi\" \\ % done"), 4}};
    for (const char *name :
         {"startup", "breaks", "display", "stop-main", "step", "stop", "registers", "values", "dprintf"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = fixture(name);
        // The reference parser needs the same printed texts as the cut runs; without them it would
        // give "text ..." where they give "printed 4 ...".
        TGdbOutputParser knowing;
        knowing.setPrintedTexts(printed);
        const QStringList whole = describeAll(knowing.feed(bytes) + knowing.flush());
        // The cut runs from 1 to size - 1, so neither part is ever empty, and each cut starts with
        // a fresh parser.
        for (int cut = 1; cut < bytes.size(); ++cut) {
            TGdbOutputParser p;
            p.setPrintedTexts(printed);
            QList<TGdbRecord> records = p.feed(bytes.left(cut));
            records += p.feed(bytes.mid(cut));
            // No flush is called here, so an empty rest proves that the fixture's last bytes were
            // given out by feed itself. ASSERT stops at the first bad cut instead of reporting
            // thousands of them.
            ASSERT_TRUE(p.pending().isEmpty());
            ASSERT_EQ(describeAll(records), whole) << "cut at " << cut;
        }
        // With one byte per chunk, every line and every prompt has to be put together over many
        // calls.
        TGdbOutputParser p;
        p.setPrintedTexts(printed);
        QList<TGdbRecord> records;
        for (char c : bytes)
            records += p.feed(QByteArray(1, c));
        EXPECT_EQ(describeAll(records), whole);
    }

    // One parser goes through all the steps below, so each step depends on the bytes the previous
    // one left behind.
    TGdbOutputParser p;
    EXPECT_EQ(describeAll(p.feed("Breakpoint 2 at 0xe8: file stops.pas, li")), QStringList{});
    EXPECT_EQ(describeAll(p.feed("ne 15.\n(gdb) (gd")),
              (QStringList{"set 2 @0xe8 fn= file=stops.pas line=15 locations=1", "prompt"}));
    EXPECT_EQ(p.pending(), QByteArray("(gd"));
    EXPECT_EQ(describeAll(p.feed("b) ")), QStringList{"prompt"});
    EXPECT_TRUE(p.pending().isEmpty());
    // Text without a line end gives nothing, however complete it looks, until flush declares the
    // input over.
    EXPECT_EQ(describeAll(p.feed("Continuing.")), QStringList{});
    EXPECT_EQ(describeAll(p.flush()), QStringList{"text Continuing."});
}

// A log message's line is plain text to gdb: a parser that knows the
// session's dprintf texts tells it apart, whatever else it looks like, and
// one that does not leaves it plain.
TEST(GdbOutputParser, LinesPrintedByADprintf)
{
    const QByteArray recordedRun = fixture("dprintf");
    const QString text = QStringLiteral("say \"hi\" \\ % done");
    // The position of the printed line, index 5, is used again below.
    const QStringList known = {"set 4 @0xf6 fn= file=stops.pas line=16 locations=1", "prompt",
                               "text Will ignore next crossing of breakpoint 2.", "prompt", "text Continuing.",
                               "printed 4 " + text, "hit 3.-1 fn=main stops.pas:27",
                               "stop " + Source + "|27|426|beg @0x148", "display 1 *0x10000054 = 2 #2",
                               "display 2 COUNTER = 0x2 #2", "prompt"};
    TGdbOutputParser p;
    // The second text consists of blanks only and must not claim a line: no record numbered 9 is
    // expected.
    p.setPrintedTexts({{text, 4}, {QStringLiteral("   "), 9}});
    EXPECT_EQ(describeAll(p.feed(recordedRun)), known);
    QStringList plain = known;
    // Without the texts exactly one record changes: "printed 4 ..." becomes "text ..." with the
    // same wording.
    plain[5] = "text " + text;
    EXPECT_EQ(parseWhole(recordedRun), plain);

    // Texts that gdb's other lines would claim, blanks around a text, and a
    // line that only holds a text are told apart as they should be.
    p.setPrintedTexts({{QStringLiteral("1: x = 2"), 5}, {QStringLiteral("Breakpoint 7, here"), 6},
                       {QStringLiteral(" spaced "), 7}});
    // An exact match wins over the display and breakpoint forms. Blanks around a text are ignored
    // in matching, so "  spaced\t" matches " spaced " but keeps its own blanks in the record. "1:
    // x = 3" matches no text and stays a display row, and "spaced out" merely contains one, so it
    // stays plain.
    EXPECT_EQ(describeAll(p.feed("1: x = 2\n  spaced\t\nBreakpoint 7, here\n1: x = 3\nspaced out\n(gdb) ")),
              (QStringList{"printed 5 1: x = 2", "printed 7   spaced\t", "printed 6 Breakpoint 7, here",
                           "display 1 x = 3 #3", "text spaced out", "prompt"}));
    // An empty map takes the earlier texts away: the line that was printed 5 above is a display
    // row again.
    p.setPrintedTexts({});
    EXPECT_EQ(describeAll(p.feed("1: x = 2\n")), QStringList{"display 1 x = 2 #2"});
}

// parseLine needs no parser object and takes a line without its line feed, so the cases cannot
// influence one another. A line that nearly fits a form must come back unchanged as text, not as a
// half-filled record. Numbers are unsigned 64-bit: -1 wraps to 18446744073709551615, and "$2 =
// 18446744073709551616", one too large, keeps its text but has no integer.
TEST(GdbOutputParser, HandMadeLines)
{
    const struct {
        // The annotation bytes are written in octal because such an escape ends after three
        // digits. A hex escape would also swallow a following hex digit, such as the C of "C:/a
        // b".
        QByteArray line;
        // The records in the order they stand in the line; the empty line must give none.
        QStringList records;
    } cases[] = {
        // Stacked prompts, an annotation right after them, CR LF.
        {"(gdb) (gdb) (gdb) \032\032/w/p/blink.pas:29:963:beg:0xfc\r",
         {"prompt", "prompt", "prompt", "stop /w/p/blink.pas|29|963|beg @0xfc"}},
        {"(gdb) Breakpoint 4 at 0xd8: file blink.pas, line 6.",
         {"prompt", "set 4 @0xd8 fn= file=blink.pas line=6 locations=1"}},
        // Text before the two bytes; a path full of colons and blanks.
        {"warning: x\032\032C:/a b/c:d/e.pas:7:0:middle:0x10",
         {"text warning: x", "stop C:/a b/c:d/e.pas|7|0|middle @0x10"}},
        // Damaged annotations stay text.
        {"\032\032/w/p.pas:29:963:beg", {"text \032\032/w/p.pas:29:963:beg"}},
        {"\032\032/w/p.pas:x29:963:beg:0xfc", {"text \032\032/w/p.pas:x29:963:beg:0xfc"}},
        {"\032\032:29:963:beg:0xfc", {"text \032\032:29:963:beg:0xfc"}},
        {"\032\032/w/p.pas:29:963:beg:0xzz", {"text \032\032/w/p.pas:29:963:beg:0xzz"}},
        {"\032\032/w/p.pas:99999999999:963:beg:0xfc", {"text \032\032/w/p.pas:99999999999:963:beg:0xfc"}},
        {"\032\032", {"text \032\032"}},
        // Breakpoint answers.
        {"Breakpoint 3 at 0x1c0", {"set 3 @0x1c0 fn= file= line=-1 locations=1"}},
        {"Breakpoint 5 at 0x140: stops.pas:26. (2 locations)",
         {"set 5 @0x140 fn= file=stops.pas line=26 locations=2"}},
        {"Breakpoint 6 (nosuch.pas:3) pending.", {"set 6 fn=nosuch.pas:3 file= line=-1 locations=1 pending"}},
        {"Hardware assisted breakpoint 7 at 0x10: file a.pas, line 3.",
         {"set 7 @0x10 fn= file=a.pas line=3 locations=1"}},
        {"Dprintf 8 at 0xd8: file blink.pas, line 6.", {"set 8 @0xd8 fn= file=blink.pas line=6 locations=1"}},
        {"Breakpoint 1, 0x000001c0 in fpc_initializeunits ()", {"hit 1.-1 @0x1c0 fn=fpc_initializeunits :-1"}},
        {"Temporary breakpoint 3, main () at stops.pas:27", {"hit 3.-1 fn=main stops.pas:27"}},
        {"Breakpoint at 0x10", {"text Breakpoint at 0x10"}},
        {"Breakpoint 2 at zz: file a.pas, line 3.", {"text Breakpoint 2 at zz: file a.pas, line 3."}},
        {"Breakpoint 2 at 0x10: main. (x locations)", {"text Breakpoint 2 at 0x10: main. (x locations)"}},
        {"Breakpoint 1., main () at a.pas:1", {"text Breakpoint 1., main () at a.pas:1"}},
        {"Breakpoint 2, BUMP (STEP=1", {"text Breakpoint 2, BUMP (STEP=1"}},
        {"Make breakpoint pending on future shared library load? (y or [n]) [answered Y; input not from terminal]",
         {"text Make breakpoint pending on future shared library load? (y or [n]) [answered Y; input not from "
          "terminal]"}},
        {"No source file named .", {"nosource "}},
        // Rows with something missing or out of range.
        {"r0             0x0", {"text r0             0x0"}},
        {"r0             0x1ffffffffffffffff  1", {"text r0             0x1ffffffffffffffff  1"}},
        {"fpscr          0x0                 0", {"reg fpscr=0x0 #0"}},
        {"3: /x", {"text 3: /x"}},
        {"3: *0x10000054 = -1", {"display 3 *0x10000054 = -1 #18446744073709551615"}},
        {"4: LIST = {1, 2}", {"display 4 LIST = {1, 2}"}},
        {"$2 = 18446744073709551616", {"value 2 = 18446744073709551616"}},
        {"$ = 1", {"text $ = 1"}},
        {"0x10 <sym:\t0x1", {"text 0x10 <sym:\t0x1"}},
        {"0x10:\t0x1", {"memory @0x10 <> 0x1"}},
        {"LOCAL_VAR:NAME=:ADDR=10:HEX=2", {"text LOCAL_VAR:NAME=:ADDR=10:HEX=2"}},
        {"LOCAL_VAR:NAME=X:ADDR=10:HEX=", {"text LOCAL_VAR:NAME=X:ADDR=10:HEX="}},
        // The value in its own type after the %x digits.
        {"LOCAL_VAR:NAME=X:ADDR=10:HEX=ffffffff:DEC=-1", {"local X @0x10 #4294967295 dec=-1"}},
        {"LOCAL_VAR:NAME=X:ADDR=10:HEX=ffffffff:DEC=4294967295", {"local X @0x10 #4294967295 dec=4294967295"}},
        {"LOCAL_VAR:NAME=X:ADDR=10:HEX=2:DEC=", {"text LOCAL_VAR:NAME=X:ADDR=10:HEX=2:DEC="}},
        {"LOCAL_VAR:NAME=X:ADDR=10:HEX=2:DEC=--2", {"text LOCAL_VAR:NAME=X:ADDR=10:HEX=2:DEC=--2"}},
        {"LOCAL_VAR:NAME=X:ADDR=10:HEX=2:SIGN=2", {"text LOCAL_VAR:NAME=X:ADDR=10:HEX=2:SIGN=2"}},
        {"#1  0x000001ca in main () at c:w/stops.pas:30", {"frame 1 @0x1ca fn=main c:w/stops.pas:30"}},
        {"#x  main ()", {"text #x  main ()"}},
        {"(gdb)", {"text (gdb)"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(describeAll(TGdbOutputParser::parseLine(c.line)), c.records);
    }
}

TEST(GdbOutputParser, BinaryAndOverlongOutput)
{
    // Every byte value, NULs and invalid UTF-8 among them: records, no crash.
    QByteArray binary;
    // Appending byte by byte keeps the NUL, at which a C string would end.
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    TGdbOutputParser p;
    // Byte 10 is a line feed, so the input splits inside each run. The last line is bytes 11 to
    // 255 of the second run, closed by the added line feed, and it must be plain text.
    const QList<TGdbRecord> records = p.feed(binary + binary + "\n");
    // last() needs a list that is not empty, hence ASSERT.
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().kind, TGdbRecord::PlainText);

    // A line without end past the limit is cut there, a chunk at a time.
    TGdbOutputParser q;
    QList<TGdbRecord> parts;
    // Forty blocks make 2621440 bytes without a line end. The four records expected below need two
    // full pieces and a shorter rest, which holds only while MaxLineLength lies between 873814 and
    // 1310719; another limit needs another number of blocks.
    const QByteArray block(64 * 1024, 'x');
    for (int i = 0; i < 40; ++i)
        parts += q.feed(block);
    // The line feed closes the rest as the third record, and the prompt after it shows that the
    // parser is back in step.
    parts += q.feed("\n(gdb) ");
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].text.size(), TGdbOutputParser::MaxLineLength);
    EXPECT_EQ(parts[1].text.size(), TGdbOutputParser::MaxLineLength);
    // The three sizes add up to all the bytes fed, so nothing is lost or doubled at the cuts.
    EXPECT_EQ(parts[2].text.size(), 40 * 64 * 1024 - 2 * TGdbOutputParser::MaxLineLength);
    EXPECT_EQ(parts[3].kind, TGdbRecord::Prompt);
}

// gdb's own output at annotation level 1 through the output parser: a small
// LPC1768 program built with the installation's compiler, debugged on cm3sim
// with the commands the debugger sends. The same run records the fixtures of
// GdbOutputParserTest: with VELMORA_GDB_RECORD=<folder> set, the program is
// built in <folder>/with:colon/ and each group's output is written to
// <folder>/<group>.out.
#include "tests/support/TestSupport.h"
#include "toolchain/debug/GdbOutputParser.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::toolchain::TGdbOutputParser;
using velmora::toolchain::TGdbRecord;

namespace {

QString treeFile(const QString &relative)
{
    return QDir(QStringLiteral(VELMORA_INSTALL_TREE)).filePath(relative);
}

QString gdbProgram()
{
    const QString own = treeFile(QStringLiteral("Bin/gdb"));
    return QFileInfo::exists(own) ? own : QStandardPaths::findExecutable(QStringLiteral("gdb-multiarch"));
}

struct Group {
    const char *name;
    QStringList commands;
};

// Runs the groups' commands in one gdb; each command's output up to gdb's
// next prompt goes to its group. The first prompt belongs to the first group.
QList<QByteArray> runGdb(const QList<Group> &groups)
{
    QList<QByteArray> outputs;
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(gdbProgram(), {QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("--annotate=1")});
    if (!gdb.waitForStarted(10000))
        return outputs;
    QByteArray all;
    int prompts = 0;
    auto waitPrompt = [&](int count) {
        QElapsedTimer clock;
        clock.start();
        while (all.count("(gdb) ") < count && clock.elapsed() < 30000 && gdb.state() == QProcess::Running) {
            gdb.waitForReadyRead(100);
            all += gdb.readAll();
        }
    };
    qsizetype taken = 0;
    waitPrompt(++prompts);
    for (const Group &g : groups) {
        for (const QString &c : g.commands) {
            gdb.write(c.toUtf8() + "\r\n");
            waitPrompt(++prompts);
        }
        // Up to the end of the last prompt seen.
        const qsizetype end = all.lastIndexOf("(gdb) ") + 6;
        outputs.append(all.mid(taken, end - taken));
        taken = end;
    }
    gdb.write("kill\r\nquit\r\n");
    if (!gdb.waitForFinished(10000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    return outputs;
}

const TGdbRecord *firstOf(const QList<TGdbRecord> &records, TGdbRecord::Kind kind, int skip = 0)
{
    for (const TGdbRecord &r : records)
        if (r.kind == kind && skip-- == 0)
            return &r;
    return nullptr;
}

int countOf(const QList<TGdbRecord> &records, TGdbRecord::Kind kind)
{
    int n = 0;
    for (const TGdbRecord &r : records)
        n += r.kind == kind;
    return n;
}

} // namespace

TEST(GdbRecording, ParsesALiveSessionOnTheSimulator)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    const QString simulator = treeFile(QStringLiteral("Bin/cm3sim"));
    ASSERT_TRUE(QFileInfo::exists(simulator));
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));

    QTemporaryDir temporary;
    const QString record = qEnvironmentVariable("VELMORA_GDB_RECORD");
    const QString work = QDir(record.isEmpty() ? temporary.path() : record).filePath(QStringLiteral("with:colon"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString source = QDir(work).filePath(QStringLiteral("stops.pas"));
    QFile::remove(source);
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/stops.pas"))));
    QProcess fpc;
    fpc.setWorkingDirectory(work);
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1768"),
                         QStringLiteral("-Fu") + units, QStringLiteral("-g"), QStringLiteral("-FE") + work, source});
    ASSERT_TRUE(fpc.waitForFinished(60000));
    ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();
    const QString elf = QDir(work).filePath(QStringLiteral("stops.elf"));

    const QList<Group> groups = {
        {"startup",
         {QStringLiteral("maint set target-async off"), QStringLiteral("file ") + elf,
          QStringLiteral("target remote | ") + simulator + QStringLiteral(" --device LPC1768"),
          QStringLiteral("load"), QStringLiteral("set language c"), QStringLiteral("break main"),
          QStringLiteral("continue")}},
        {"breaks",
         {QStringLiteral("break \"nosuch.pas\":3"), QStringLiteral("break NOSUCH"),
          QStringLiteral("break \"stops.pas\":500"), QStringLiteral("break \"stops.pas\":15"),
          QStringLiteral("tbreak \"stops.pas\":27")}},
        {"display", {QStringLiteral("display *0x10000054"), QStringLiteral("display/x COUNTER")}},
        {"stop-main", {QStringLiteral("continue")}},
        {"step", {QStringLiteral("next"), QStringLiteral("step")}},
        {"stop", {QStringLiteral("continue")}},
        {"registers", {QStringLiteral("info registers"), QStringLiteral("stepi")}},
        {"values",
         {QStringLiteral("print TWICE"),
          QStringLiteral("printf \"LOCAL_VAR:NAME=TWICE:ADDR=%x:HEX=%x\\n\",&TWICE,TWICE"),
          QStringLiteral("x/4x &COUNTER"), QStringLiteral("bt"), QStringLiteral("bt 1"),
          QStringLiteral("info breakpoints")}},
        // A log message: its line is printed while the program runs on to
        // the temporary break of main's line 27.
        {"dprintf",
         {QStringLiteral("dprintf \"stops.pas\":16,\"say \\\"hi\\\" \\\\ %% done\\n\""),
          QStringLiteral("ignore 2 1"), QStringLiteral("continue")}},
        // Conditions: gdb parses one in the language set at "cond". In C
        // the compiler's upper-case names are not found ("Counter") and "="
        // assigns; in Pascal "=" compares and names are found in any case.
        // A refused condition leaves the one gdb had ("info breakpoints"
        // shows it as "stop only if EXPR"); the reason is on standard error.
        {"cond-c", {QStringLiteral("set language c"), QStringLiteral("cond 2 Counter = 3")}},
        {"cond-pascal",
         {QStringLiteral("set language pascal"), QStringLiteral("cond 2 Counter = 3"),
          QStringLiteral("info breakpoints 2")}},
        {"cond-refused",
         {QStringLiteral("cond 2 Counter = = 3"), QStringLiteral("info breakpoints 2"),
          QStringLiteral("set language c")}},
    };
    const QList<QByteArray> out = runGdb(groups);
    ASSERT_EQ(out.size(), groups.size());
    if (!record.isEmpty())
        for (int i = 0; i < groups.size(); ++i)
            test::writeFile(QDir(record).filePath(QLatin1String(groups[i].name) + QStringLiteral(".out")), out[i]);

    QList<QList<TGdbRecord>> parsed;
    for (const QByteArray &bytes : out) {
        TGdbOutputParser parser;
        parsed.append(parser.feed(bytes));
        EXPECT_TRUE(parser.pending().isEmpty()) << bytes.toStdString();
    }
    // One prompt per command (and gdb's first one).
    for (int i = 0; i < groups.size(); ++i)
        EXPECT_EQ(countOf(parsed[i], TGdbRecord::Prompt), groups[i].commands.size() + (i == 0)) << groups[i].name;

    const TGdbRecord *r = firstOf(parsed[0], TGdbRecord::BreakpointSet);
    ASSERT_TRUE(r) << out[0].toStdString();
    EXPECT_EQ(r->number, 1);
    EXPECT_EQ(r->function, QStringLiteral("main"));
    EXPECT_EQ(r->locations, 2);
    r = firstOf(parsed[0], TGdbRecord::StopLocation);
    ASSERT_TRUE(r) << out[0].toStdString();
    EXPECT_EQ(r->file, source);
    EXPECT_EQ(r->line, 24);

    // Three failed breaks take no number: the next good one is 2, then 3.
    EXPECT_EQ(countOf(parsed[1], TGdbRecord::BreakpointFailed), 3) << out[1].toStdString();
    r = firstOf(parsed[1], TGdbRecord::NoSourceFile);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file, QStringLiteral("nosuch.pas"));
    r = firstOf(parsed[1], TGdbRecord::BreakpointSet);
    ASSERT_TRUE(r) << out[1].toStdString();
    EXPECT_EQ(r->number, 2);
    EXPECT_EQ(r->line, 15);
    r = firstOf(parsed[1], TGdbRecord::BreakpointSet, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->number, 3);

    r = firstOf(parsed[2], TGdbRecord::DisplayRow);
    ASSERT_TRUE(r) << out[2].toStdString();
    EXPECT_EQ(r->number, 1);
    EXPECT_EQ(r->name, QStringLiteral("*0x10000054"));

    r = firstOf(parsed[3], TGdbRecord::BreakpointHit);
    ASSERT_TRUE(r) << out[3].toStdString();
    EXPECT_EQ(r->number, 1);
    EXPECT_EQ(r->location, 2);
    r = firstOf(parsed[3], TGdbRecord::StopLocation);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->line, 25);

    r = firstOf(parsed[4], TGdbRecord::StopLocation, 1);
    ASSERT_TRUE(r) << out[4].toStdString();
    EXPECT_EQ(r->line, 13);

    r = firstOf(parsed[5], TGdbRecord::BreakpointHit);
    ASSERT_TRUE(r) << out[5].toStdString();
    EXPECT_EQ(r->number, 2);
    EXPECT_EQ(r->function, QStringLiteral("BUMP"));
    EXPECT_EQ(countOf(parsed[5], TGdbRecord::DisplayRow), 2) << out[5].toStdString();

    QStringList names;
    for (const TGdbRecord &row : parsed[6])
        if (row.kind == TGdbRecord::RegisterRow)
            names << row.name;
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 sp lr pc cpsr"));
    r = firstOf(parsed[6], TGdbRecord::StopLocation);
    ASSERT_TRUE(r) << out[6].toStdString();
    EXPECT_FALSE(r->atBeginning);

    r = firstOf(parsed[7], TGdbRecord::LocalVariable);
    ASSERT_TRUE(r) << out[7].toStdString();
    EXPECT_EQ(r->name, QStringLiteral("TWICE"));
    EXPECT_EQ(r->integer, 2u);
    EXPECT_TRUE(firstOf(parsed[7], TGdbRecord::ValueRow)) << out[7].toStdString();
    EXPECT_TRUE(firstOf(parsed[7], TGdbRecord::MemoryRow)) << out[7].toStdString();
    r = firstOf(parsed[7], TGdbRecord::Frame);
    ASSERT_TRUE(r) << out[7].toStdString();
    EXPECT_EQ(r->line, 15);

    // The dprintf is numbered; the line it printed is known by its text.
    r = firstOf(parsed[8], TGdbRecord::BreakpointSet);
    ASSERT_TRUE(r) << out[8].toStdString();
    EXPECT_EQ(r->number, 4);
    EXPECT_EQ(r->line, 16);
    TGdbOutputParser printing;
    printing.setPrintedTexts({{QStringLiteral("say \"hi\" \\ % done"), 4}});
    const QList<TGdbRecord> run = printing.feed(out[8]);
    r = firstOf(run, TGdbRecord::PrintedText);
    ASSERT_TRUE(r) << out[8].toStdString();
    EXPECT_EQ(r->number, 4);
    EXPECT_EQ(countOf(run, TGdbRecord::StopLocation), 1);

    // Conditions: C does not know the name, Pascal takes it and says
    // nothing; a syntax error is said and the condition before stays.
    const auto texts = [](const QList<TGdbRecord> &records) {
        QStringList t;
        for (const TGdbRecord &record : records)
            if (record.kind == TGdbRecord::PlainText)
                t << record.text.trimmed();
        return t;
    };
    EXPECT_TRUE(texts(parsed[9]).contains(QStringLiteral("No symbol \"Counter\" in current context.")))
        << out[9].toStdString();
    const QStringList pascal = texts(parsed[10]);
    EXPECT_TRUE(pascal.contains(QStringLiteral("stop only if Counter = 3"))) << out[10].toStdString();
    EXPECT_FALSE(pascal.join('\n').contains(QStringLiteral("symbol"))) << out[10].toStdString();
    const QStringList refused = texts(parsed[11]);
    EXPECT_TRUE(refused.contains(QStringLiteral("A syntax error in expression, near `= 3'."))) << out[11].toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("stop only if Counter = 3"))) << out[11].toStdString();
}

// The log message's dprintf on a source file whose name gdb would cut
// unquoted (at the comma: 'Function "log" not defined.'): gdb 13 sets it.
TEST(GdbRecording, ADprintfOnAFileNamedWithACommaIsSet)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("log,two.pas"));
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/stops.pas"))));
    QProcess fpc;
    fpc.setWorkingDirectory(work.path());
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1768"),
                         QStringLiteral("-Fu") + units, QStringLiteral("-g"), QStringLiteral("-FE") + work.path(), source});
    ASSERT_TRUE(fpc.waitForFinished(60000));
    ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();

    const QList<QByteArray> out = runGdb(
        {{"file", {QStringLiteral("file \"") + work.filePath(QStringLiteral("log,two.elf")) + QLatin1Char('"')}},
         {"dprintf", {QStringLiteral("dprintf ") + toolchain::DprintfArgument(QStringLiteral("log,two.pas"), 16, QStringLiteral("x"))}}});
    ASSERT_EQ(out.size(), 2);
    TGdbOutputParser parser;
    const QList<TGdbRecord> records = parser.feed(out[1]);
    const TGdbRecord *r = firstOf(records, TGdbRecord::BreakpointSet);
    ASSERT_TRUE(r) << out[1].toStdString();
    EXPECT_EQ(r->number, 1);
    EXPECT_EQ(r->line, 16);
}

// What gdb answers to a step from the start-up stop on main's "begin" (the
// first location of "break main"; the second is disabled as the debugger
// does): the line calls the units' initialisation, which has no line
// information and which gdb cannot unwind out of, so it stops at its first
// instruction with no source annotation ("info symbol $pc" names it without
// an offset); "advance *$lr" returns to main's
// first statement. With VELMORA_GDB_RECORD set, the answers go to
// step-begin.out.
TEST(GdbRecording, StepFromMainsBeginStopsAtTheEntryOfTheUnitsInitialisation)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("stops.pas"));
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/stops.pas"))));
    QProcess fpc;
    fpc.setWorkingDirectory(work.path());
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1768"),
                         QStringLiteral("-Fu") + units, QStringLiteral("-g"), QStringLiteral("-FE") + work.path(), source});
    ASSERT_TRUE(fpc.waitForFinished(60000));
    ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();

    const QList<QByteArray> out = runGdb(
        {{"startup",
          {QStringLiteral("maint set target-async off"), QStringLiteral("file ") + work.filePath(QStringLiteral("stops.elf")),
           QStringLiteral("target remote | ") + treeFile(QStringLiteral("Bin/cm3sim")) + QStringLiteral(" --device LPC1768"),
           QStringLiteral("load"), QStringLiteral("set language c"), QStringLiteral("break main"),
           QStringLiteral("disable 1.2"), QStringLiteral("continue")}},
         {"step-begin", {QStringLiteral("step"), QStringLiteral("info symbol $pc"), QStringLiteral("advance *$lr")}}});
    ASSERT_EQ(out.size(), 2);
    const QString record = qEnvironmentVariable("VELMORA_GDB_RECORD");
    if (!record.isEmpty())
        test::writeFile(QDir(record).filePath(QStringLiteral("step-begin.out")), out[1]);

    TGdbOutputParser parser;
    const TGdbRecord *r = firstOf(parser.feed(out[0]), TGdbRecord::StopLocation);
    ASSERT_TRUE(r) << out[0].toStdString();
    EXPECT_EQ(r->line, 24);
    // Up to the step's prompt: no annotation, the routine's entry.
    const qsizetype second = out[1].indexOf("(gdb) ") + 6;
    const QList<TGdbRecord> step = parser.feed(out[1].left(second));
    EXPECT_EQ(countOf(step, TGdbRecord::StopLocation), 0) << out[1].toStdString();
    EXPECT_TRUE(out[1].left(second).contains(" in fpc_initializeunits ()")) << out[1].toStdString();
    const qsizetype third = out[1].indexOf("(gdb) ", second) + 6;
    // At the routine's first instruction: no offset after its name.
    EXPECT_EQ(out[1].mid(second, third - second).trimmed(), QByteArray("fpc_initializeunits in section .text\n(gdb)"));
    const QList<TGdbRecord> back = parser.feed(out[1].mid(third));
    r = firstOf(back, TGdbRecord::StopLocation);
    ASSERT_TRUE(r) << out[1].toStdString();
    EXPECT_EQ(r->line, 25);
    EXPECT_TRUE(r->atBeginning);
}

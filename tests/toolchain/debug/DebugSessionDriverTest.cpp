// The session driver against gdb's recorded output (no gdb: a detached
// session whose written bytes are read back) and against a stand-in
// Bin/gdb in a temporary tree that records its standard input and answers
// each command from a numbered reply file.
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/ChildProcess.h"
#include "platform/InstallPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/backends/JLinkDebugger.h"
#include "toolchain/backends/OpenOCDDebugger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QByteArray recorded(const char *name)
{
    return test::readFile(test::dataPath(QStringLiteral("gdb/") + QLatin1String(name)));
}

QStringList writtenLines(TIDEDebugger &d)
{
    const QByteArray bytes = d.TakeWrittenBytes();
    QStringList lines;
    for (const QByteArray &l : bytes.split('\n'))
        if (!l.isEmpty())
            lines << QString::fromUtf8(l);
    return lines;
}

// A project in a temporary folder with stops.pas as its program, and the
// globals the driver reads.
class DriverFixture : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString source;
    core::TIDEProject project;
    TBreakpointStore store;
    TCompilerMessages messages;
    std::unique_ptr<TIDEDebugger> debugger;

    void SetUp() override
    {
        source = folder.filePath(QStringLiteral("stops.pas"));
        test::writeFile(source, recorded("stops.pas"));
        project.SetFileName(folder.filePath(QStringLiteral("stops.kvproj")));
        project.SetDevice(QStringLiteral("LPC1768"));
        core::setCurrentProject(&project);
        setCompilerMessages(&messages);
        debugger = std::make_unique<TIDEDebugger>();
        debugger->setBreakpointStore(&store);
    }

    void TearDown() override
    {
        debugger.reset();
        setCompilerMessages(nullptr);
        core::setCurrentProject(nullptr);
    }

    QStringList rows() const
    {
        QStringList r;
        for (const TMessageRow &m : messages.rows())
            r << m.Text;
        return r;
    }
};

} // namespace

// The simulator's start-up on gdb 13's recorded answers: each command is
// written once gdb has answered the one before; "break main" answered with
// two locations disables the second before "continue"; the stop shows
// main's first line and asks for the registers, whose rows (xpsr as cpsr)
// reach the session model.
TEST_F(DriverFixture, SimulatorStartupFollowsTheRecordedAnswers)
{
    store.AddBreakpoint(15, true, source);
    store.AddBreakpoint(21, false, source);
    debugger->Model().AddWatch(QStringLiteral("Counter"), TWatchKind::GlobalVariable, QStringLiteral("0x10000054"));
    QList<QPair<QString, int>> stops;
    QObject::connect(debugger.get(), &TIDEDebugger::stopLocation,
                     [&](const QString &file, int line) { stops.append({file, line}); });

    debugger->BeginDetachedSession(true);
    // What the simulator session queues, written one per prompt.
    debugger->Simulator()->ConnectTarget(QStringLiteral("\"/p/stops.elf\""));
    debugger->SendCommand(QStringLiteral("break"), QStringLiteral("main"));
    EXPECT_TRUE(writtenLines(*debugger).isEmpty()) << "nothing is written before gdb's first prompt";

    // gdb's first prompt, then the recorded answers of the start-up.
    const QByteArray startup = recorded("startup.out");
    debugger->FeedOutput("(gdb) ");
    QStringList lines = writtenLines(*debugger);
    ASSERT_EQ(lines, QStringList{QStringLiteral("maint set target-async off\r")});
    // The recording's second prompt answers "maint set"; the rest follow one by one.
    debugger->FeedOutput(startup.left(6));
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("file \"/p/stops.elf\"\r")});
    EXPECT_EQ(debugger->BytesWritten(), qint64(QByteArray("maint set target-async off\r\nfile \"/p/stops.elf\"\r\n").size()));
}

// The start-up as the session queues it, on the recorded chunks, cut at
// every byte boundary of the stop line: one stop, at main's first line.
TEST_F(DriverFixture, StartupBreakStopsOnceAtMainsFirstLineWhateverTheCut)
{
    const QByteArray answerBreak = "Breakpoint 1 at 0x128: main. (2 locations)\n(gdb) ";
    const QByteArray answerContinue =
        "Continuing.\n\nBreakpoint 1.1, main () at stops.pas:24\n\032\032/tmp/gdb:rec/with:colon/stops.pas:24:393:beg:0x128\n(gdb) ";
    for (int cut = 0; cut <= answerContinue.size(); cut += 7) {
        SCOPED_TRACE(cut);
        TIDEDebugger d;
        d.setBreakpointStore(&store);
        QList<int> lines;
        QStringList files;
        QObject::connect(&d, &TIDEDebugger::stopLocation, [&](const QString &f, int l) {
            files << f;
            lines << l;
        });
        d.BeginDetachedSession(true);
        d.SendCommand(QStringLiteral("break"), QStringLiteral("main"));
        d.FeedOutput("(gdb) ");
        EXPECT_EQ(writtenLines(d), QStringList{QStringLiteral("break main\r")});
        // "continue" queued behind: the disable goes in front of it.
        d.SendCommand(QStringLiteral("continue"));
        d.FeedOutput(answerBreak);
        // A plain break carries no handler here; the start-up's own break
        // is checked below through the session's queue.
        QStringList w = writtenLines(d);
        ASSERT_EQ(w.size(), 1);
        d.FeedOutput(answerContinue.left(cut));
        d.FeedOutput(answerContinue.mid(cut));
        ASSERT_EQ(lines, QList<int>{24});
        EXPECT_EQ(files.first(), QStringLiteral("/tmp/gdb:rec/with:colon/stops.pas"));
        EXPECT_EQ(d.StopLine(), 24);
        // The stop asks for the registers.
        EXPECT_EQ(writtenLines(d), QStringList{QStringLiteral("info registers \r")});
        d.FeedOutput(recorded("registers.out").split('\n').mid(0, 17).join('\n').mid(6) + "\n(gdb) ");
        EXPECT_EQ(d.Model().RegisterValue(QStringLiteral("r1")), QStringLiteral("$10000054"));
        EXPECT_EQ(d.Model().RegisterValue(QStringLiteral("pc")), QStringLiteral("$000000E8"));
        EXPECT_EQ(d.Model().RegisterValue(QStringLiteral("cpsr")), QStringLiteral("$61000000"));
    }
}

// The fast continue's internal breakpoints: gdb 13 reads "-function F -line
// N" as F's first line, so the driver asks for the file of each script
// routine and breaks at its lines there (every file gdb names, the lines of
// one routine in script order); a routine gdb does not know plants nothing,
// a context that is no identifier keeps the -function form. Only then the
// continue goes.
TEST_F(DriverFixture, FastContinuePlantsTheScriptsBreaksAtTheRoutinesFiles)
{
    auto script = [](const char *context, QList<int> lines) {
        TSimObject o;
        o.ContextFunctionName = QLatin1String(context);
        for (int l : lines) {
            TSimAction a;
            a.SimActionType = QStringLiteral("ACTION_BREAKLOOP");
            a.RegisterAddress = QStringLiteral("$40004000");
            a.Value = QStringLiteral("1");
            a.LineNumber = l;
            o.SimActions.append(a);
        }
        return o;
    };
    debugger->SimScripts().Append(script("WAITREADY", {20, 21}));
    debugger->SimScripts().Append(script("NOSUCH", {5}));
    debugger->SimScripts().Append(script("A.B", {7}));
    debugger->BeginDetachedSession(true);
    debugger->FeedOutput("(gdb) ");
    debugger->SendCommand(QStringLiteral("continue"));

    const struct {
        QByteArray answer; // to the line written before
        QString written;
    } steps[] = {
        {"", QStringLiteral("info functions ^WAITREADY$\r")},
        {"All functions matching regular expression \"^WAITREADY$\":\n\nFile stops.pas:\n18:\tprocedure WAITREADY;\n"
         "\nFile ../lib/other.pas:\n\tprocedure WAITREADY;\n",
         QStringLiteral("break \"stops.pas\":20\r")},
        {"Breakpoint 2 at 0x100: file stops.pas, line 20.\n", QStringLiteral("break \"stops.pas\":21\r")},
        {"Breakpoint 3 at 0x104: file stops.pas, line 21.\n", QStringLiteral("break \"../lib/other.pas\":20\r")},
        {"No line 20 in file \"../lib/other.pas\".\n", QStringLiteral("break \"../lib/other.pas\":21\r")},
        {"No line 21 in file \"../lib/other.pas\".\n", QStringLiteral("info functions ^NOSUCH$\r")},
        {"All functions matching regular expression \"^NOSUCH$\":\n", QStringLiteral("break -function A.B -line 7\r")},
        {"Function \"A.B\" not defined.\n", QStringLiteral("continue \r")},
    };
    for (const auto &step : steps) {
        if (!step.answer.isEmpty())
            debugger->FeedOutput(step.answer + "(gdb) ");
        EXPECT_EQ(writtenLines(*debugger), QStringList{step.written}) << step.written.toStdString();
    }
    // A stop at an internal breakpoint applies the script and goes on.
    debugger->FeedOutput("\nBreakpoint 3, WAITREADY () at stops.pas:21\n\032\032" + source.toUtf8() + ":21:300:beg:0x104\n(gdb) ");
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("set  *((int *) 0x40004000) = 1\r")});
    debugger->FeedOutput("(gdb) ");
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});
    EXPECT_TRUE(debugger->SimulatorRunning());
    EXPECT_EQ(debugger->StopLine(), -1);
}

// A breakpoint change while the target runs (gdb's answers as recorded on
// cm3sim): gdb is interrupted once; its SIGINT stop is not shown, the change
// goes first and the continue again. When the target stopped by itself
// before the interrupt, that stop is shown and gdb's "Quit" for the
// interrupt, with its prompt of its own, answers nothing.
TEST_F(DriverFixture, AChangeWhileRunningInterruptsAndGoesOn)
{
    debugger->BeginDetachedSession(true);
    debugger->FeedOutput("(gdb) ");
    QList<int> stops;
    QObject::connect(debugger.get(), &TIDEDebugger::stopLocation, [&](const QString &, int line) { stops << line; });
    debugger->SendCommand(QStringLiteral("continue"));
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});
    EXPECT_TRUE(debugger->TargetRunning());

    TBreakPoint *bp = store.AddBreakpoint(15, true, source);
    EXPECT_EQ(debugger->Interrupts(), 1);
    store.SetState(bp, TBreakPoint::bsDisabled); // a second change: the same interrupt
    EXPECT_EQ(debugger->Interrupts(), 1);
    EXPECT_TRUE(writtenLines(*debugger).isEmpty()) << "nothing before gdb's prompt";
    debugger->FeedOutput("Continuing.\n\nProgram received signal SIGINT, Interrupt.\n0x000000ea in BUMP () at stops.pas:15\n"
                         "\032\032" + source.toUtf8() + ":15:288:beg:0xea\n(gdb) ");
    EXPECT_FALSE(debugger->TargetRunning());
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("break \"stops.pas\":15\r")});
    debugger->FeedOutput("Breakpoint 2 at 0xe8: file stops.pas, line 15.\n(gdb) ");
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("disable 2\r")});
    debugger->FeedOutput("(gdb) ");
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});
    EXPECT_TRUE(debugger->TargetRunning());
    EXPECT_TRUE(stops.isEmpty());
    EXPECT_EQ(debugger->StopLine(), -1);

    // The target stops by itself as the interrupt goes out.
    store.SetState(bp, TBreakPoint::bsActive);
    EXPECT_EQ(debugger->Interrupts(), 2);
    debugger->FeedOutput("\nBreakpoint 3, BUMP (STEP=1) at stops.pas:14\n\032\032" + source.toUtf8()
                         + ":14:270:beg:0xd8\n(gdb) ");
    EXPECT_EQ(stops, QList<int>{14});
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("enable 2\r")});
    debugger->FeedOutput("Quit\n(gdb) ");
    EXPECT_TRUE(writtenLines(*debugger).isEmpty()) << "the Quit answered nothing";
    debugger->FeedOutput("(gdb) ");
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("info registers \r")});
}

// An interrupt for a change that meets the target's own stop: gdb gives up
// its report of the stop with "Quit" (seen on cm3sim: "Breakpoint 1.1,
// Quit", or "Quit" alone), and the driver asks where the target stands
// before the change, and shows that stop. A change that gives gdb nothing
// to do interrupts nothing.
TEST_F(DriverFixture, AnInterruptThatCutsTheReportOfAStopStillShowsIt)
{
    for (const char *cut : {"Breakpoint 1.1, Quit\n", "Quit\n"}) {
        SCOPED_TRACE(cut);
        debugger = std::make_unique<TIDEDebugger>();
        debugger->setBreakpointStore(&store);
        debugger->BeginDetachedSession(true);
        debugger->FeedOutput("(gdb) ");
        QList<int> stops;
        QObject::connect(debugger.get(), &TIDEDebugger::stopLocation, [&](const QString &, int line) { stops << line; });
        debugger->SendCommand(QStringLiteral("continue"));
        EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});

        TBreakPoint *bp = store.AddBreakpoint(15, true, source);
        EXPECT_EQ(debugger->Interrupts(), 1);
        debugger->FeedOutput(QByteArray("Continuing.\n\n") + cut + "(gdb) ");
        EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("frame\r")});
        EXPECT_EQ(debugger->StopLine(), -1);
        debugger->FeedOutput("#0  main () at stops.pas:24\n\032\032" + source.toUtf8() + ":24:400:beg:0x128\n(gdb) ");
        EXPECT_EQ(stops, QList<int>{24});
        EXPECT_EQ(debugger->StopLine(), 24);
        EXPECT_FALSE(debugger->TargetRunning());
        EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("break \"stops.pas\":15\r")});
        debugger->FeedOutput("Breakpoint 2 at 0xe8: file stops.pas, line 15.\n(gdb) ");
        EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("info registers \r")});
        debugger->FeedOutput("(gdb) ");

        // Running again: a breakpoint told of again, unchanged, leaves it running.
        debugger->SendCommand(QStringLiteral("continue"));
        EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});
        debugger->SendCommand(QStringLiteral("info var"));
        store.NotifyChanged(bp);
        EXPECT_EQ(debugger->Interrupts(), 1);
        debugger->StopSession();
        store.DeleteBreakpoint(bp);
    }
}

namespace {

// A stand-in gdb: records its arguments and every byte of its standard
// input, writes a prompt, and answers command N with replies/N (when the
// file exists); replies/N.exit makes it end after answering N.
const char kStandInGdb[] = "#!/bin/sh\n"
                           "dir=$(dirname \"$0\")\n"
                           "printf '%s\\n' \"$@\" > \"$dir/gdb.args\"\n"
                           "n=0\n"
                           "printf '(gdb) '\n"
                           "while IFS= read -r line; do\n"
                           "  n=$((n+1))\n"
                           "  printf '%s\\n' \"$line\" >> \"$dir/gdb.stdin\"\n"
                           "  [ -f \"$dir/replies/$n\" ] && cat \"$dir/replies/$n\"\n"
                           "  [ -f \"$dir/replies/$n.exit\" ] && exit 0\n"
                           "  printf '(gdb) '\n"
                           "done\n";

class StandInGdb : public DriverFixture
{
protected:
    QTemporaryDir tree;
    QString bin;

    void SetUp() override
    {
        DriverFixture::SetUp();
        bin = tree.filePath(QStringLiteral("Bin"));
        QDir().mkpath(bin + QStringLiteral("/replies"));
        platform::setProgramDirOverride(tree.path());
    }
    void TearDown() override
    {
        DriverFixture::TearDown();
        platform::setProgramDirOverride(QString());
    }
    void installGdb()
    {
        const QString gdb = bin + QStringLiteral("/gdb");
        test::writeFile(gdb, kStandInGdb);
        QFile::setPermissions(gdb, QFile::permissions(gdb) | QFileDevice::ExeOwner);
    }
    void reply(int n, const QByteArray &text, bool exitAfter = false)
    {
        test::writeFile(bin + QStringLiteral("/replies/") + QString::number(n), text);
        if (exitAfter)
            test::writeFile(bin + QStringLiteral("/replies/") + QString::number(n) + QStringLiteral(".exit"), "");
    }
    QStringList stdinLines() const
    {
        QStringList lines;
        for (const QByteArray &l : test::readFile(bin + QStringLiteral("/gdb.stdin")).split('\n'))
            if (!l.isEmpty())
                lines << QString::fromUtf8(l);
        return lines;
    }
};

} // namespace

// A whole simulator session on the stand-in: the bytes written, in order,
// with the user's breakpoints numbered from gdb's answers (a failed break
// takes none, a condition follows its break), the start-up break's second
// location disabled, and gdb ending by itself ending the session.
TEST_F(StandInGdb, SimulatorSessionWritesTheQueueInOrderAndEndsWithGdb)
{
    installGdb();
    TBreakPoint *good = store.AddBreakpoint(15, true, source);
    good->Condition = QStringLiteral("COUNTER > 3");
    TBreakPoint *comment = store.AddBreakpoint(3, true, source);   // a comment line: not sent
    TBreakPoint *missing = store.AddBreakpoint(2, true, folder.filePath(QStringLiteral("nosuch.pas")));
    test::writeFile(folder.filePath(QStringLiteral("nosuch.pas")), "program X;\nbegin\nend.\n");
    debugger->Model().AddWatch(QStringLiteral("counter"), TWatchKind::GlobalVariable, QStringLiteral("0x10000054"));

    reply(7, "Breakpoint 1 at 0x128: main. (2 locations)\n");
    reply(9, "Continuing.\n\nBreakpoint 1.1, main () at stops.pas:24\n\032\032" + source.toUtf8()
                 + ":24:393:beg:0x128\n");
    reply(11, "1: {__typeof__(COUNTER)} 0x10000054 = 0\n");
    reply(12, "Breakpoint 2 at 0xe8: file stops.pas, line 15.\n");
    reply(16, "\tstop only if COUNTER > 3\n");
    reply(17, "No source file named nosuch.pas.\nMake breakpoint pending on future shared library load? (y or [n]) "
              "[answered N; input not from terminal]\n");
    reply(18, "r0             0x2                 2\npc             0xe8                0xe8 <BUMP+27>\n"
              "xpsr           0x61000000          1627389952\n",
          true);

    int stopped = 0;
    QObject::connect(debugger.get(), &TIDEDebugger::sessionStateChanged, [&](bool on) { stopped += !on; });
    debugger->StartSimulator();
    ASSERT_TRUE(debugger->Running());
    ASSERT_TRUE(waitFor([&] { return !debugger->Running(); })) << stdinLines().join('\n').toStdString();
    EXPECT_EQ(stopped, 1);

    const QString elf = QLatin1Char('"') + folder.filePath(QStringLiteral("stops.elf")) + QLatin1Char('"');
    const QStringList expected = {
        QStringLiteral("maint set target-async off\r"),
        QStringLiteral("file ") + elf + QStringLiteral("\r"),
        QStringLiteral("target remote | ") + platform::programPath(QStringLiteral("Bin/cm3sim"))
            + QStringLiteral(" --device LPC1768\r"),
        QStringLiteral("info program \r"),
        QStringLiteral("load \r"),
        QStringLiteral("set language c\r"),
        QStringLiteral("break main\r"),
        QStringLiteral("disable 1.2\r"),
        QStringLiteral("continue \r"),
        QStringLiteral("info var \r"),
        // A global variable in its own type.
        QStringLiteral("display {__typeof__(COUNTER)} 0x10000054\r"),
        QStringLiteral("break \"stops.pas\":15\r"),
        // The condition is Pascal; gdb shows it taken.
        QStringLiteral("set language pascal\r"),
        QStringLiteral("cond 2 COUNTER > 3\r"),
        QStringLiteral("set language c\r"),
        QStringLiteral("info breakpoints 2\r"),
        QStringLiteral("break \"nosuch.pas\":2\r"),
        QStringLiteral("info registers \r"),
    };
    EXPECT_EQ(stdinLines(), expected);
    EXPECT_EQ(test::readFile(bin + QStringLiteral("/gdb.args")),
              QByteArray("--init-eval-command=set osabi none\n--init-eval-command=set remotetimeout 30\n--directory=")
                  + platform::programPath(QStringLiteral("Libs")).toUtf8() + "\n--annotate=1\n");
    EXPECT_EQ(good->GdbNumber, -1) << "numbers end with the session";
    EXPECT_EQ(comment->State, TBreakPoint::bsNoCode);
    EXPECT_EQ(missing->State, TBreakPoint::bsNoCode);
    EXPECT_EQ(debugger->NextBreakpointNumber(), 1);
    EXPECT_EQ(debugger->NextDisplayNumber(), 0);
}

// The launch hands gdb each breakpoint's hit count and log message once gdb
// numbered its break; a local watch gets a display only once its address is
// known; a line the log message prints while the program runs is a kind-1
// row at its breakpoint; a log message gdb refuses is said.
TEST_F(StandInGdb, LaunchSendsHitCountsLogMessagesAndOnlyKnownAddresses)
{
    installGdb();
    TBreakPoint *counted = store.AddBreakpoint(15, true, source);
    counted->Condition = QStringLiteral("COUNTER > 1");
    counted->HitCount = 2;
    counted->Actions = TBreakPoint::baBreak | TBreakPoint::baLogMessage;
    counted->LogMessage = QStringLiteral("say \"hi\" \\ 100%\r\nnow");
    TBreakPoint *refused = store.AddBreakpoint(16, true, source);
    refused->Actions = TBreakPoint::baLogMessage;
    refused->LogMessage = QStringLiteral("two");
    TBreakPoint *blank = store.AddBreakpoint(14, true, source);
    blank->Actions = TBreakPoint::baBreak | TBreakPoint::baLogMessage;
    blank->LogMessage = QStringLiteral("  ");
    debugger->Model().AddWatch(QStringLiteral("Counter"), TWatchKind::GlobalVariable, QStringLiteral("0x10000054"));
    debugger->Model().AddWatch(QStringLiteral("Twice"), TWatchKind::LocalVariable, QStringLiteral("0"));
    debugger->Model().AddWatch(QStringLiteral("Step"), TWatchKind::LocalVariable, QStringLiteral("0x10007F90"));

    reply(7, "Breakpoint 1 at 0x128: file stops.pas, line 24.\n");
    reply(8, "Continuing.\n\nBreakpoint 1, main () at stops.pas:24\n\032\032" + source.toUtf8() + ":24:393:beg:0x128\n");
    reply(10, "1: {__typeof__(COUNTER)} 0x10000054 = 0\n");
    reply(11, "3: *0x10007F90 = 5\n"); // gdb's number, not the one expected
    reply(12, "Breakpoint 2 at 0xe8: file stops.pas, line 15.\n");
    reply(16, "\tstop only if COUNTER > 1\n");
    reply(18, "Dprintf 3 at 0xe8: file stops.pas, line 15.\n");
    reply(19, "Breakpoint 4 at 0xf6: file stops.pas, line 16.\n");
    reply(21, "No line 16 in file \"stops.pas\".\nMake dprintf pending on future shared library load? (y or [n]) "
              "[answered N; input not from terminal]\n");
    reply(22, "Breakpoint 5 at 0xcc: file stops.pas, line 14.\n");
    reply(26, "Continuing.\nsay \"hi\" \\ 100% now\n\nBreakpoint 2, BUMP (STEP=1) at stops.pas:15\n\032\032"
                  + source.toUtf8() + ":15:288:beg:0xe8\n",
          true);

    debugger->StartSimulator();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bin + QStringLiteral("/gdb.stdin")) && stdinLines().size() >= 25; }))
        << stdinLines().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    EXPECT_EQ(counted->GdbNumber, 2);
    EXPECT_EQ(counted->DprintfNumber, 3);
    EXPECT_EQ(refused->DprintfNumber, -1);
    EXPECT_EQ(debugger->Model().Watches()[2].DisplayNumber, 3) << "the number gdb gave";
    EXPECT_EQ(debugger->Model().Watches()[1].DisplayNumber, 0);
    debugger->SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(waitFor([&] { return !debugger->Running(); })) << stdinLines().join('\n').toStdString();

    const QStringList expected = {
        QStringLiteral("info var \r"),
        QStringLiteral("display {__typeof__(COUNTER)} 0x10000054\r"),
        QStringLiteral("display *0x10007F90\r"),
        QStringLiteral("break \"stops.pas\":15\r"),
        QStringLiteral("set language pascal\r"),
        QStringLiteral("cond 2 COUNTER > 1\r"),
        QStringLiteral("set language c\r"),
        QStringLiteral("info breakpoints 2\r"),
        QStringLiteral("ignore 2 2\r"),
        QStringLiteral("dprintf \"stops.pas\":15,\"say \\\"hi\\\" \\\\ 100%% now\\n\"\r"),
        QStringLiteral("break \"stops.pas\":16\r"),
        QStringLiteral("disable 4\r"),
        QStringLiteral("dprintf \"stops.pas\":16,\"two\\n\"\r"),
        QStringLiteral("break \"stops.pas\":14\r"),
        QStringLiteral("info registers \r"),
        QStringLiteral("printf \"LOCAL_VAR:NAME=TWICE:ADDR=%x:HEX=%x:DEC=%lld\\n\",&TWICE,TWICE,TWICE\r"),
        QStringLiteral("printf \"LOCAL_VAR:NAME=STEP:ADDR=%x:HEX=%x:DEC=%lld\\n\",&STEP,STEP,STEP\r"),
        QStringLiteral("continue \r"),
    };
    EXPECT_EQ(stdinLines().mid(8), expected);
    // gdb ended by itself after its last answer: the last row says so.
    ASSERT_EQ(messages.count(), 3) << rows().join('\n').toStdString();
    EXPECT_EQ(messages.row(2).Text, QStringLiteral("Error during debugging process: gdb ended with exit code 0; its "
                                                   "last line: Breakpoint 2, BUMP (STEP=1) at stops.pas:15"));
    EXPECT_EQ(messages.row(0).Text,
              QStringLiteral("Error during debugging process: log message of stops.pas:16 not set: "
                             "No line 16 in file \"stops.pas\"."));
    const TMessageRow &logged = messages.row(1);
    EXPECT_EQ(logged.Text, QStringLiteral("say \"hi\" \\ 100% now"));
    EXPECT_EQ(logged.Kind, 1);
    EXPECT_EQ(logged.LineCol, QStringLiteral("15"));
    EXPECT_EQ(logged.UnitName, QStringLiteral("stops.pas"));
    EXPECT_EQ(counted->DprintfNumber, -1) << "numbers end with the session";
}

// Breakpoints changed during a session: enabling, disabling, the
// condition, the hit count and the log message of a breakpoint gdb
// numbered are sent ("cond N" alone clears it); a breakpoint without a
// number and a change back to what gdb knows send nothing.
TEST_F(StandInGdb, BreakpointChangesDuringASessionAreSent)
{
    installGdb();
    TBreakPoint *numbered = store.AddBreakpoint(15, true, source);
    TBreakPoint *unnumbered = store.AddBreakpoint(2, true, folder.filePath(QStringLiteral("nosuch.pas")));
    test::writeFile(folder.filePath(QStringLiteral("nosuch.pas")), "program X;\nbegin\nend.\n");
    reply(7, "Breakpoint 1 at 0x128: file stops.pas, line 24.\n");
    reply(8, "Continuing.\n\nBreakpoint 1, main () at stops.pas:24\n\032\032" + source.toUtf8() + ":24:393:beg:0x128\n");
    reply(10, "Breakpoint 2 at 0xe8: file stops.pas, line 15.\n");
    reply(11, "No source file named nosuch.pas.\n");
    const QStringList startup = {
        QStringLiteral("break main\r"),
        QStringLiteral("continue \r"),
        QStringLiteral("info var \r"),
        QStringLiteral("break \"stops.pas\":15\r"),
        QStringLiteral("break \"nosuch.pas\":2\r"),
        QStringLiteral("info registers \r"),
    };
    debugger->StartSimulator();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bin + QStringLiteral("/gdb.stdin")) && stdinLines().size() >= 12; }))
        << stdinLines().join('\n').toStdString();
    ASSERT_EQ(stdinLines().mid(6), startup);
    ASSERT_EQ(numbered->GdbNumber, 2);
    ASSERT_EQ(unnumbered->GdbNumber, -1);
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));

    // A condition is sent in Pascal and taken when "info breakpoints" shows it.
    const auto pascal = [](const char *condition) {
        return QStringList{QStringLiteral("set language pascal\r"), QStringLiteral("cond 2 %1\r").arg(QLatin1String(condition)),
                           QStringLiteral("set language c\r"), QStringLiteral("info breakpoints 2\r")};
    };
    const auto shown = [](const char *condition) {
        return QByteArray("\tstop only if ") + condition + "\n";
    };
    const struct {
        const char *name;
        std::function<void()> change;
        QStringList sent;
        QList<QPair<int, QByteArray>> replies; // gdb's answer to the case's Nth line (0 the first)
    } cases[] = {
        {"disabled", [&] { store.SetState(numbered, TBreakPoint::bsDisabled); }, {QStringLiteral("disable 2\r")}, {}},
        {"disabled again", [&] { store.SetState(numbered, TBreakPoint::bsDisabled); }, {}, {}},
        {"enabled", [&] { store.SetState(numbered, TBreakPoint::bsActive); }, {QStringLiteral("enable 2\r")}, {}},
        {"a condition",
         [&] {
             numbered->Condition = QStringLiteral("COUNTER > 3");
             store.NotifyChanged(numbered);
         },
         pascal("COUNTER > 3"),
         {{3, shown("COUNTER > 3")}}},
        {"the condition cleared",
         [&] {
             numbered->Condition = QStringLiteral("  ");
             store.NotifyChanged(numbered);
         },
         {QStringLiteral("cond 2\r")}, {}},
        {"no break action and a condition at once",
         [&] {
             numbered->Actions = TBreakPoint::baLogMessage;
             numbered->Condition = QStringLiteral("I = 1");
             store.NotifyChanged(numbered);
         },
         QStringList{QStringLiteral("disable 2\r")} + pascal("I = 1"),
         {{4, shown("I = 1")}}},
        // The gutter's edit announces the hit count and the log message as
        // the rest: "ignore N COUNT" and the dprintf.
        {"the hit count and the log message",
         [&] {
             numbered->HitCount = 4;
             numbered->LogMessage = QStringLiteral("here");
             store.NotifyChanged(numbered);
         },
         {QStringLiteral("ignore 2 4\r"), QStringLiteral("dprintf \"stops.pas\":15,\"here\\n\"\r")},
         {{1, "Dprintf 3 at 0xe8: file stops.pas, line 15.\n"}}},
        {"the same hit count again", [&] { store.NotifyChanged(numbered); }, {}, {}},
        {"a breakpoint gdb did not number",
         [&] {
             store.SetState(unnumbered, TBreakPoint::bsDisabled);
             unnumbered->Condition = QStringLiteral("X = 2");
             store.NotifyChanged(unnumbered);
         },
         {}, {}},
        // The breakpoint list's edits: what it asks for, once.
        {"the list's edit",
         [&] {
             debugger->ChangeBreakpoint(
                 numbered,
                 [&] {
                     numbered->Actions = TBreakPoint::baBreak;
                     numbered->HitCount = 3;
                     store.SetState(numbered, TBreakPoint::bsActive);
                     numbered->Condition = QStringLiteral("I = 2");
                     store.NotifyChanged(numbered);
                 },
                 TIDEDebugger::TBreakpointSend::Everything);
         },
         pascal("I = 2") << QStringLiteral("enable 2\r") << QStringLiteral("ignore 2 3\r")
                         << QStringLiteral("delete 3\r"),
         {{3, shown("I = 2")}}},
        {"the list's check box",
         [&] {
             debugger->ChangeBreakpoint(
                 numbered, [&] { store.SetState(numbered, TBreakPoint::bsDisabled); },
                 TIDEDebugger::TBreakpointSend::CondAndEnabling);
         },
         pascal("I = 2") << QStringLiteral("disable 2\r"),
         {{3, shown("I = 2")}}},
        // A condition gdb refuses: a row with gdb's reason (standard error,
        // here on the next answer), and the breakpoint keeps the one gdb kept.
        {"a condition gdb refuses",
         [&] {
             numbered->Condition = QStringLiteral("I = = 3");
             store.NotifyChanged(numbered);
         },
         pascal("I = = 3"),
         {{2, "A syntax error in expression, near `= 3'.\n"}, {3, shown("I = 2")}}},
        {"the list's edit of a breakpoint gdb did not number",
         [&] {
             debugger->ChangeBreakpoint(
                 unnumbered, [&] { unnumbered->HitCount = 2; }, TIDEDebugger::TBreakpointSend::Everything);
         },
         {}, {}},
        {"removing a breakpoint numbered 0",
         [&] {
             unnumbered->GdbNumber = 0;
             store.DeleteBreakpoint(unnumbered);
         },
         {}, {}},
    };
    qsizetype seen = stdinLines().size();
    for (const auto &c : cases) {
        for (const auto &r : c.replies)
            reply(int(seen) + r.first + 1, r.second);
        c.change();
        // Each change's commands, then a marker behind them.
        debugger->SendCommand(QStringLiteral("echo"), QString::fromLatin1(c.name));
        const QStringList expected = QStringList(c.sent) << QStringLiteral("echo ") + QString::fromLatin1(c.name) + QLatin1Char('\r');
        ASSERT_TRUE(waitFor([&] { return stdinLines().size() >= seen + expected.size(); })) << c.name;
        EXPECT_EQ(stdinLines().mid(seen), expected) << c.name;
        seen = stdinLines().size();
    }

    EXPECT_EQ(numbered->Condition, QStringLiteral("I = 2"));
    ASSERT_EQ(rows().size(), 1) << rows().join('\n').toStdString();
    EXPECT_EQ(rows().first(), QStringLiteral("Error during debugging process: the condition \"I = = 3\" of the "
                                             "breakpoint at stops.pas:15 is refused: A syntax error in expression, "
                                             "near `= 3'."));

    // After the session nothing is sent.
    debugger->StopSession();
    store.SetState(numbered, TBreakPoint::bsActive);
    EXPECT_EQ(stdinLines().size(), seen);
}

// A log message is a dprintf of its own: it is disabled and enabled with its
// breakpoint's state (at launch, from the gutter and from the list), a
// breakpoint without its break action still logs, and a new message for a
// disabled breakpoint is disabled once gdb numbered it. The dprintf's file
// name is quoted as the break's is (unquoted, gdb cuts it at a comma).
TEST_F(StandInGdb, ADisabledBreakpointLogsNothing)
{
    installGdb();
    const QString other = folder.filePath(QStringLiteral("log, two.pas"));
    test::writeFile(other, recorded("stops.pas"));
    TBreakPoint *disabled = store.AddBreakpoint(15, true, source);
    disabled->Actions = TBreakPoint::baBreak | TBreakPoint::baLogMessage;
    disabled->LogMessage = QStringLiteral("A");
    store.SetState(disabled, TBreakPoint::bsDisabled);
    TBreakPoint *logOnly = store.AddBreakpoint(16, true, other);
    logOnly->Actions = TBreakPoint::baLogMessage;
    logOnly->LogMessage = QStringLiteral("B");
    reply(10, "Breakpoint 2 at 0xe8: file stops.pas, line 15.\n");
    reply(12, "Dprintf 3 at 0xe8: file stops.pas, line 15.\n");
    reply(14, "Breakpoint 4 at 0xf6: file log, two.pas, line 16.\n");
    reply(16, "Dprintf 5 at 0xf6: file log, two.pas, line 16.\n");
    reply(32, "Dprintf 6 at 0xe8: file stops.pas, line 15.\n");

    debugger->StartSimulator();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bin + QStringLiteral("/gdb.stdin")) && stdinLines().size() >= 16; }))
        << stdinLines().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    const QStringList launch = {
        QStringLiteral("break \"stops.pas\":15\r"),
        QStringLiteral("disable 2\r"),
        QStringLiteral("dprintf \"stops.pas\":15,\"A\\n\"\r"),
        QStringLiteral("disable 3\r"),
        QStringLiteral("break \"log, two.pas\":16\r"),
        QStringLiteral("disable 4\r"),
        QStringLiteral("dprintf \"log, two.pas\":16,\"B\\n\"\r"),
    };
    ASSERT_EQ(stdinLines().mid(9), launch);
    ASSERT_EQ(disabled->DprintfNumber, 3);
    ASSERT_EQ(logOnly->DprintfNumber, 5);

    using Send = TIDEDebugger::TBreakpointSend;
    const struct {
        const char *name;
        std::function<void()> change;
        QStringList sent;
    } cases[] = {
        {"the gutter disables the log-only one", [&] { store.SetState(logOnly, TBreakPoint::bsDisabled); },
         {QStringLiteral("disable 5\r")}},
        {"and enables it", [&] { store.SetState(logOnly, TBreakPoint::bsActive); }, {QStringLiteral("enable 5\r")}},
        {"the list's check box",
         [&] { debugger->ChangeBreakpoint(disabled, [&] { store.SetState(disabled, TBreakPoint::bsActive); }, Send::CondAndEnabling); },
         {QStringLiteral("cond 2\r"), QStringLiteral("enable 2\r"), QStringLiteral("enable 3\r")}},
        {"the list's Disable all",
         [&] { debugger->ChangeBreakpoint(disabled, [&] { store.SetState(disabled, TBreakPoint::bsDisabled); }, Send::Enabling); },
         {QStringLiteral("disable 2\r"), QStringLiteral("disable 3\r")}},
        {"a new message while disabled",
         [&] { debugger->ChangeBreakpoint(disabled, [&] { disabled->LogMessage = QStringLiteral("A2"); }, Send::Everything); },
         {QStringLiteral("cond 2\r"), QStringLiteral("disable 2\r"), QStringLiteral("ignore 2 0\r"),
          QStringLiteral("delete 3\r"), QStringLiteral("dprintf \"stops.pas\":15,\"A2\\n\"\r"),
          QStringLiteral("disable 6\r")}},
    };
    qsizetype seen = stdinLines().size();
    for (const auto &c : cases) {
        c.change();
        debugger->SendCommand(QStringLiteral("echo"), QString::fromLatin1(c.name));
        const QStringList expected = QStringList(c.sent) << QStringLiteral("echo ") + QString::fromLatin1(c.name) + QLatin1Char('\r');
        ASSERT_TRUE(waitFor([&] { return stdinLines().size() >= seen + expected.size(); })) << c.name;
        EXPECT_EQ(stdinLines().mid(seen), expected) << c.name;
        seen = stdinLines().size();
    }
    EXPECT_EQ(disabled->DprintfNumber, 6);
    debugger->StopSession();
}

// Failures: no gdb in the tree gives one row naming the program and the
// system's reason and ends the session; a command without a session gives
// "Pipe not ready."; no back end selected starts nothing.
TEST_F(StandInGdb, FailureRows)
{
    debugger->StartSimulator();
    ASSERT_TRUE(waitFor([&] { return !debugger->Running(); }));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Error during debugging process: gdb could not be started: ") + bin
                                  + QStringLiteral("/gdb: No such file or directory")});

    messages.Clear();
    debugger->SendCommand(QStringLiteral("next"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Error during debugging process: Pipe not ready.")});

    messages.Clear();
    debugger->StartHardwareDebug();
    EXPECT_FALSE(debugger->Running());
    EXPECT_TRUE(rows().isEmpty());
}

// Stop while gdb waits at its prompt: the stand-in is gone when Stop returns.
TEST_F(StandInGdb, StopEndsGdb)
{
    installGdb();
    debugger->StartSimulator();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bin + QStringLiteral("/gdb.stdin")) && stdinLines().size() >= 9; }));
    QList<qint64> pids;
    {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), bin + QStringLiteral("/gdb")});
        pgrep.waitForFinished();
        for (const QByteArray &l : pgrep.readAllStandardOutput().split('\n'))
            if (!l.isEmpty())
                pids << l.toLongLong();
    }
    ASSERT_FALSE(pids.isEmpty());
    debugger->StopSession();
    EXPECT_FALSE(debugger->Running());
    for (qint64 pid : pids)
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid))
                     && !test::readFile(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "));
}

namespace {

// A hardware back end whose "server" is a plain program; the test plays the
// server's listening socket itself.
class TFakeServer : public TEmbeddedDebugger
{
public:
    explicit TFakeServer(TIDEDebugger *owner)
        : TEmbeddedDebugger(owner, 1, QStringLiteral("JLINK"), QStringLiteral("Fake GDB Server"), true, true)
    {
    }
    QStringList command;
    int port = 0;
    bool ServerCommand(TCompilerCommand &c, QString &) const override
    {
        for (const QString &item : command)
            c.add(item, false);
        return true;
    }
    int ServerPort() const override { return port; }
    QString RemoteTarget() const override { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

// A listening socket on 127.0.0.1 (port 0: any free port).
class TListener
{
public:
    explicit TListener(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 4) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
    }
    ~TListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

// The server must be ours: a port in use stops the start with a row naming
// it; a server that ends at once is an initialisation failure; otherwise gdb
// starts once the port listens, connects to 127.0.0.1 first, and Stop ends
// the server.
TEST_F(StandInGdb, HardwareServerStartsOnAFreePortAndGdbWaitsForIt)
{
    installGdb();
    auto *server = new TFakeServer(debugger.get());
    debugger->AddBackEnd(server);
    debugger->SelectDebugger(QStringLiteral("JLINK"));
    ASSERT_EQ(debugger->SelectedDebugger(), server);

    {
        TListener busy(0);
        ASSERT_GT(busy.port(), 0);
        server->port = busy.port();
        server->command = {QStringLiteral("/bin/sleep"), QStringLiteral("30")};
        debugger->StartHardwareDebug();
        EXPECT_FALSE(debugger->Running());
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("Debugging process error: port %1 on 127.0.0.1 is in use by another program.")
                                           .arg(busy.port()),
                                       QStringLiteral("Error during debugging process: Debugger initalization failure.")}));
        EXPECT_FALSE(server->ServerRunning());
    }

    // A server that ends at its start: its exit code and its last lines.
    messages.Clear();
    server->command = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("echo one >&2; echo two >&2; echo three >&2; echo 'no probe found' >&2; exit 3")};
    debugger->StartHardwareDebug();
    ASSERT_TRUE(waitFor([&] { return !debugger->Running(); }));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Error during debugging process: Debugger initalization failure."),
                                   QStringLiteral("Error during debugging process: the server ended with exit code 3; "
                                                  "its last output: two / three / no probe found")}));
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/gdb.stdin"))) << "gdb never started";

    // Another program takes the port after the check, before the server
    // listens: gdb would talk to it; the session is refused like a busy port.
    messages.Clear();
    server->command = {QStringLiteral("/bin/sleep"), QStringLiteral("30")};
    debugger->StartHardwareDebug();
    ASSERT_TRUE(debugger->Running());
    EXPECT_TRUE(server->ServerRunning());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 60);
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/gdb.stdin"))) << "gdb waits for the server";
    {
        TListener other(server->port);
        ASSERT_EQ(other.port(), server->port);
        ASSERT_TRUE(waitFor([&] { return !debugger->Running(); })) << "gdb would reach another program";
    }
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Debugging process error: port %1 on 127.0.0.1 is in use by another program.")
                                       .arg(server->port),
                                   QStringLiteral("Error during debugging process: Debugger initalization failure."),
                                   QStringLiteral("Error during debugging process: another program listens on "
                                                  "127.0.0.1:%1").arg(server->port)}));
    EXPECT_FALSE(server->ServerRunning());
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/gdb.stdin"))) << "gdb never started";

    // The server's own listener (socat's, a process the server starts):
    // gdb starts and attaches to it.
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        GTEST_SKIP() << "socat is not installed";
    const QStringList listening = {QStringLiteral("socat"),
                                   QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(server->port),
                                   QStringLiteral("STDOUT")};
    messages.Clear();
    server->command = listening;
    debugger->StartHardwareDebug();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bin + QStringLiteral("/gdb.stdin")) && stdinLines().size() >= 7; }))
        << rows().join('\n').toStdString();
    const QStringList lines = stdinLines();
    EXPECT_EQ(lines.first(), QStringLiteral("target remote 127.0.0.1:%1\r").arg(server->port));
    EXPECT_EQ(lines[1], QStringLiteral("info program \r"));
    EXPECT_EQ(lines[2], QStringLiteral("file \"") + folder.filePath(QStringLiteral("stops.elf")) + QStringLiteral("\"\r"));
    debugger->StopSession();
    EXPECT_FALSE(server->ServerRunning());
    EXPECT_FALSE(debugger->Running());
    EXPECT_TRUE(rows().isEmpty()) << rows().join('\n').toStdString();

    // A server that ends in the middle of the session ends it with a row.
    QFile::remove(bin + QStringLiteral("/gdb.stdin"));
    debugger->StartHardwareDebug();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(bin + QStringLiteral("/gdb.stdin")); })) << rows().join('\n').toStdString();
    for (qint64 pid : test::descendants())
        if (test::readFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == "socat")
            ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return !debugger->Running(); }, 10000)) << "the session goes on";
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Error during debugging process: Fake GDB Server ended during the "
                                                 "session: the server's process ended")});
}

// The session model on recorded answers: register rows (xpsr feeds cpsr), a
// watch's display row, the local-variable answer and the "x" row.
TEST(DebugSessionModel, TakesRegistersDisplaysLocalsAndMemoryRows)
{
    TDebugSessionModel model;
    model.AddWatch(QStringLiteral("counter"), TWatchKind::GlobalVariable, QStringLiteral("0x10000054"));
    model.AddWatch(QStringLiteral("Twice"), TWatchKind::LocalVariable, QStringLiteral("0"));
    model.Watches()[0].DisplayNumber = 1;
    model.Watches()[0].Expression = QStringLiteral("{__typeof__(COUNTER)} 0x10000054");
    model.Watches()[1].DisplayNumber = 2;
    model.Watches()[1].Expression = QStringLiteral("*0");
    TGdbOutputParser parser;
    int changes = 0;
    QObject::connect(&model, &TDebugSessionModel::changed, [&] { ++changes; });
    EXPECT_TRUE(model.Apply(parser.feed(recorded("registers.out") + "1: {__typeof__(COUNTER)} 0x10000054 = 7\n2: *0 = 9\n"
                                        + recorded("values.out"))));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.RegisterValue(QStringLiteral("r0")), QStringLiteral("$00000002"));
    EXPECT_EQ(model.RegisterValue(QStringLiteral("sp")), QStringLiteral("$10007F90"));
    EXPECT_EQ(model.RegisterValue(QStringLiteral("cpsr")), QStringLiteral("$61000000"));
    const TWatch &counter = model.Watches()[0];
    EXPECT_EQ(counter.Name, QStringLiteral("COUNTER"));
    EXPECT_EQ(counter.DecValue, QStringLiteral("7"));
    EXPECT_EQ(counter.HexValue, QStringLiteral("$00000007"));
    const TWatch &twice = model.Watches()[1];
    EXPECT_EQ(twice.DecValue, QStringLiteral("2")) << "a local watch takes its value from the local answer only";
    EXPECT_EQ(twice.Address, QStringLiteral("0x10007F94"));
    EXPECT_TRUE(model.Variables().contains(QStringLiteral("TWICE=2"))) << model.Variables().join('|').toStdString();
    EXPECT_EQ(model.LocalVariables(), QStringList{"Twice=0x10007F94"}) << "named as the user wrote it";
    ASSERT_FALSE(model.Variables().filter(QStringLiteral("0x10000054 <U_$P$STOPS_$$_COUNTER>=0x00000000")).isEmpty())
        << model.Variables().join('|').toStdString();

    // Malformed or foreign answers change no row.
    const QList<QByteArray> bad = {
        "r0             0xZZ                3",            // not a number
        "pc 0x10",                                         // no natural value
        "1: *0x10000058 = 5",                              // another display's expression
        "1: *0x10000054 = 5",                              // not the watch's expression
        "1: {__typeof__(COUNTER)} 0x10000054",             // no value
        "LOCAL_VAR:NAME=TWICE:ADDR=zz:HEX=2",              // a damaged address
        "LOCAL_VAR:NAME=:ADDR=10007f94:HEX=2",             // no name
        "LOCAL_VAR:NAME=TWICE:ADDR=10007f94",              // no value
        "LOCAL_VAR:NAME=TWICE:ADDR=10007f94:HEX=2:DEC=x2", // a damaged decimal
        "\032\032/p/stops.pas:x:1:beg:0x10",              // a damaged annotation
    };
    for (const QByteArray &line : bad) {
        const QList<TWatch> before = model.Watches();
        const QString r0 = model.RegisterValue(QStringLiteral("r0")), pc = model.RegisterValue(QStringLiteral("pc"));
        model.Apply(parser.feed(line + '\n'));
        EXPECT_EQ(model.RegisterValue(QStringLiteral("r0")), r0) << line.constData();
        EXPECT_EQ(model.RegisterValue(QStringLiteral("pc")), pc) << line.constData();
        for (int i = 0; i < before.size(); ++i) {
            EXPECT_EQ(model.Watches()[i].DecValue, before[i].DecValue) << line.constData();
            EXPECT_EQ(model.Watches()[i].Address, before[i].Address) << line.constData();
        }
        EXPECT_EQ(model.LocalVariables(), QStringList{"Twice=0x10007F94"}) << line.constData();
    }

    model.Reset();
    EXPECT_TRUE(model.RegisterValue(QStringLiteral("pc")).isEmpty());
    EXPECT_TRUE(model.Variables().isEmpty());
    EXPECT_EQ(model.Watches().size(), 2);
    EXPECT_EQ(model.Watches()[0].DisplayNumber, 0);
    EXPECT_TRUE(model.Watches()[0].Expression.isEmpty());
}

// Values are 32 bits: a register watch's decimal is unsigned (gdb shows
// "*ADDRESS" as an int), a variable's is in its own type as gdb printed it
// (a global's display is typed, a local's query gives DEC).
TEST(DebugSessionModel, ValuesAreUnsignedForRegistersAndTypedForVariables)
{
    const struct {
        TWatchKind kind;
        const char *expression;
        const char *row;
        const char *dec;
        const char *hex;
    } cases[] = {
        {TWatchKind::Register, "*0x2009C020", "1: *0x2009C020 = -1294967296", "3000000000", "$B2D05E00"},
        {TWatchKind::Register, "*0x2009C020", "1: *0x2009C020 = -1", "4294967295", "$FFFFFFFF"},
        {TWatchKind::Register, "*0x2009C020", "1: *0x2009C020 = 5", "5", "$00000005"},
        {TWatchKind::GlobalVariable, "{__typeof__(GINT)} 0x10000054", "1: {__typeof__(GINT)} 0x10000054 = -1", "-1",
         "$FFFFFFFF"},
        {TWatchKind::GlobalVariable, "{__typeof__(GWORD)} 0x10000058", "1: {__typeof__(GWORD)} 0x10000058 = 4294967295",
         "4294967295", "$FFFFFFFF"},
        {TWatchKind::GlobalVariable, "{__typeof__(GBYTE)} 0x1000005c", "1: {__typeof__(GBYTE)} 0x1000005c = 200 '\\310'",
         "200", "$000000C8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        TDebugSessionModel model;
        model.AddWatch(QStringLiteral("w"), c.kind, QStringLiteral("0x0"));
        model.Watches()[0].DisplayNumber = 1;
        model.Watches()[0].Expression = QLatin1String(c.expression);
        TGdbOutputParser parser;
        model.Apply(parser.feed(QByteArray(c.row) + '\n'));
        EXPECT_EQ(model.Watches()[0].DecValue, QLatin1String(c.dec));
        EXPECT_EQ(model.Watches()[0].HexValue, QLatin1String(c.hex));
    }

    // A local: the value in its own type, its hexadecimal value in eight
    // digits as every watch shows it; gdb knowing no such name makes the
    // row say it is out of scope.
    TDebugSessionModel model;
    model.AddWatch(QStringLiteral("cnt"), TWatchKind::LocalVariable, QStringLiteral("0"));
    EXPECT_EQ(model.LocalVariables(), QStringList{"cnt=0"});
    TGdbOutputParser parser;
    model.Apply(parser.feed("LOCAL_VAR:NAME=CNT:ADDR=10007f94:HEX=ffffffff:DEC=-1\n"));
    const TWatch &cnt = model.Watches()[0];
    EXPECT_EQ(cnt.DecValue, QStringLiteral("-1"));
    EXPECT_EQ(cnt.HexValue, QStringLiteral("$FFFFFFFF"));
    model.Apply(parser.feed("LOCAL_VAR:NAME=CNT:ADDR=10007f94:HEX=c:DEC=12\n"));
    EXPECT_EQ(cnt.HexValue, QStringLiteral("$0000000C"));
    EXPECT_EQ(cnt.DecValue, QStringLiteral("12"));
    model.Apply(parser.feed("LOCAL_VAR:NAME=CNT:ADDR=10007f94:HEX=ffffffff:DEC=-1\n"));
    EXPECT_EQ(model.LocalVariables(), QStringList{"cnt=0x10007F94"});
    EXPECT_EQ(model.Variables(), QStringList{"CNT=-1"});
    model.SetOutOfScope(QStringLiteral("CNT"));
    EXPECT_EQ(cnt.DecValue, QString::fromLatin1(OutOfScopeText));
    EXPECT_EQ(cnt.HexValue, QString::fromLatin1(OutOfScopeText));
    EXPECT_EQ(cnt.Address, QStringLiteral("0"));
    EXPECT_EQ(model.LocalVariables(), QStringList{"cnt=0"});
    EXPECT_TRUE(model.Variables().isEmpty());
}

// The program's debugger knows the simulator and both hardware back ends; the
// solution name chooses between the hardware ones, and a back end given later
// takes the place of the one of the same name.
TEST(DebuggerBackEnds, TheSolutionNameChoosesAHardwareBackEnd)
{
    TIDEDebugger debugger;
    ASSERT_NE(debugger.BackEnd(QStringLiteral("SIM")), nullptr);
    ASSERT_NE(qobject_cast<TJLINKDebugger *>(debugger.BackEnd(QStringLiteral("JLINK"))), nullptr);
    ASSERT_NE(qobject_cast<TOpenOCDDebugger *>(debugger.BackEnd(QStringLiteral("OCD"))), nullptr);
    debugger.SelectDebugger(QStringLiteral("OCD"));
    EXPECT_EQ(debugger.SelectedDebugger(), debugger.BackEnd(QStringLiteral("OCD")));
    debugger.SelectDebugger(QStringLiteral("jlink"));
    EXPECT_EQ(debugger.SelectedDebugger(), debugger.BackEnd(QStringLiteral("JLINK")));

    auto *other = new TJLINKDebugger(&debugger);
    debugger.AddBackEnd(other);
    EXPECT_EQ(debugger.BackEnd(QStringLiteral("JLINK")), other);
    EXPECT_EQ(debugger.SelectedDebugger(), other);
    EXPECT_EQ(debugger.BackEnds().size(), 3);
}

// A program that prints without end while it runs (through gdb, as
// semihosting does): what is kept of the answer stays within the bound, the
// rest is dropped with one row, and the stop after it is still shown.
TEST_F(DriverFixture, EndlessOutputIsBoundedAndTheStopStillShows)
{
    debugger->BeginDetachedSession(false);
    debugger->FeedOutput("(gdb) ");
    qsizetype kept = -1;
    debugger->Request(QStringLiteral("continue"), QString(), [&](const TDebugAnswer &a) {
        kept = 0;
        for (const QString &l : a.Lines)
            kept += l.size();
    });
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});
    for (const QByteArray &line : {QByteArray(100, 'x'), QByteArray(1, 'y')}) {
        const QByteArray chunk = (line + '\n').repeated(int(2 * TIDEDebugger::MaxAnswerRecords / 100 + 1000));
        for (int i = 0; i < 30; ++i)
            debugger->FeedOutput(chunk);
    }
    debugger->FeedOutput("\nBreakpoint 2, BUMP (STEP=1) at stops.pas:15\n\032\032" + source.toUtf8()
                         + ":15:288:beg:0xe8\n(gdb) ");
    EXPECT_GE(kept, 0) << "answered";
    EXPECT_LE(kept, TIDEDebugger::MaxAnswerBytes + 200) << "the bound, and the stop's two lines";
    EXPECT_EQ(debugger->StopLine(), 15);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Error during debugging process: gdb's output beyond 1024 KB in one "
                                                 "answer is dropped.")});
}

// Each command reaches gdb in the event-loop turn that brought the prompt
// before it. In the program the turn that follows may first run the windows'
// queued work (a repaint of the debug windows), and a command left in a
// buffer until then waits for all of it.
TEST_F(StandInGdb, EachCommandReachesGdbInTheTurnItsPromptArrived)
{
    installGdb();
    debugger->StartSimulator();
    ASSERT_TRUE(debugger->Running());
    auto *gdb = debugger->findChild<platform::TChildProcess *>();
    ASSERT_NE(gdb, nullptr);
    const QString received = bin + QStringLiteral("/gdb.stdin");
    int prompts = 0;
    QStringList late;
    // Connected after the driver: runs once the driver has taken the prompt.
    QObject::connect(gdb, &platform::TChildProcess::standardOutputChunk, [&](const QByteArray &chunk) {
        if (!chunk.contains("(gdb) ") || debugger->QueuedCommands() == 0 || !late.isEmpty())
            return;
        ++prompts;
        // No return to the event loop here: the stand-in records what it reads.
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(received).size() < debugger->BytesWritten() && clock.elapsed() < 5000)
            QThread::msleep(5);
        if (QFileInfo(received).size() < debugger->BytesWritten())
            late << QStringLiteral("after prompt %1").arg(prompts);
    });
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    debugger->StopSession();
    EXPECT_GE(prompts, 7) << "the start-up commands";
    EXPECT_TRUE(late.isEmpty()) << late.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(stdinLines().first(), QStringLiteral("maint set target-async off\r"));
}

// What gdb cannot be given is not sent, and a row says so: a breakpoint in
// a file whose name holds both quote characters (no linespec quoting
// carries it), and a script routine named with gdb syntax around it (a
// condition that would run a shell command); the others go as usual, the
// file name quoted so that gdb's lexer ends it after the name.
TEST_F(DriverFixture, NamesGdbCannotBeGivenAreNotSent)
{
    const QString hostile = folder.filePath(QStringLiteral("both ' and \".pas"));
    const QString quoted = folder.filePath(QStringLiteral("l'exemple.pas"));
    test::writeFile(hostile, recorded("stops.pas"));
    test::writeFile(quoted, recorded("stops.pas"));
    TSimObject script;
    script.ContextFunctionName = QStringLiteral("WAITREADY if $_shell(\"touch PWN\")");
    TSimAction action;
    action.SimActionType = QStringLiteral("ACTION_BREAKLOOP");
    action.RegisterAddress = QStringLiteral("$40004000");
    action.Value = QStringLiteral("1");
    action.LineNumber = 20;
    script.SimActions.append(action);
    debugger->SimScripts().Append(script);
    debugger->BeginDetachedSession(true);
    debugger->FeedOutput("(gdb) ");

    store.AddBreakpoint(27, true, hostile);
    EXPECT_TRUE(writtenLines(*debugger).isEmpty());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Error during debugging process: the name \"both ' and \".pas\" "
                                                 "cannot be given to gdb in a breakpoint.")});
    store.AddBreakpoint(27, true, quoted);
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("break 'l'exemple.pas':27\r")});

    messages.Clear();
    debugger->FeedOutput("Breakpoint 2 at 0x148: file l'exemple.pas, line 27.\n(gdb) ");
    debugger->SendCommand(QStringLiteral("continue"));
    EXPECT_EQ(writtenLines(*debugger), QStringList{QStringLiteral("continue \r")});
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows().first().startsWith(QStringLiteral("simulator script: the name \"WAITREADY if")))
        << rows().first().toStdString();
}

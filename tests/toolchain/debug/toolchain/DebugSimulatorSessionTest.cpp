// Simulator sessions with the real gdb and cm3sim of the installation
// tree. The first: stops.pas built for the LPC1768, run to main's first line, a
// breakpoint hit by "continue", next/step, a watch and the core registers
// updated, a script that ends WaitReady's polling loop through the fast
// continue, and Stop leaving neither gdb nor cm3sim behind.
#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "tests/support/SessionScope.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <iostream>
#include <memory>

#include <sys/prctl.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

QString treeFile(const QString &relative)
{
    return QDir(QStringLiteral(VELMORA_INSTALL_TREE)).filePath(relative);
}

using test::descendants;
using test::waitFor;

// Builds source for the LPC1768 with debug information into dir, the
// folders of unitDirs on the unit path.
void buildForLpc1768(const QString &compiler, const QStringList &unitDirs, const QString &dir, const QString &source)
{
    QStringList args{QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1768")};
    for (const QString &unitDir : unitDirs)
        args << QStringLiteral("-Fu") + unitDir;
    args << QStringLiteral("-g") << QStringLiteral("-FE") + dir << source;
    QProcess fpc;
    fpc.setWorkingDirectory(dir);
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(compiler, args);
    ASSERT_TRUE(fpc.waitForFinished(60000));
    ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();
}

// Writes the LPC1768 debug build of the GPIO library's unit (its .ppu and .o)
// from the library container `container` into `dir`.
void unpackGpioDebugUnit(const QString &container, const QString &dir)
{
    core::TDataFile ecl(container);
    for (const char *kind : {"ppu", "o"}) {
        QByteArray data;
        ASSERT_GT(ecl.ReadStream(QStringLiteral("LPC1768"), QStringLiteral("DEBUG_SHORT_%1File").arg(QLatin1String(kind)), data), 0);
        test::writeFile(QDir(dir).filePath(QStringLiteral("LPC17xxGPIO.") + QLatin1String(kind)), data);
    }
}

} // namespace

TEST(DebugSimulatorSession, RunsToMainStopsStepsAndEndsCleanly)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    ASSERT_TRUE(QFileInfo::exists(treeFile(QStringLiteral("Bin/gdb"))));
    ASSERT_TRUE(QFileInfo::exists(treeFile(QStringLiteral("Bin/cm3sim"))));
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));

    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("stops.pas"));
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/stops.pas"))));
    ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units}, work.path(), source));

    test::TSessionScope scope(QStringLiteral(VELMORA_INSTALL_TREE), work.filePath(QStringLiteral("stops.kvproj")), QStringLiteral("LPC1768"));
    TCompilerMessages &messages = scope.messages;
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        debugger.Model().AddWatch(QStringLiteral("Counter"), TWatchKind::GlobalVariable, QStringLiteral("0x10000054"));
        // WaitReady polls Status (0x40004000) until bit 0 is set: its script sets it.
        TSimObject script;
        script.FunctionName = QStringLiteral("WaitReady");
        script.ContextFunctionName = QStringLiteral("WAITREADY");
        TSimAction action;
        action.SimActionType = QStringLiteral("ACTION_BREAKLOOP");
        action.RegisterName = QStringLiteral("Status");
        action.RegisterAddress = QStringLiteral("$40004000");
        action.Value = QStringLiteral("1");
        action.LineNumber = 20;
        script.SimActions.append(action);
        debugger.SimScripts().Append(script);

        auto stoppedAt = [&](int line) {
            return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; });
        };

        QElapsedTimer clock;
        clock.start();
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(24)) << "stop line " << debugger.StopLine();
        const qint64 toMain = clock.elapsed();
        EXPECT_LT(toMain, 5000);
        std::cout << "[ FIGURE ] start of the session to main's first line: " << toMain << " ms" << std::endl;
        EXPECT_EQ(debugger.Model().Watches().first().DecValue, QStringLiteral("0"));
        EXPECT_FALSE(debugger.Model().RegisterValue(QStringLiteral("pc")).isEmpty());

        // A breakpoint set while the session runs, hit by continue.
        TBreakPoint *bp = store.AddBreakpoint(27, true, source);
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(27)) << "stop line " << debugger.StopLine();
        EXPECT_NE(bp->GdbNumber, -1);
        EXPECT_EQ(debugger.Model().Watches().first().DecValue, QStringLiteral("2")) << "Bump(1) added 2";
        const QString pcAt27 = debugger.Model().RegisterValue(QStringLiteral("pc"));

        // step enters Bump (its "begin"), next moves to its first statement.
        debugger.SendCommand(QStringLiteral("step"));
        ASSERT_TRUE(stoppedAt(13)) << "stop line " << debugger.StopLine();
        EXPECT_NE(debugger.Model().RegisterValue(QStringLiteral("pc")), pcAt27);
        debugger.SendCommand(QStringLiteral("next"));
        ASSERT_TRUE(stoppedAt(14)) << "stop line " << debugger.StopLine();
        EXPECT_EQ(debugger.Model().RegisterValue(QStringLiteral("r0")).size(), 9);

        // Over WaitReady's loop to line 29: the script ends the polling
        // (Status reads 0 before, 1 after).
        auto status = [&] {
            QString value;
            bool answered = false;
            debugger.Request(QStringLiteral("x/1xw"), QStringLiteral("0x40004000"), [&](const TDebugAnswer &a) {
                answered = true;
                value = a.Memory.isEmpty() ? QStringLiteral("none") : a.Memory.first().Value.trimmed();
            });
            EXPECT_FALSE(answered) << "a handler never runs inside the call that sent its request";
            waitFor([&] { return answered; });
            return value;
        };
        EXPECT_EQ(status(), QStringLiteral("0x00000000"));
        store.AddBreakpoint(29, true, source);
        ASSERT_TRUE(waitFor([&] { return debugger.QueuedCommands() == 0; }));
        QElapsedTimer overLoop;
        overLoop.start();
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(29)) << "stop line " << debugger.StopLine();
        std::cout << "[ FIGURE ] continue through a polling loop its script ends: " << overLoop.elapsed() << " ms"
                  << std::endl;
        EXPECT_FALSE(debugger.SimulatorRunning());
        EXPECT_EQ(status(), QStringLiteral("0x00000001"));
        EXPECT_EQ(debugger.Model().Watches().first().DecValue, QStringLiteral("6"));

        EXPECT_GE(descendants().size(), 2) << "gdb and cm3sim run";
        debugger.StopSession();
        EXPECT_FALSE(debugger.Running());
        EXPECT_EQ(debugger.StopLine(), -1);
        // gdb is gone when Stop returns; cm3sim ends with its pipe.
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
        QStringList rows;
        for (const TMessageRow &m : messages.rows())
            rows << m.Text;
        EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString();
    }
}

// Step and next from the start-up stop on main's "begin": the line calls the
// units' initialisation (code without line information, which gdb cannot
// unwind out of on its own); both commands go on to main's first statement,
// the registers with them.
TEST(DebugSimulatorSession, StepAndNextFromMainsBeginReachItsFirstStatementAndTreatCallsApart)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("stops.pas"));
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/stops.pas"))));
    ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units}, work.path(), source));

    test::TSessionScope scope(QStringLiteral(VELMORA_INSTALL_TREE), work.filePath(QStringLiteral("stops.kvproj")), QStringLiteral("LPC1768"));
    TCompilerMessages &messages = scope.messages;
    for (const char *command : {"step", "next"}) {
        SCOPED_TRACE(command);
        TIDEDebugger debugger;
        auto stoppedAt = [&](int line) {
            return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; }, 10000);
        };
        QList<int> stops;
        QObject::connect(&debugger, &TIDEDebugger::stopLocation, [&](const QString &, int line) { stops << line; });
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(24)) << "stop line " << debugger.StopLine();
        const QString pcAtBegin = debugger.Model().RegisterValue(QStringLiteral("pc"));
        stops.clear();
        debugger.SendCommand(QLatin1String(command));
        ASSERT_TRUE(stoppedAt(25)) << "stop line " << debugger.StopLine();
        EXPECT_EQ(stops, QList<int>{25});
        EXPECT_NE(debugger.Model().RegisterValue(QStringLiteral("pc")), pcAtBegin);
        // And on from there as usual.
        debugger.SendCommand(QLatin1String(command));
        ASSERT_TRUE(stoppedAt(26)) << "stop line " << debugger.StopLine();
        // On a call: next goes over it, step into the routine (its begin).
        debugger.SendCommand(QLatin1String(command));
        const int afterCall = QLatin1String(command) == QLatin1String("next") ? 27 : 13;
        ASSERT_TRUE(stoppedAt(afterCall)) << "stop line " << debugger.StopLine();
        debugger.StopSession();
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
    }
    QStringList rows;
    for (const TMessageRow &m : messages.rows())
        rows << m.Text;
    EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString();
}

// The same on gdb's recorded answers (step-begin.out), without gdb: after a
// step or next that stops at a routine's first instruction without source
// (as "info symbol $pc" shows), the driver runs back to lr; a return to the start of a line is the stop, a return to
// the middle of one steps on with the same command.
TEST(DebugSimulatorSession, AStepEndingWithoutSourceReturnsToTheCaller)
{
    const QByteArray recordedAnswers = test::readFile(test::dataPath(QStringLiteral("gdb/step-begin.out")));
    const qsizetype prompt = recordedAnswers.indexOf("(gdb) ") + 6;
    const qsizetype symbolEnd = recordedAnswers.indexOf("(gdb) ", prompt) + 6;
    ASSERT_GT(prompt, 6);
    ASSERT_GT(symbolEnd, prompt);
    const QByteArray stepAnswer = recordedAnswers.left(prompt);
    const QByteArray symbolAnswer = recordedAnswers.mid(prompt, symbolEnd - prompt);
    auto written = [](TIDEDebugger &d) {
        QStringList lines;
        for (const QByteArray &l : d.TakeWrittenBytes().split('\n'))
            if (!l.isEmpty())
                lines << QString::fromUtf8(l).trimmed();
        return lines;
    };
    const struct {
        const char *command;
        QByteArray back;     // gdb's answer to "advance *$lr"
        QStringList then;    // what the driver writes next
        QList<int> stops;
    } cases[] = {
        {"step", recordedAnswers.mid(symbolEnd), {QStringLiteral("info registers")}, {25}},
        {"next", recordedAnswers.mid(symbolEnd), {QStringLiteral("info registers")}, {25}},
        // Back in the middle of main's "begin": the step goes on.
        {"next", "main () at stops.pas:24\n\032\032/p/stops.pas:24:393:middle:0x12c\n(gdb) ",
         {QStringLiteral("next")}, {}},
        // A breakpoint on the way back is the stop, wherever in its line.
        {"step", "\nBreakpoint 2, BUMP (STEP=1) at stops.pas:14\n\032\032/p/stops.pas:14:270:middle:0xd4\n(gdb) ",
         {QStringLiteral("info registers")}, {14}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        TIDEDebugger debugger;
        QList<int> stops;
        QObject::connect(&debugger, &TIDEDebugger::stopLocation, [&](const QString &, int line) { stops << line; });
        debugger.BeginDetachedSession(true);
        debugger.FeedOutput("(gdb) ");
        debugger.SendCommand(QLatin1String(c.command));
        EXPECT_EQ(written(debugger), QStringList{QLatin1String(c.command)});
        debugger.FeedOutput(stepAnswer);
        EXPECT_EQ(written(debugger), QStringList{QStringLiteral("info symbol $pc")});
        debugger.FeedOutput(symbolAnswer);
        EXPECT_EQ(written(debugger), QStringList{QStringLiteral("advance *$lr")});
        EXPECT_TRUE(stops.isEmpty());
        debugger.FeedOutput(c.back);
        EXPECT_EQ(written(debugger), c.then);
        EXPECT_EQ(stops, c.stops);
        debugger.StopSession();
    }
    // A step that ends in source is shown as it is; one that ends with
    // neither source nor a routine's entry (an error) sends nothing more.
    TIDEDebugger debugger;
    debugger.BeginDetachedSession(true);
    debugger.FeedOutput("(gdb) ");
    debugger.SendCommand(QStringLiteral("step"));
    written(debugger);
    debugger.FeedOutput("\032\032/p/stops.pas:26:415:beg:0x140\n(gdb) ");
    EXPECT_EQ(debugger.StopLine(), 26);
    EXPECT_EQ(written(debugger), QStringList{QStringLiteral("info registers")});
    debugger.SendCommand(QStringLiteral("next"));
    debugger.FeedOutput("(gdb) ");
    written(debugger);
    debugger.FeedOutput("The program is not being run.\n(gdb) ");
    EXPECT_TRUE(written(debugger).isEmpty());
    // Inside such a routine (not at its first instruction) lr is no return
    // address: the stop stays where gdb made it.
    debugger.SendCommand(QStringLiteral("step"));
    written(debugger);
    debugger.FeedOutput("Single stepping until exit from function FPC_INITIALIZEUNITS,\nwhich has no line number "
                        "information.\n0x00000196 in SYSTEM_$$_FPC_CPUINIT ()\n(gdb) ");
    EXPECT_EQ(written(debugger), QStringList{QStringLiteral("info symbol $pc")});
    debugger.FeedOutput("SYSTEM_$$_FPC_CPUINIT + 6 in section .text\n(gdb) ");
    EXPECT_TRUE(written(debugger).isEmpty());
    EXPECT_EQ(debugger.StopLine(), 26);
    debugger.StopSession();
}

// The fast continue's figure: from "continue" at main to a user breakpoint
// behind a loop of 55,556 turns of 18 instructions (1,000,008 instructions
// in cm3sim): the figure, under a second on a quiet machine.
TEST(DebugSimulatorSession, ContinuesAMillionInstructionsToABreakpointAtFullSpeed)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("loop.pas"));
    test::writeFile(source, "program Loop;\r\n\r\nvar\r\n  Counter: LongWord;\r\n  I: LongWord;\r\n\r\n"
                            "begin\r\n  Counter := 0;\r\n  for I := 1 to 55556 do\r\n    Counter := Counter + I;\r\n"
                            "  Counter := Counter + 1;\r\nend.\r\n");
    ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units}, work.path(), source));

    test::TSessionScope scope(QStringLiteral(VELMORA_INSTALL_TREE), work.filePath(QStringLiteral("loop.kvproj")), QStringLiteral("LPC1768"));
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        debugger.Model().AddWatch(QStringLiteral("Counter"), TWatchKind::GlobalVariable, QStringLiteral("0x10000054"));
        auto stoppedAt = [&](int line) {
            return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; });
        };
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(7)) << "stop line " << debugger.StopLine();
        store.AddBreakpoint(11, true, source);
        ASSERT_TRUE(waitFor([&] { return debugger.QueuedCommands() == 0; }));
        QElapsedTimer clock;
        clock.start();
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(11)) << "stop line " << debugger.StopLine();
        const qint64 ms = clock.elapsed();
        std::cout << "[ FIGURE ] continue through 1,000,008 instructions to a breakpoint: " << ms << " ms" << std::endl;
        // Target 1 s on a quiet machine (the figure); a stepping loop would take minutes.
        EXPECT_LT(ms, 3000);
        // 1 + ... + 55556
        EXPECT_EQ(debugger.Model().Watches().first().DecValue, QString::number(55556ull * 55557ull / 2));
        debugger.StopSession();
    }
}

// The shipped library's wait: a program built against the debug unit of
// Libs/LPC17xxGPIO.ecl waits for pins of two ports at both levels; with the
// scripts of the shipped Libs/LPC17xxGPIO.sim loaded, "continue" runs past
// every wait to the user's breakpoints, the pins reading as waited for.
TEST(DebugSimulatorSession, TheShippedScriptEndsTheGpioLibrarysWait)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    const QString container = treeFile(QStringLiteral("Libs/LPC17xxGPIO.ecl"));
    const QString simFile = treeFile(QStringLiteral("Libs/LPC17xxGPIO.sim"));
    ASSERT_TRUE(QFileInfo::exists(container));
    ASSERT_TRUE(QFileInfo::exists(simFile));

    QTemporaryDir work;
    ASSERT_NO_FATAL_FAILURE(unpackGpioDebugUnit(container, work.path()));
    const QString source = work.filePath(QStringLiteral("waitpin.pas"));
    test::writeFile(source, "program WaitPin;\r\n\r\nuses\r\n  LPC17xxGPIO;\r\n\r\nbegin\r\n"
                            "  GPIO_SetDir(GPIO_PORT2, 1 shl 10, GPIO_INPUT);\r\n"
                            "  GPIO_WaitForPin(GPIO_PORT2, 10, 1);\r\n"
                            "  GPIO_WaitForPin(GPIO_PORT2, 10, 0);\r\n"
                            "  GPIO_WaitForPin(GPIO_PORT0, 3, 1);\r\n"
                            "  GPIO_SetDir(GPIO_PORT2, 1 shl 10, GPIO_OUTPUT);\r\nend.\r\n");
    ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units, work.path()}, work.path(), source));

    test::TSessionScope scope(QStringLiteral(VELMORA_INSTALL_TREE), work.filePath(QStringLiteral("waitpin.kvproj")), QStringLiteral("LPC1768"));
    TCompilerMessages &messages = scope.messages;
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        ASSERT_EQ(debugger.SimScripts().LoadSimFile(QStringLiteral("LPC1768"), simFile), QString());
        ASSERT_EQ(debugger.SimScripts().Objects().size(), 1);
        EXPECT_EQ(debugger.SimScripts().Objects().first().ContextFunctionName, QStringLiteral("GPIO_WAITFORPIN"));

        auto stoppedAt = [&](int line) {
            return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; });
        };
        auto word = [&](const char *address) {
            QString value;
            bool answered = false;
            debugger.Request(QStringLiteral("x/1xw"), QLatin1String(address), [&](const TDebugAnswer &a) {
                answered = true;
                value = a.Memory.isEmpty() ? QStringLiteral("none") : a.Memory.first().Value.trimmed();
            });
            waitFor([&] { return answered; });
            return value;
        };
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(6)) << "stop line " << debugger.StopLine();
        store.AddBreakpoint(9, true, source);
        store.AddBreakpoint(11, true, source);
        ASSERT_TRUE(waitFor([&] { return debugger.QueuedCommands() == 0; }));

        // Past the wait for P2.10 high.
        QElapsedTimer clock;
        clock.start();
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(9)) << "stop line " << debugger.StopLine();
        std::cout << "[ FIGURE ] continue through GPIO_WaitForPin to a breakpoint: " << clock.elapsed() << " ms"
                  << std::endl;
        EXPECT_EQ(word("0x2009C054"), QStringLiteral("0xffffffff")) << "FIO2PIN";

        // Past the waits for P2.10 low and P0.3 high (the script's turns
        // run on, and start again after the last).
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(11)) << "stop line " << debugger.StopLine();
        EXPECT_EQ(word("0x2009C054"), QStringLiteral("0x00000000")) << "FIO2PIN";
        EXPECT_EQ(word("0x2009C014"), QStringLiteral("0xffffffff")) << "FIO0PIN";
        EXPECT_FALSE(debugger.SimulatorRunning());

        debugger.StopSession();
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
        QStringList rows;
        for (const TMessageRow &m : messages.rows())
            rows << m.Text;
        EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString();
    }
}

// The libraries' debug information names their sources by file name alone,
// and a session looks for them in Libs/ of the installation it runs from:
// from a tree copied elsewhere a step into a library routine shows the
// copy's source, and a breakpoint set in that source is planted and
// reached.
TEST(DebugSimulatorSession, ALibrarysSourceIsTheInstallationsCopyWhereverTheTreeIs)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    // The tree elsewhere, in a folder whose name gdb must take whole: its
    // programs linked, its libraries copied.
    QTemporaryDir copyRoot;
    const QDir copy(copyRoot.filePath(QString::fromUtf8("a b'\xc3\xa9\xd0\x94")));
    const QDir tree(QStringLiteral(VELMORA_INSTALL_TREE));
    for (const char *sub : {"Bin", "McuDefs", "Libs"}) {
        ASSERT_TRUE(QDir().mkpath(copy.filePath(QLatin1String(sub))));
        const QDir from(tree.filePath(QLatin1String(sub)));
        for (const QFileInfo &entry : from.entryInfoList(QDir::Files)) {
            const QString to = copy.filePath(QLatin1String(sub) + QLatin1Char('/') + entry.fileName());
            if (QByteArray(sub) == "Libs")
                ASSERT_TRUE(QFile::copy(entry.filePath(), to)) << to.toStdString();
            else
                ASSERT_TRUE(QFile::link(entry.canonicalFilePath(), to)) << to.toStdString();
        }
    }
    const QString library = QFileInfo(copy.filePath(QStringLiteral("Libs/LPC17xxGPIO.pas"))).canonicalFilePath();
    ASSERT_FALSE(library.isEmpty()) << "the installation has no source of its library";

    QTemporaryDir work;
    ASSERT_NO_FATAL_FAILURE(unpackGpioDebugUnit(copy.filePath(QStringLiteral("Libs/LPC17xxGPIO.ecl")), work.path()));
    const QString source = work.filePath(QStringLiteral("usegpio.pas"));
    test::writeFile(source, "program UseGpio;\r\n\r\nuses\r\n  LPC17xxGPIO;\r\n\r\nbegin\r\n"
                            "  GPIO_SetDir(GPIO_PORT1, 1 shl 18, GPIO_OUTPUT);\r\n"
                            "  GPIO_Toggle(GPIO_PORT1, 1 shl 18);\r\n"
                            "  while True do ;\r\nend.\r\n");
    ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units, work.path()}, work.path(), source));

    test::TSessionScope scope(copy.path(), work.filePath(QStringLiteral("usegpio.kvproj")), QStringLiteral("LPC1768"));
    TCompilerMessages &messages = scope.messages;
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        auto stoppedAt = [&](const QString &file, int line) {
            return waitFor([&] {
                return debugger.StopLine() == line && QFileInfo(debugger.StopFile()).canonicalFilePath() == file
                       && debugger.QueuedCommands() == 0;
            });
        };
        const QString program = QFileInfo(source).canonicalFilePath();
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(program, 6)) << debugger.StopFile().toStdString() << ":" << debugger.StopLine();
        debugger.SendCommand(QStringLiteral("step"));
        ASSERT_TRUE(stoppedAt(program, 7)) << debugger.StopFile().toStdString() << ":" << debugger.StopLine();
        // Into GPIO_SetDir, at its "begin", in the copy's source.
        debugger.SendCommand(QStringLiteral("step"));
        EXPECT_TRUE(stoppedAt(library, 57)) << debugger.StopFile().toStdString() << ":" << debugger.StopLine();

        // GPIO_Toggle's "Pins := P^.FIOPIN;".
        TBreakPoint *bp = store.AddBreakpoint(109, true, library);
        ASSERT_TRUE(waitFor([&] { return debugger.QueuedCommands() == 0; }));
        EXPECT_GT(bp->GdbNumber, 1) << "not planted";
        EXPECT_EQ(bp->State, TBreakPoint::bsActive);
        debugger.SendCommand(QStringLiteral("continue"));
        EXPECT_TRUE(stoppedAt(library, 109)) << debugger.StopFile().toStdString() << ":" << debugger.StopLine();

        debugger.StopSession();
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
        QStringList rows;
        for (const TMessageRow &m : messages.rows())
            rows << m.Text;
        EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString();
    }
}

namespace {

// A program of tests/data/gdb built for the LPC1768 into a folder of its
// own, the current project over it, and the Messages rows, for a session on
// the installation's gdb and cm3sim.
class TProgramSession
{
public:
    bool skipped = false;
    QTemporaryDir work;
    QString source;
    core::TIDEProject project;
    TCompilerMessages messages;

    void build(const char *program)
    {
        const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
        skipped = !QFileInfo::exists(compiler);
        if (skipped)
            return;
        const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
        source = work.filePath(QLatin1String(program) + QStringLiteral(".pas"));
        test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/") + QLatin1String(program) + QStringLiteral(".pas"))));
        ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units}, work.path(), source));
        platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
        project.SetFileName(work.filePath(QLatin1String(program) + QStringLiteral(".kvproj")));
        project.SetDevice(QStringLiteral("LPC1768"));
        core::setCurrentProject(&project);
        setCompilerMessages(&messages);
    }
    ~TProgramSession()
    {
        setCompilerMessages(nullptr);
        core::setCurrentProject(nullptr);
        platform::setProgramDirOverride(QString());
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

// Breakpoint conditions are Pascal on the real gdb and cm3sim (counting.pas:
// line 15 sums the counter into Total, line 17 follows the loop): "=" compares
// (the counter is never set by the condition: Total proves every value the
// program computed), "<>", "and", "or", "not" work; a condition gdb refuses
// gives a row naming the breakpoint and gdb's reason, and the breakpoint
// keeps the condition gdb kept.
TEST(DebugSimulatorSession, ConditionsArePascalAndARefusedOneIsTold)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("counting"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    const QString &source = program.source;
    TCompilerMessages &messages = program.messages;
    const auto rows = [&] { return program.rows(); };
    TBreakpointStore store;
    TIDEDebugger debugger;
    debugger.setBreakpointStore(&store);
    const auto stoppedAt = [&](int line) {
        return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; }, 10000);
    };
    // COUNTER and TOTAL as the program has them now.
    const auto values = [&] {
        QStringList seen;
        for (const char *name : {"COUNTER", "TOTAL"}) {
            bool answered = false;
            debugger.Request(QStringLiteral("print"), QLatin1String(name), [&](const TDebugAnswer &a) {
                answered = true;
                for (const QString &l : a.Lines)
                    if (l.contains(QStringLiteral(" = ")))
                        seen << l.section(QStringLiteral(" = "), 1).trimmed();
            });
            waitFor([&] { return answered; });
        }
        return seen.join(QLatin1Char(' '));
    };
    const auto sum = [](int n) { return QString::number(n * (n + 1) / 2); };
    TBreakPoint *inLoop = store.AddBreakpoint(15, true, source);
    TBreakPoint *after = store.AddBreakpoint(17, true, source);

    // "=" compares: one stop, at 105; a syntax error is told and keeps it.
    inLoop->Condition = QStringLiteral("Counter = 105");
    debugger.StartSimulator();
    ASSERT_TRUE(stoppedAt(9)) << "stop line " << debugger.StopLine();
    debugger.SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(stoppedAt(15)) << "stop line " << debugger.StopLine();
    EXPECT_EQ(values(), QStringLiteral("105 ") + sum(104));
    EXPECT_TRUE(rows().isEmpty()) << rows().join('\n').toStdString();
    inLoop->Condition = QStringLiteral("Counter = = 7");
    store.NotifyChanged(inLoop);
    ASSERT_TRUE(waitFor([&] { return !rows().isEmpty() && debugger.QueuedCommands() == 0; })) << "no row";
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows().first().startsWith(QStringLiteral(
        "Error during debugging process: the condition \"Counter = = 7\" of the breakpoint at counting.pas:15 is refused: ")))
        << rows().first().toStdString();
    EXPECT_TRUE(rows().first().contains(QStringLiteral("syntax error"))) << rows().first().toStdString();
    EXPECT_EQ(inLoop->Condition, QStringLiteral("Counter = 105"));
    debugger.SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(stoppedAt(17)) << "stop line " << debugger.StopLine();
    EXPECT_EQ(values(), QStringLiteral("300 ") + sum(300));
    debugger.StopSession();
    messages.Clear();

    // ">" first at 4, then "not", "and", "<>", "or" on from there.
    inLoop->Condition = QStringLiteral("Counter > 3");
    debugger.StartSimulator();
    ASSERT_TRUE(stoppedAt(9)) << "stop line " << debugger.StopLine();
    debugger.SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(stoppedAt(15)) << "stop line " << debugger.StopLine();
    EXPECT_EQ(values(), QStringLiteral("4 ") + sum(3));
    inLoop->Condition = QStringLiteral("not (Counter < 20) and (Counter <> 20) or (Counter = 400)");
    store.NotifyChanged(inLoop);
    debugger.SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(stoppedAt(15)) << "stop line " << debugger.StopLine();
    EXPECT_EQ(values(), QStringLiteral("21 ") + sum(20));
    EXPECT_TRUE(rows().isEmpty()) << rows().join('\n').toStdString();
    debugger.StopSession();
    EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
    Q_UNUSED(after);
}

// Breakpoints changed while the program runs (spin.pas counts in a loop
// without end, line 11): gdb is interrupted,
// the change is made and the program goes on, with no stop shown; an added
// breakpoint in the loop is hit, a removed one lets the program run on, and
// Stop during the run ends gdb and cm3sim.
TEST(DebugSimulatorSession, BreakpointsChangedWhileRunningTakeEffect)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("spin"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    const QString &source = program.source;
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        QList<int> stops;
        QObject::connect(&debugger, &TIDEDebugger::stopLocation, [&](const QString &, int line) { stops << line; });
        const auto stoppedAt = [&](int line) {
            return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; }, 10000);
        };
        // Running, and staying so for a while.
        const auto runsOn = [&] {
            if (!waitFor([&] { return debugger.TargetRunning() && debugger.QueuedCommands() == 1; }, 10000))
                return false;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return debugger.TargetRunning() && debugger.StopLine() == -1;
        };
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(8)) << "stop line " << debugger.StopLine();
        stops.clear();
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(runsOn()) << "stop line " << debugger.StopLine();

        // Added in the loop: hit.
        QElapsedTimer clock;
        clock.start();
        TBreakPoint *bp = store.AddBreakpoint(11, true, source);
        ASSERT_TRUE(stoppedAt(11)) << "stop line " << debugger.StopLine();
        std::cout << "[ FIGURE ] breakpoint added while running to its stop: " << clock.elapsed() << " ms" << std::endl;
        EXPECT_EQ(stops, QList<int>{11}) << "only the breakpoint's stop is shown";
        EXPECT_GT(bp->GdbNumber, 1);
        EXPECT_EQ(debugger.Interrupts(), 1);

        // Removed while running (a condition never true keeps it from
        // stopping the loop before): the program runs on.
        bp->Condition = QStringLiteral("Counter < 0");
        store.NotifyChanged(bp);
        stops.clear();
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(runsOn());
        store.DeleteBreakpoint(bp);
        EXPECT_TRUE(runsOn()) << "stop line " << debugger.StopLine();
        EXPECT_EQ(debugger.Interrupts(), 2);
        // A breakpoint disabled and enabled while running, elsewhere: the
        // program still runs on.
        TBreakPoint *other = store.AddBreakpoint(9, true, source);
        EXPECT_TRUE(runsOn());
        store.SetState(other, TBreakPoint::bsDisabled);
        EXPECT_TRUE(runsOn());
        EXPECT_TRUE(stops.isEmpty()) << stops.size();
        EXPECT_EQ(debugger.Interrupts(), 4);

        // Stop during the run: neither gdb nor cm3sim stays.
        debugger.StopSession();
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
    }
    EXPECT_TRUE(program.rows().isEmpty()) << program.rows().join('\n').toStdString();
}

// The simulator dies in the middle of the session, stopped or running: the
// session ends with a row naming the simulator and gdb's words, and gdb goes.
// Stopped with nothing sent after, the session still ends at once: the
// label and the execution line go with it.
TEST(DebugSimulatorSession, ASimulatorThatDiesEndsTheSessionWithARow)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("spin"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    const auto simulators = [] {
        QList<qint64> found;
        for (qint64 pid : descendants()) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "cm3sim")
                found << pid;
        }
        return found;
    };
    enum class State { Stopped, Running, StoppedAndLeft };
    for (const State state : {State::Stopped, State::Running, State::StoppedAndLeft}) {
        const bool running = state == State::Running;
        SCOPED_TRACE(running ? "running" : state == State::Stopped ? "stopped" : "stopped, nothing sent after");
        program.messages.Clear();
        TIDEDebugger debugger;
        QString label;
        int lineCleared = 0;
        QObject::connect(&debugger, &TIDEDebugger::activeDebuggerChanged, [&](const QString &name) { label = name; });
        QObject::connect(&debugger, &TIDEDebugger::executionLineCleared, [&] { ++lineCleared; });
        debugger.StartSimulator();
        ASSERT_TRUE(waitFor([&] { return debugger.StopLine() == 8 && debugger.QueuedCommands() == 0; }));
        if (running) {
            debugger.SendCommand(QStringLiteral("continue"));
            ASSERT_TRUE(waitFor([&] { return debugger.TargetRunning(); }));
        }
        const QList<qint64> sims = simulators();
        ASSERT_EQ(sims.size(), 1);
        lineCleared = 0;
        ::kill(pid_t(sims.first()), SIGKILL);
        if (state == State::Stopped)
            debugger.SendCommand(QStringLiteral("next"));
        ASSERT_TRUE(waitFor([&] { return !debugger.Running(); }, state == State::StoppedAndLeft ? 3000 : 20000))
            << "the session goes on";
        EXPECT_EQ(label, QStringLiteral("none"));
        EXPECT_GE(lineCleared, 1);
        EXPECT_EQ(debugger.StopLine(), -1);
        const QStringList rows = program.rows();
        ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.first().startsWith(
            QStringLiteral("Error during debugging process: the simulator (cm3sim) ended during the session: Remote ")))
            << rows.first().toStdString();
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
    }
}

// A script whose action does not end the wait it is for (waits.pas:
// WaitReady's line 12 polls bit 0 of Status on every turn; the action
// writes 2): the continue stops at the script's
// line after a few rounds, with a row naming the script and the line,
// instead of continuing for ever. The program can be stopped from there.
TEST(DebugSimulatorSession, AWaitItsScriptDoesNotEndStopsAtTheScriptsLineWithARow)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("waits"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    TIDEDebugger debugger;
    TSimObject script;
    script.FunctionName = QStringLiteral("WaitReady");
    script.ContextFunctionName = QStringLiteral("WAITREADY");
    TSimAction action;
    action.SimActionType = QStringLiteral("ACTION_BREAKLOOP");
    action.RegisterAddress = QStringLiteral("$40004000");
    action.Value = QStringLiteral("2");
    action.LineNumber = 12;
    script.SimActions.append(action);
    debugger.SimScripts().Append(script);
    debugger.StartSimulator();
    ASSERT_TRUE(waitFor([&] { return debugger.StopLine() == 15 && debugger.QueuedCommands() == 0; }))
        << "stop line " << debugger.StopLine();
    const qint64 before = debugger.BytesWritten();
    debugger.SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(waitFor([&] { return debugger.StopLine() == 12 && debugger.QueuedCommands() == 0; }, 10000))
        << "stop line " << debugger.StopLine() << ", " << debugger.BytesWritten() - before << " bytes to gdb";
    EXPECT_FALSE(debugger.SimulatorRunning());
    EXPECT_LT(debugger.BytesWritten() - before, 2000) << "a few rounds only";
    const QStringList rows = program.rows();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.first().contains(QLatin1String("WaitReady"))) << rows.first().toStdString();
    EXPECT_TRUE(rows.first().contains(QLatin1String("line 12 of waits.pas"))) << rows.first().toStdString();
    debugger.StopSession();
    EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
}

// Hostile folder and file names on the way to gdb and cm3sim: the
// installation tree in a folder with blanks, quotes, a dollar and brackets
// (the simulator's pipe command goes through sh), the program's ELF file in
// a folder with a double quote, a dollar and a semicolon ("file" and
// "load"), and the
// source file, built in a folder with an accent and a quote, named with a
// quote and brackets (the breakpoint's location). The session reaches main
// and the breakpoint, with no kind-20 row.
TEST(DebugSimulatorSession, HostileFolderAndFileNamesReachMainAndABreakpoint)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString();
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("a b 'c' \"d\" $e [f] {g}"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/Bin")));
    for (const char *tool : {"gdb", "cm3sim"})
        ASSERT_TRUE(QFile::link(treeFile(QStringLiteral("Bin/") + QLatin1String(tool)),
                                tree + QStringLiteral("/Bin/") + QLatin1String(tool)));
    const QString built = work.filePath(QString::fromUtf8("c d/\xc3\xa9'q"));
    ASSERT_TRUE(QDir().mkpath(built));
    const QString source = built + QStringLiteral("/l'exemple [1].pas");
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("gdb/stops.pas"))));
    ASSERT_NO_FATAL_FAILURE(buildForLpc1768(compiler, {units}, built, source));
    // (The project model reads a backslash in a project's path as a folder
    // separator: none here.)
    const QString folder = work.filePath(QStringLiteral("p \"q\" $r;"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(built + QStringLiteral("/l'exemple [1].elf"), folder + QStringLiteral("/stops.elf")));

    test::TSessionScope scope(tree, folder + QStringLiteral("/stops.kvproj"), QStringLiteral("LPC1768"));
    TCompilerMessages &messages = scope.messages;
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        TBreakPoint *bp = store.AddBreakpoint(27, true, source);
        auto stoppedAt = [&](int line) {
            return waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; }, 15000);
        };
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(24)) << "stop line " << debugger.StopLine();
        EXPECT_EQ(debugger.StopFile(), source);
        EXPECT_NE(bp->GdbNumber, -1);
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(27)) << "stop line " << debugger.StopLine();
        debugger.StopSession();
        EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
    }
    QStringList rows;
    for (const TMessageRow &m : messages.rows())
        rows << m.Text;
    EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString();
}

namespace {

// The installation's tool chain in a folder of the test's own whose
// Bin/cm3sim is a stand-in script (`script` after "#!/bin/sh"; REAL names
// the installation's simulator in it), the program's folder while it lives.
class TStandInSimulator
{
public:
    explicit TStandInSimulator(const QByteArray &script)
    {
        const QString sim = tree.root() + QStringLiteral("Bin/cm3sim");
        QFile::remove(sim);
        QByteArray text = "#!/bin/sh\n" + script + "\n";
        text.replace("REAL", treeFile(QStringLiteral("Bin/cm3sim")).toUtf8());
        test::writeFile(sim, text);
        QFile::setPermissions(sim, QFile::permissions(sim) | QFileDevice::ExeOwner);
    }
    // The program's folder before, back once the tree has gone.
    struct TRestore {
        QString before = platform::programDir();
        ~TRestore() { platform::setProgramDirOverride(before); }
    } restore;
    test::ToolchainTree tree;
};

// The test process adopts the orphans of its descendants, so that a
// simulator left behind by a gdb that ended stays in sight.
struct TAdoptOrphans {
    TAdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~TAdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// The command lines of those processes (one that has ended meanwhile is
// left out).
QStringList programNames(const QList<qint64> &pids)
{
    QStringList names;
    for (qint64 pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(cmdline.read(4096).replace('\0', ' ')).trimmed();
    }
    return names;
}

} // namespace

// A simulator that gdb cannot connect to: it answers garbage, ends after
// gdb's first packet, or writes bytes that are no packet (gdb would wait for
// ever: the driver's wait for the connection, shortened here, ends). The
// session ends with one row giving gdb's reason, and neither gdb nor the
// stand-in stays.
TEST(DebugSimulatorSession, AFailedConnectionEndsTheSessionWithGdbsReason)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("spin"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    TAdoptOrphans adopt;
    const struct {
        const char *name;
        QByteArray script;
        const char *reason;
        int connectTimeout; // ms; 0: the driver's own
    } cases[] = {
        {"garbage", "exec 2>/dev/null\nwhile printf '+$zz#zz'; do sleep 0.2; done", "Invalid hex digit", 0},
        {"an end after the first packet", "head -c 1 >/dev/null\nprintf '+$#00'\nexit 3", "Remote ", 0},
        {"no packet ever", "exec 2>/dev/null\nwhile printf '+#zz'; do sleep 0.2; done", "no answer within 3 s", 3000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStandInSimulator standIn(c.script);
        program.messages.Clear();
        TIDEDebugger debugger;
        if (c.connectTimeout)
            debugger.SetConnectTimeout(c.connectTimeout);
        debugger.StartSimulator();
        ASSERT_TRUE(waitFor([&] { return !debugger.Running(); }, 30000)) << "the session stays";
        const QStringList rows = program.rows();
        ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.first().startsWith(
            QStringLiteral("Error during debugging process: gdb could not connect to the simulator (cm3sim): ")))
            << rows.first().toStdString();
        EXPECT_TRUE(rows.first().contains(QLatin1String(c.reason))) << rows.first().toStdString();
        EXPECT_EQ(program.messages.row(0).Kind, 20);
        EXPECT_EQ(debugger.StopLine(), -1);
        EXPECT_TRUE(descendants().isEmpty()) << programNames(descendants()).join('\n').toStdString();
    }
}

// A simulator that starts 10 s late (a loaded machine, here a wrapper that
// sleeps first): gdb waits for it, and the session reaches main.
TEST(DebugSimulatorSession, ASimulatorThatStartsLateStillReachesMain)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("spin"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    TStandInSimulator standIn("sleep 10\nexec REAL \"$@\"");
    TIDEDebugger debugger;
    debugger.StartSimulator();
    EXPECT_TRUE(waitFor([&] { return debugger.StopLine() == 8 && debugger.QueuedCommands() == 0; }, 60000))
        << "stop line " << debugger.StopLine() << "; " << program.rows().join('\n').toStdString();
    EXPECT_TRUE(program.rows().isEmpty()) << program.rows().join('\n').toStdString();
    debugger.StopSession();
    EXPECT_TRUE(descendants().isEmpty()) << programNames(descendants()).join('\n').toStdString();
}

// Stop in every state of a session ends gdb and the simulator before it
// returns: while gdb starts, while it waits for a simulator that starts
// late, stopped at a line, running, and stepping over a routine that never
// returns (forever.pas: "next" on line 15).
TEST(DebugSimulatorSession, StopLeavesNoProcessInAnyState)
{
    TProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.build("forever"));
    if (program.skipped)
        GTEST_SKIP() << "no compiler";
    TAdoptOrphans adopt;
    const auto pause = [](int ms) { waitFor([] { return false; }, ms); };
    const auto simulatorRuns = [] {
        const QStringList names = programNames(descendants());
        return std::any_of(names.begin(), names.end(), [](const QString &n) { return n.contains(QLatin1String("cm3sim")); });
    };
    const auto stoppedAt = [](TIDEDebugger &d, int line) {
        return waitFor([&] { return d.StopLine() == line && d.QueuedCommands() == 0; });
    };
    const struct {
        const char *state;
        QByteArray script; // a simulator stand-in, or none: the installation's
        std::function<bool(TIDEDebugger &)> reach;
    } cases[] = {
        {"starting", {}, [](TIDEDebugger &) { return true; }},
        {"connecting", "sleep 30\nexec REAL \"$@\"",
         [&](TIDEDebugger &) {
             const bool runs = waitFor(simulatorRuns);
             pause(300);
             return runs;
         }},
        {"stopped", {}, [&](TIDEDebugger &d) { return stoppedAt(d, 14); }},
        {"running", {},
         [&](TIDEDebugger &d) {
             if (!stoppedAt(d, 14))
                 return false;
             d.SendCommand(QStringLiteral("continue"));
             return waitFor([&] { return d.TargetRunning(); });
         }},
        {"stepping", {},
         [&](TIDEDebugger &d) {
             if (!stoppedAt(d, 14))
                 return false;
             d.SendCommand(QStringLiteral("next"));
             if (!stoppedAt(d, 15))
                 return false;
             d.SendCommand(QStringLiteral("next"));
             const bool running = waitFor([&] { return d.TargetRunning(); });
             pause(300);
             return running && d.TargetRunning();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        std::unique_ptr<TStandInSimulator> standIn;
        if (!c.script.isEmpty())
            standIn = std::make_unique<TStandInSimulator>(c.script);
        TIDEDebugger debugger;
        debugger.StartSimulator();
        ASSERT_TRUE(c.reach(debugger)) << "stop line " << debugger.StopLine();
        ASSERT_TRUE(debugger.Running());
        debugger.StopSession();
        EXPECT_FALSE(debugger.Running());
        EXPECT_TRUE(descendants().isEmpty()) << programNames(descendants()).join('\n').toStdString();
        waitFor([] { return descendants().isEmpty(); }, 10000);
    }
    EXPECT_TRUE(program.rows().isEmpty()) << program.rows().join('\n').toStdString();
}

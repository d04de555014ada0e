// gdb against the simulator: Pascal programs built with the installation's
// compiler, debugged through `target remote | cm3sim ...` with plain command
// lines at annotation level 1, the way the IDE drives gdb.
#include "tests/support/TestSupport.h"
#include "tests/toolchain/GdbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace velmora;
using namespace velmora::test::compiler;

namespace {

// The run-time units the tool-chain build made (the ones Libs/System.ecl holds).
QString unitFolder()
{
    // cleanPath folds the ".." by text alone, without looking at the disk, so the result names a
    // folder beside the installation tree even when nothing is there; the caller checks that it
    // exists.
    return QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
}

} // namespace

// The program is compiled once per device, and its ELF file serves two sessions, one per memory
// mode. Within a session the commands build on each other: the value set in Counter, the deleted
// breakpoint and the status bit all decide what later steps see, so their order matters. The line
// numbers expected are those of polling.pas and change with it.
TEST(Cm3SimGdb, DebugsAProgramOfEachFamily)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    // Only a missing compiler skips the test. Once it is there, missing units, gdb or simulator
    // count as failures.
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString() << " (CMake target velmora_toolchain_tree)";
    ASSERT_TRUE(QFileInfo::exists(unitFolder())) << unitFolder().toStdString();
    ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    const QString simulator = simulatorProgram();
    ASSERT_TRUE(QFileInfo::exists(simulator));

    const struct
    {
        // Goes to the compiler as -Wp and names the case in failure messages; the simulator gets
        // only the arguments beside it.
        const char *device;
        const char *arguments; // of cm3sim
    } cases[] = {
        {"LPC1768", "--device LPC1768"},
        // Flash at 0x80000: the vector table is read there.
        {"ATSAM3X8E", "--flash 0x80000:512K --ram 0x20000000:64K --ram 0x20080000:32K"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        // A new folder per device: a polling.elf found in it can only come from this turn's build,
        // not from the device before.
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("polling.pas"));
        test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("cm3sim/polling.pas"))));
        QProcess fpc;
        fpc.setWorkingDirectory(dir.path());
        // Standard error joins standard output, so the readAll below shows the compiler's messages
        // whichever channel they came on.
        fpc.setProcessChannelMode(QProcess::MergedChannels);
        fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"),
                             QStringLiteral("-Wp") + QLatin1String(c.device),
                             QStringLiteral("-Fu") + unitFolder(), QStringLiteral("-g"),
                             QStringLiteral("-FE") + dir.path(), source});
        // False after 60 s and also when the compiler could not be started; the exit code means
        // something only past this point.
        ASSERT_TRUE(fpc.waitForFinished(60000));
        ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();
        const QString elf = dir.filePath(QStringLiteral("polling.elf"));
        ASSERT_TRUE(QFileInfo::exists(elf));

        // Both memory modes: large engine pages, and exact block bounds.
        for (const char *memory : {"", " --exact-memory"}) {
            // The option carries its own leading blank because it is appended straight to the
            // arguments; an empty string, whose first character is the terminating zero, is the
            // fast mode.
            SCOPED_TRACE(*memory ? "exact memory" : "fast memory");
            GdbSession gdb(elf);
            ASSERT_TRUE(gdb.started());
            // Everything after the bar is a command gdb starts itself, talking to the simulator
            // over its standard input and output.
            QString out = gdb.command(QStringLiteral("target remote | ") + simulator + QLatin1Char(' ')
                                      + QLatin1String(c.arguments) + QLatin1String(memory));
            ASSERT_TRUE(out.contains(QLatin1String("Remote debugging using"))) << out.toStdString();
            // gdb announces the target before the connection has proved itself, so the text
            // checked above can come with a failed connection too.
            ASSERT_FALSE(out.contains(QLatin1String("Remote connection closed"))) << out.toStdString();
            // The simulator is given no program on its command line: the code reaches its memory
            // here. The transfer rate is printed at the end of a load.
            out = gdb.command(QStringLiteral("load"));
            ASSERT_TRUE(out.contains(QLatin1String("Transfer rate"))) << out.toStdString();

            // Routine names are upper case in the debug information.
            out = gdb.command(QStringLiteral("break BUMPCOUNTER"));
            EXPECT_TRUE(out.contains(QLatin1String("Breakpoint 1 at"))) << out.toStdString();
            out = gdb.command(QStringLiteral("continue"));
            EXPECT_TRUE(out.contains(QLatin1String("Breakpoint 1, BUMPCOUNTER () at polling.pas:12")))
                << out.toStdString();
            EXPECT_EQ(annotatedLine(out, source), 12) << out.toStdString();
            out = gdb.command(QStringLiteral("next"));
            EXPECT_EQ(annotatedLine(out, source), 13) << out.toStdString();
            out = gdb.command(QStringLiteral("step"));
            EXPECT_EQ(annotatedLine(out, source), 28) << out.toStdString();

            out = gdb.command(QStringLiteral("print Counter"));
            // The line end belongs to the check: without it 10 or 106 would pass for 1.
            EXPECT_TRUE(out.contains(QLatin1String(" = 1\n"))) << out.toStdString();
            // Assignment in gdb's Pascal is ":="; a plain "=" would compare and leave Counter as
            // it was.
            gdb.command(QStringLiteral("set var Counter := 5"));
            out = gdb.command(QStringLiteral("print counter"));
            EXPECT_TRUE(out.contains(QLatin1String(" = 5\n"))) << out.toStdString();

            out = gdb.command(QStringLiteral("info registers"));
            for (const char *name : {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11",
                                     "r12", "sp", "lr", "pc", "xpsr"})
                EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("(^|\\n)(\\(gdb\\) )?")
                                                            + QLatin1String(name) + QStringLiteral(" +0x"))))
                    << name << "\n" << out.toStdString();

            // Into the polling loop: it spins until gdb is interrupted.
            gdb.command(QStringLiteral("delete 1"));
            gdb.command(QStringLiteral("break FINISHED"));
            // No prompt comes while the program runs, so the wait is for gdb's "Continuing."
            // instead.
            gdb.command(QStringLiteral("continue"), QStringLiteral("Continuing."));
            // Time for the program to get into the loop; an interrupt that came too early would
            // stop it outside WAITREADY.
            QThread::msleep(300);
            gdb.interrupt();
            out = gdb.waitFor(QStringLiteral("(gdb) "));
            EXPECT_TRUE(out.contains(QLatin1String("Program received signal SIGINT"))) << out.toStdString();
            EXPECT_TRUE(out.contains(QLatin1String("WAITREADY"))) << out.toStdString();
            const int loopLine = annotatedLine(out, source);
            // The interrupt can fall on any instruction of the loop, so either of its lines is
            // right.
            EXPECT_TRUE(loopLine == 17 || loopLine == 18) << out.toStdString();

            // What a simulator script does: the status bit set through gdb.
            gdb.command(QStringLiteral("set language c"));
            out = gdb.command(QStringLiteral("set *((int *) 0x40004000) = 1"));
            EXPECT_FALSE(out.contains(QLatin1String("error"))) << out.toStdString();
            gdb.command(QStringLiteral("set language auto"));
            out = gdb.command(QStringLiteral("continue"));
            EXPECT_TRUE(out.contains(QLatin1String("FINISHED () at polling.pas:23"))) << out.toStdString();
            out = gdb.command(QStringLiteral("print Counter"));
            // 101 more than the 5 set through gdb: the program went on from the written value, not
            // from its own 1.
            EXPECT_TRUE(out.contains(QLatin1String(" = 106\n"))) << out.toStdString();

            out = gdb.command(QStringLiteral("kill"));
            EXPECT_TRUE(out.contains(QLatin1String("killed"))) << out.toStdString();
            // gdb gives no prompt after quit, so a line end is awaited.
            gdb.command(QStringLiteral("quit"), QStringLiteral("\n"));
            EXPECT_TRUE(gdb.finish());
        }
    }
}

TEST(Cm3SimGdb, ABreakpointIgnoredAThousandTimesOverCountsEveryHit)
{
    // gdb counts each crossing of a breakpoint with an ignore count: the
    // simulator stops there every time and gdb steps over it and goes on
    // (with vCont, one step; the loop's counter shows no crossing lost or
    // run twice).
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString() << " (CMake target velmora_toolchain_tree)";
    ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("hits.pas"));
    test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("cm3sim/hits.pas"))));
    // At -O2 gdb places both breakpoints past the routine's one statement.
    const struct
    {
        const char *level;
        const char *hitStop;
        const char *countAtHit; // at the 2000th call
        const char *doneStop;
    } cases[] = {
        {"-O-", "Breakpoint 1, HIT () at hits.pas:12", " = 1999\n", "DONE () at hits.pas:17"},
        {"-O2", "Breakpoint 1, HIT () at hits.pas:13", " = 2000\n", "DONE () at hits.pas:18"},
    };
    for (const auto &c : cases) {
        const char *level = c.level;
        SCOPED_TRACE(level);
        QProcess fpc;
        fpc.setWorkingDirectory(dir.path());
        fpc.setProcessChannelMode(QProcess::MergedChannels);
        // Both levels write hits.elf into the same folder, the second over the first, so the exit
        // code, not the file's presence, tells that this level was built.
        fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1768"),
                             QStringLiteral("-Fu") + unitFolder(), QStringLiteral("-g"), QLatin1String(level),
                             QStringLiteral("-FE") + dir.path(), source});
        ASSERT_TRUE(fpc.waitForFinished(60000));
        ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();

        GdbSession gdb(dir.filePath(QStringLiteral("hits.elf")));
        ASSERT_TRUE(gdb.started());
        QString out = gdb.command(QStringLiteral("target remote | ") + simulatorProgram()
                                  + QStringLiteral(" --device LPC1768"));
        ASSERT_TRUE(out.contains(QLatin1String("Remote debugging using"))) << out.toStdString();
        gdb.command(QStringLiteral("load"));
        out = gdb.command(QStringLiteral("break HIT"));
        ASSERT_TRUE(out.contains(QLatin1String("Breakpoint 1 at"))) << out.toStdString();
        // 1999 crossings pass without a stop, so the continue ends at crossing 2000.
        out = gdb.command(QStringLiteral("ignore 1 1999"));
        EXPECT_TRUE(out.contains(QLatin1String("Will ignore next 1999 crossings of breakpoint 1."))) << out.toStdString();
        out = gdb.command(QStringLiteral("continue"));
        EXPECT_TRUE(out.contains(QLatin1String(c.hitStop))) << out.toStdString();
        out = gdb.command(QStringLiteral("print COUNT"));
        EXPECT_TRUE(out.contains(QLatin1String(c.countAtHit))) << out.toStdString();
        out = gdb.command(QStringLiteral("info breakpoints"));
        // Ignored crossings count as hits: 1999 passed over and the one that stopped.
        EXPECT_TRUE(out.contains(QLatin1String("breakpoint already hit 2000 times"))) << out.toStdString();

        gdb.command(QStringLiteral("delete 1"));
        gdb.command(QStringLiteral("break DONE"));
        out = gdb.command(QStringLiteral("continue"));
        EXPECT_TRUE(out.contains(QLatin1String(c.doneStop))) << out.toStdString();
        out = gdb.command(QStringLiteral("print COUNT"));
        // At -O- the rest of the interrupted call turns 1999 into 2000; at -O2 the value was 2000
        // already and stays. Either way no call follows the 2000th.
        EXPECT_TRUE(out.contains(QLatin1String(" = 2000\n"))) << out.toStdString();
        out = gdb.command(QStringLiteral("kill"));
        EXPECT_TRUE(out.contains(QLatin1String("killed"))) << out.toStdString();
        gdb.command(QStringLiteral("quit"), QStringLiteral("\n"));
        EXPECT_TRUE(gdb.finish());
    }
}

// gdb against the simulator: Pascal programs built with the installation's
// compiler, debugged through `target remote | cm3sim ...` with plain command
// lines at annotation level 1, the way the IDE drives gdb.
#include "tests/support/TestSupport.h"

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

namespace {

QString treeFile(const QString &relative)
{
    return QDir(QStringLiteral(VELMORA_INSTALL_TREE)).filePath(relative);
}

// The run-time units the tool-chain build made (the ones Libs/System.ecl holds).
QString unitFolder()
{
    return QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
}

// The simulator under test: the installation's, or the one VELMORA_CM3SIM
// names (a build with the other Unicorn).
QString simulatorProgram()
{
    const QString other = qEnvironmentVariable("VELMORA_CM3SIM");
    return other.isEmpty() ? treeFile(QStringLiteral("Bin/cm3sim")) : other;
}

QString gdbProgram()
{
    const QString own = treeFile(QStringLiteral("Bin/gdb"));
    return QFileInfo::exists(own) ? own : QStandardPaths::findExecutable(QStringLiteral("gdb-multiarch"));
}

// One gdb process fed command lines on its standard input.
class GdbSession
{
public:
    explicit GdbSession(const QString &elf)
    {
        m_gdb.setProcessChannelMode(QProcess::MergedChannels);
        m_gdb.start(gdbProgram(), {QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("--annotate=1"), elf});
        m_started = m_gdb.waitForStarted(10000);
        waitFor(QStringLiteral("(gdb) "));
    }
    ~GdbSession()
    {
        if (m_gdb.state() != QProcess::NotRunning) {
            m_gdb.kill();
            m_gdb.waitForFinished(5000);
        }
    }
    bool started() const { return m_started; }

    // Sends a command and returns what gdb printed up to its next prompt.
    QString command(const QString &line, const QString &until = QStringLiteral("(gdb) "))
    {
        m_gdb.write(line.toUtf8() + '\n');
        return waitFor(until);
    }

    // gdb's output up to and including `until` (or all of it after 30 s).
    QString waitFor(const QString &until)
    {
        QElapsedTimer clock;
        clock.start();
        int at;
        while ((at = m_pending.indexOf(until)) < 0 && clock.elapsed() < 30000
               && m_gdb.state() != QProcess::NotRunning) {
            m_gdb.waitForReadyRead(100);
            m_pending += QString::fromUtf8(m_gdb.readAll());
        }
        if (at < 0) {
            const QString all = m_pending;
            m_pending.clear();
            return all;
        }
        const QString out = m_pending.left(at + until.size());
        m_pending.remove(0, at + until.size());
        return out;
    }

    // What a Ctrl-C in gdb's terminal does: gdb sends the interrupt byte.
    void interrupt() { ::kill(pid_t(m_gdb.processId()), SIGINT); }

    // True when gdb ends by itself, with exit code 0.
    bool finish()
    {
        if (m_gdb.state() != QProcess::NotRunning && !m_gdb.waitForFinished(10000))
            return false;
        return m_gdb.exitStatus() == QProcess::NormalExit && m_gdb.exitCode() == 0;
    }

private:
    QProcess m_gdb;
    QString m_pending;
    bool m_started = false;
};

// The line of a stop annotation for `file`: "\032\032FILE:LINE:OFFSET:beg:0xADDR".
int annotatedLine(const QString &output, const QString &file)
{
    const QRegularExpression re(QStringLiteral("\x1a\x1a") + QRegularExpression::escape(file)
                                + QStringLiteral(":(\\d+):\\d+:beg:0x[0-9a-f]+"));
    const QRegularExpressionMatch m = re.match(output);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(Cm3SimGdb, DebugsAProgramOfEachFamily)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    if (!QFileInfo::exists(compiler))
        GTEST_SKIP() << "no compiler at " << compiler.toStdString() << " (CMake target velmora_toolchain_tree)";
    ASSERT_TRUE(QFileInfo::exists(unitFolder())) << unitFolder().toStdString();
    ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    const QString simulator = simulatorProgram();
    ASSERT_TRUE(QFileInfo::exists(simulator));

    const struct
    {
        const char *device;
        const char *arguments; // of cm3sim
    } cases[] = {
        {"LPC1768", "--device LPC1768"},
        // Flash at 0x80000: the vector table is read there.
        {"ATSAM3X8E", "--flash 0x80000:512K --ram 0x20000000:64K --ram 0x20080000:32K"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("polling.pas"));
        test::writeFile(source, test::readFile(test::dataPath(QStringLiteral("cm3sim/polling.pas"))));
        QProcess fpc;
        fpc.setWorkingDirectory(dir.path());
        fpc.setProcessChannelMode(QProcess::MergedChannels);
        fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"),
                             QStringLiteral("-Wp") + QLatin1String(c.device),
                             QStringLiteral("-Fu") + unitFolder(), QStringLiteral("-g"),
                             QStringLiteral("-FE") + dir.path(), source});
        ASSERT_TRUE(fpc.waitForFinished(60000));
        ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();
        const QString elf = dir.filePath(QStringLiteral("polling.elf"));
        ASSERT_TRUE(QFileInfo::exists(elf));

        // Both memory modes: large engine pages, and exact block bounds.
        for (const char *memory : {"", " --exact-memory"}) {
            SCOPED_TRACE(*memory ? "exact memory" : "fast memory");
            GdbSession gdb(elf);
            ASSERT_TRUE(gdb.started());
            QString out = gdb.command(QStringLiteral("target remote | ") + simulator + QLatin1Char(' ')
                                      + QLatin1String(c.arguments) + QLatin1String(memory));
            ASSERT_TRUE(out.contains(QLatin1String("Remote debugging using"))) << out.toStdString();
            ASSERT_FALSE(out.contains(QLatin1String("Remote connection closed"))) << out.toStdString();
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
            EXPECT_TRUE(out.contains(QLatin1String(" = 1\n"))) << out.toStdString();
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
            gdb.command(QStringLiteral("continue"), QStringLiteral("Continuing."));
            QThread::msleep(300);
            gdb.interrupt();
            out = gdb.waitFor(QStringLiteral("(gdb) "));
            EXPECT_TRUE(out.contains(QLatin1String("Program received signal SIGINT"))) << out.toStdString();
            EXPECT_TRUE(out.contains(QLatin1String("WAITREADY"))) << out.toStdString();
            const int loopLine = annotatedLine(out, source);
            EXPECT_TRUE(loopLine == 17 || loopLine == 18) << out.toStdString();

            // What a simulator script does: the status bit set through gdb.
            gdb.command(QStringLiteral("set language c"));
            out = gdb.command(QStringLiteral("set *((int *) 0x40004000) = 1"));
            EXPECT_FALSE(out.contains(QLatin1String("error"))) << out.toStdString();
            gdb.command(QStringLiteral("set language auto"));
            out = gdb.command(QStringLiteral("continue"));
            EXPECT_TRUE(out.contains(QLatin1String("FINISHED () at polling.pas:23"))) << out.toStdString();
            out = gdb.command(QStringLiteral("print Counter"));
            EXPECT_TRUE(out.contains(QLatin1String(" = 106\n"))) << out.toStdString();

            out = gdb.command(QStringLiteral("kill"));
            EXPECT_TRUE(out.contains(QLatin1String("killed"))) << out.toStdString();
            gdb.command(QStringLiteral("quit"), QStringLiteral("\n"));
            EXPECT_TRUE(gdb.finish());
        }
    }
}

#pragma once
// What the tests that debug under the simulator share: the simulator and gdb
// they run, one gdb process fed command lines, and the stop annotations it
// prints at annotation level 1.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <csignal>

namespace velmora::test::compiler {

// The simulator under test: the installation's, or the one VELMORA_CM3SIM
// names (a build with the other Unicorn).
inline QString simulatorProgram()
{
    const QString other = qEnvironmentVariable("VELMORA_CM3SIM");
    return other.isEmpty() ? treeFile(QStringLiteral("Bin/cm3sim")) : other;
}

inline QString gdbProgram()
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
inline int annotatedLine(const QString &output, const QString &file)
{
    const QRegularExpression re(QStringLiteral("\x1a\x1a") + QRegularExpression::escape(file)
                                + QStringLiteral(":(\\d+):\\d+:beg:0x[0-9a-f]+"));
    const QRegularExpressionMatch m = re.match(output);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace velmora::test::compiler

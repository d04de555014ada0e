#include "platform/ChildProcess.h"

#include <QMetaObject>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace velmora::platform {

TChildProcess::TChildProcess(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<velmora::platform::TChildResult>();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_process.state() != QProcess::NotRunning) {
            m_timedOut = true;
            m_process.kill();
        }
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { readChannel(QProcess::StandardOutput, false); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { readChannel(QProcess::StandardError, false); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        readChannel(QProcess::StandardOutput, true);
        readChannel(QProcess::StandardError, true);
        TChildResult result;
        result.exitCode = exitCode;
        if (m_timedOut)
            result.outcome = TChildResult::TimedOut;
        else if (status == QProcess::CrashExit)
            result.outcome = TChildResult::Crashed;
        else
            result.outcome = TChildResult::Exited;
        finish(result);
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a closed pipe: finished() follows
        TChildResult result;
        result.outcome = TChildResult::FailedToStart;
        result.exitCode = -1;
        result.errorText = m_process.errorString();
        if (m_starting) {
            // Not from inside start(): the caller may not be ready for it.
            QMetaObject::invokeMethod(this, [this, result] { finish(result); }, Qt::QueuedConnection);
        } else {
            finish(result);
        }
    });
}

TChildProcess::~TChildProcess()
{
    m_timer.stop();
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TChildProcess::start()
{
    if (m_active || m_process.state() != QProcess::NotRunning)
        return false;
    m_active = true;
    m_timedOut = false;
    m_pendingOut.clear();
    m_pendingErr.clear();
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    m_process.setWorkingDirectory(m_workingDirectory);
#ifdef Q_OS_LINUX
    if (m_endsWithParent) {
        // In the new process, before it runs the program: the signal comes
        // when this program's thread that started it ends. A program that
        // ended already while the process was being made is not waited for.
        const pid_t parent = ::getpid();
        m_process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
        });
    } else {
        m_process.setChildProcessModifier({});
    }
#endif
    if (m_timeLimitMs > 0)
        m_timer.start(m_timeLimitMs);
    m_starting = true;
    m_process.start(QIODevice::ReadWrite);
    m_starting = false;
    return true;
}

bool TChildProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

bool TChildProcess::writeLine(const QString &line)
{
    // While it starts, the bytes wait in the write buffer.
    if (m_process.state() == QProcess::NotRunning)
        return false;
    QString text = line;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    QByteArray bytes = text.toUtf8();
    bytes += '\n';
    return m_process.write(bytes) == bytes.size();
}

bool TChildProcess::writeBytes(const QByteArray &bytes)
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    if (m_process.write(bytes) != bytes.size())
        return false;
    // QProcess hands its buffer to the pipe in a later turn of the event
    // loop, after whatever else is queued for that turn (in the program, the
    // windows' repaints): a reader waiting on each line would wait for all of
    // it. Into the pipe now, as far as it takes it without waiting.
    if (m_process.state() == QProcess::Running)
        m_process.waitForBytesWritten(0);
    return true;
}

void TChildProcess::closeInput()
{
    m_process.closeWriteChannel();
}

void TChildProcess::terminate()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.terminate();
}

bool TChildProcess::interrupt()
{
    const qint64 pid = m_process.processId();
    return m_process.state() == QProcess::Running && pid > 0 && ::kill(pid_t(pid), SIGINT) == 0;
}

void TChildProcess::kill()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

bool TChildProcess::waitForEnd(int ms)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(ms) || m_process.state() == QProcess::NotRunning;
}

void TChildProcess::readChannel(QProcess::ProcessChannel channel, bool atEnd)
{
    const bool out = channel == QProcess::StandardOutput;
    if (out && m_outputMode == Chunks) {
        const QByteArray chunk = m_process.readAllStandardOutput();
        if (!chunk.isEmpty())
            emit standardOutputChunk(chunk);
        return;
    }
    QByteArray &pending = out ? m_pendingOut : m_pendingErr;
    pending += out ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = pending.indexOf('\n', start);
        if (nl < 0)
            break;
        qsizetype end = nl;
        if (end > start && pending.at(end - 1) == '\r')
            --end;
        const QByteArray line = pending.mid(start, end - start);
        start = nl + 1;
        if (out)
            emit standardOutputLine(line);
        else
            emit standardErrorLine(line);
    }
    pending.remove(0, start);
    // A line without end is cut into lines of MaxLineLength bytes: what
    // waits for its end stays bounded.
    while (pending.size() > MaxLineLength) {
        const QByteArray line = pending.left(MaxLineLength);
        pending.remove(0, MaxLineLength);
        if (out)
            emit standardOutputLine(line);
        else
            emit standardErrorLine(line);
    }
    if (atEnd && !pending.isEmpty()) {
        QByteArray line = pending;
        pending.clear();
        if (line.endsWith('\r'))
            line.chop(1);
        if (out)
            emit standardOutputLine(line);
        else
            emit standardErrorLine(line);
    }
}

void TChildProcess::finish(const TChildResult &result)
{
    if (!m_active)
        return;
    m_active = false;
    m_timer.stop();
    emit done(result);
}

} // namespace velmora::platform

#pragma once

// One child process, run without a shell: the program and an argument list,
// its standard output and standard error delivered line by line as signals,
// one-line writes to its standard input, an optional time limit, and one
// done() signal at the end that tells a normal exit, a crash, a time-out and
// a program that could not be started apart.
//
// Lines end at a line feed; a carriage return before it is dropped. A line
// cut between two reads waits for its end; a last line without an end is
// delivered when the process ends, before done(). Lines are the bytes the
// process wrote (the caller knows their encoding).
//
// In chunk mode (for programs that write prompts without a line end, such as
// gdb) standard output is delivered as it arrives instead, byte for byte,
// by standardOutputChunk(); standard error stays in lines.
//
// done() is emitted exactly once per start(), always from the event loop
// (never from inside start()), and never while the object is destroyed:
// destroying it kills a process that still runs and waits for its end.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace velmora::platform {

struct TChildResult {
    enum Outcome {
        Exited,        // ended by itself; exitCode holds its exit code
        Crashed,       // ended by a signal it did not catch
        TimedOut,      // killed when the time limit ran out
        FailedToStart, // the program does not exist or cannot be run
    };
    Outcome outcome = Exited;
    int exitCode = 0;
    // The system's reason when the program could not be started.
    QString errorText;
};

class TChildProcess : public QObject
{
    Q_OBJECT
public:
    // The longest line delivered: a longer one comes in pieces of this size.
    static constexpr qsizetype MaxLineLength = 1 << 20;

    explicit TChildProcess(QObject *parent = nullptr);
    ~TChildProcess() override;

    void setProgram(const QString &program) { m_program = program; }
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    void setWorkingDirectory(const QString &folder) { m_workingDirectory = folder; }
    // Milliseconds from the start after which the process is killed; 0 (the
    // default) sets no limit.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    // How standard output is delivered; set before start(). Lines (the
    // default): standardOutputLine(). Chunks: standardOutputChunk() with the
    // bytes of each read, nothing held back and nothing removed.
    enum OutputMode { Lines, Chunks };
    void setOutputMode(OutputMode mode) { m_outputMode = mode; }
    // The process is killed (SIGKILL) when this program ends, however it
    // ends, killed included; set before start(). Off by default.
    void setEndsWithParent(bool on) { m_endsWithParent = on; }
    OutputMode outputMode() const { return m_outputMode; }

    const QString &program() const { return m_program; }
    const QStringList &arguments() const { return m_arguments; }

    // Starts the program. False when a process of this object still runs
    // (nothing happens then); otherwise done() follows, also when the
    // program cannot be started.
    bool start();
    bool isRunning() const;
    // The running process's id (0 when none runs).
    qint64 processId() const { return isRunning() ? m_process.processId() : 0; }

    // Writes `line` and a line feed to the process's standard input, with
    // every carriage return and line feed inside it removed, so one write is
    // always one line (UTF-8). False when no process runs.
    bool writeLine(const QString &line);
    // Writes the bytes as they are (the caller ends its own lines), into the
    // pipe before returning while the pipe has room. False when no process
    // runs.
    bool writeBytes(const QByteArray &bytes);
    // Closes the process's standard input: it reads the end of its input.
    void closeInput();
    // Asks the process to end (SIGTERM) / ends it (SIGKILL); done() follows.
    void terminate();
    void kill();
    // Sends SIGINT, as Ctrl+C at a terminal would (gdb stops its target);
    // false when no process runs.
    bool interrupt();
    // Waits up to `ms` for the process to end; true when it no longer runs.
    // The process's last output and done() are delivered from inside this
    // call when it ends during the wait.
    bool waitForEnd(int ms);

signals:
    void standardOutputLine(const QByteArray &line);
    void standardErrorLine(const QByteArray &line);
    void standardOutputChunk(const QByteArray &chunk);
    void done(const velmora::platform::TChildResult &result);

private:
    void readChannel(QProcess::ProcessChannel channel, bool atEnd);
    void finish(const TChildResult &result);

    QProcess m_process;
    QTimer m_timer;
    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    int m_timeLimitMs = 0;
    OutputMode m_outputMode = Lines;
    bool m_endsWithParent = false;
    QByteArray m_pendingOut;
    QByteArray m_pendingErr;
    bool m_active = false;   // started and done() not yet emitted
    bool m_starting = false; // inside start()
    bool m_timedOut = false;
};

} // namespace velmora::platform

Q_DECLARE_METATYPE(velmora::platform::TChildResult)

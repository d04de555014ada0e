#pragma once

// The debug back ends: what stands between the session driver and the
// target. A back end starts and stops its GDB server, queues the gdb
// commands that attach gdb to that server and load the program, and runs
// the flash operations outside a session.
//
// TEmbeddedDebugger does the work once, over three answers each back end
// gives:
//   ServerCommand  the server's program and arguments (none: no server);
//   ServerPort     the TCP port it listens on, on 127.0.0.1 (0: none);
//   RemoteTarget   the argument of gdb's "target remote" ("127.0.0.1:2331",
//                  or "| /tree/Bin/cm3sim --device LPC1768" for the simulator,
//                  each word of that shell command quoted for sh).
// Starting the server: the port must be free on 127.0.0.1 before the start
// (else a kind-20 row naming the port and the server is not started: the
// session would talk to somebody else's server); the server is a child
// process run without a shell; serverReady() follows once something listens
// on the port, serverFailed() when the server exits before or does not
// listen within ServerStartTimeout. The listener must be the server's own
// (a socket of the server or of a process it started): another program
// listening on the port first, even another user's, is refused like a busy
// port. A server that exits later gives
// serverEnded(). Every wait is a timer: nothing here runs an event loop.
//
// The subclasses only build arguments and commands: TJLINKDebugger and
// TOpenOCDDebugger (their own files) and TEmbeddedSimulator (a pipe to
// cm3sim, no server). Qt Core only.

#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/debug/EmbeddedSimulatorUtils.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace velmora::core {
class TDebuggerSettings;
class TIDEProject;
} // namespace velmora::core

namespace velmora::platform {
class TChildProcess;
struct TChildResult;
} // namespace velmora::platform

namespace velmora::toolchain {

class TIDEDebugger;

// Kind-20 rows of the back ends (and their texts' single place).
void AddDebuggerMessage(const QString &text);

// True when nothing listens on 127.0.0.1:port and a listener could bind it.
bool LoopbackPortFree(int port);
// True when a connection to 127.0.0.1:port is accepted.
bool LoopbackPortListening(int port);
// The sockets (their inode numbers) listening where a connection to
// 127.0.0.1:port goes: on 127.0.0.1 or on every address, IPv4 or IPv6
// (/proc/net/tcp and tcp6, every user's). False when those cannot be read.
bool LoopbackListeners(int port, QSet<quint64> &inodes);
// The sockets the process and its descendants hold (/proc/PID/fd).
QSet<quint64> ProcessTreeSockets(qint64 pid);

// A process as /proc shows it: its id and its start time (in clock ticks
// since boot), so that an id the system gave to a later process is not
// taken for it.
struct TProcessIdentity {
    qint64 pid = 0;
    quint64 started = 0;
    bool operator==(const TProcessIdentity &o) const { return pid == o.pid && started == o.started; }
};
// The living descendants of a process (children first), from /proc.
QList<TProcessIdentity> ProcessDescendants(qint64 pid);
// True while that process runs (a zombie has ended).
bool ProcessAlive(const TProcessIdentity &process);
// Waits up to `ms` for the processes to end, then kills (SIGKILL) those
// that still run and waits for their end; true when none had to be killed.
bool EndProcesses(const QList<TProcessIdentity> &processes, int ms);

// Tells when the first of some processes ends (ended(), once), whoever
// their parent is: a process descriptor per process that becomes readable
// at its end, or where the system gives none, a look at /proc every
// PollInterval ms. A process that has already ended when the watch starts
// ends it at the next turn of the event loop.
class TProcessWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollInterval = 100;
    explicit TProcessWatch(const QList<TProcessIdentity> &processes, QObject *parent = nullptr);
    ~TProcessWatch() override;

signals:
    void ended();

private:
    void check();

    QList<TProcessIdentity> m_processes;
    QList<int> m_descriptors;
    QTimer m_poll;
    bool m_told = false;
};

class TEmbeddedDebugger : public QObject
{
    Q_OBJECT
public:
    enum FlashKind { flashErase = 0, flashWrite = 1, flashRead = 2, flashVerify = 3 };
    static constexpr int ServerStartTimeout = 10000; // ms until the server must listen
    static constexpr int ServerPollInterval = 20;    // ms between two looks at the port
    static constexpr int ServerLastLines = 3;        // lines of its output a failed start names
    static constexpr int ServerKeptLines = 200;      // lines of its output kept (ServerOutput)

    TEmbeddedDebugger(TIDEDebugger *owner, int id, const QString &shortName, const QString &displayName,
                      bool isHardware, bool canFlash);
    ~TEmbeddedDebugger() override;

    TIDEDebugger *Owner() const { return m_owner; }
    int Id() const { return m_id; }
    const QString &ShortName() const { return m_shortName; }     // "JLINK", "OCD", "SIM"
    const QString &DisplayName() const { return m_displayName; } // the main window's debugger label
    bool IsHardware() const { return m_isHardware; }
    bool CanFlash() const { return m_canFlash; }

    // Copies of the debugger settings of the same names, taken by LoadSettings.
    bool UseFlash = false;
    bool FlashAfterCompile = false;
    bool ShowFlashToolBar = false;

    // --- The three answers -------------------------------------------------
    // The server's command for the current project: false when there is no
    // server to start (the simulator) or it cannot be built; `error` then
    // holds the kind-20 text ("" for "no server").
    virtual bool ServerCommand(TCompilerCommand &command, QString &error) const;
    // The port the server listens on (0 without a server).
    virtual int ServerPort() const { return 0; }
    // The argument of "target remote".
    virtual QString RemoteTarget() const = 0;

    // --- Operations --------------------------------------------------------
    // Kind 0 erase, 1 write the project's HEX file, 2 read the chip into
    // fileName, 3 verify. The base does nothing.
    virtual void FlashOperation(int kind, const QString &fileName);
    // Copies the settings this back end uses (the base: the three flags).
    virtual void LoadSettings();
    // Starts the server (see above); true when it was started: serverReady()
    // or serverFailed() follows from the event loop. The text a failure
    // reports is added as a kind-20 row.
    virtual bool StartServer();
    // Ends the server when one runs (and waits for its end).
    virtual void StopServer();
    // Queues, through the owner, the commands that attach gdb to the target,
    // load the program and run it to main: the owner's connection to
    // RemoteTarget() (ConnectRemote: "target remote" and its check), then
    // the back end's continuation (ConnectCommands).
    virtual void ConnectTarget(const QString &elfPath);
    // The commands after "target remote" (the base: "file", "load",
    // "set language c", "break main", "monitor reset", "c").
    virtual QList<TGdbCommand> ConnectCommands(const QString &elfPath) const;

    void EraseFlash() { FlashOperation(flashErase, QString()); }
    void WriteFlash() { FlashOperation(flashWrite, QString()); }
    void ReadFlash(const QString &fileName) { FlashOperation(flashRead, fileName); }
    void VerifyFlash() { FlashOperation(flashVerify, QString()); }

    bool ServerRunning() const;
    // The server's last output lines (for the tests and the messages).
    const QStringList &ServerOutput() const { return m_serverOutput; }

signals:
    void serverReady();
    void serverFailed(const QString &reason);
    void serverEnded();

protected:
    // The settings and project the answers are built from (may be null).
    static const core::TDebuggerSettings *DebuggerSettings();
    static core::TIDEProject *Project();
    // The current project's device name ('' without a project).
    static QString ProjectDevice();

private:
    void pollServer();
    void serverDone(const platform::TChildResult &result);

    TIDEDebugger *m_owner;
    int m_id;
    QString m_shortName;
    QString m_displayName;
    bool m_isHardware;
    bool m_canFlash;
    platform::TChildProcess *m_server = nullptr;
    QTimer m_poll;
    int m_pollLeft = 0;
    int m_port = 0;
    bool m_ready = false;
    QStringList m_serverOutput;
};

// gdb's simulator in place of "target sim": cm3sim behind a pipe target.
class TEmbeddedSimulator : public TEmbeddedDebugger
{
    Q_OBJECT
public:
    explicit TEmbeddedSimulator(TIDEDebugger *owner);

    // "| <tree>/Bin/cm3sim --device <the project's device>", the path and
    // the device each one word of sh (gdb runs it through /bin/sh -c)
    QString RemoteTarget() const override;
    void StopServer() override {}
    // "maint set target-async off" comes first (see the driver), then
    // "file", "target remote", "load", "set language c"; the start-up break
    // and "continue" are the driver's (it keeps one location of "main").
    void ConnectTarget(const QString &elfPath) override;
};

// The hardware back end named by the settings' SolutionName among the
// owner's back ends ("JLINK" or "OCD"; J-Link for anything else).
TEmbeddedDebugger *SelectDebugger(TIDEDebugger *owner, const QString &solutionName);

} // namespace velmora::toolchain

/*
 * Runs the server process behind a debugger back end, finds out when gdb can connect to it, and
 * sends gdb the commands that load a program. StartServer only launches the process; a timer then
 * looks for a listener on the port and compares its socket inodes with those held by the server's
 * process tree. The outcome arrives as a signal: serverReady, serverFailed or, after it was ready,
 * serverEnded. The process helpers read /proc and pair each process id with its start time,
 * because Linux reuses ids.
 */
#include "toolchain/debug/EmbeddedDebuggerUtils.h"

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/ChildProcess.h"
#include "platform/CommandQuoting.h"
#include "platform/InstallPaths.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHash>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::toolchain {

void AddDebuggerMessage(const QString &text)
{
    AddMessage(QString(), QString(), text, 20);
}

namespace {

// The cast keeps 16 bits only, so callers check for 1 to 65535 first. Port and address are stored
// in network byte order.
sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

QString portInUse(int port)
{
    return QStringLiteral("Debugging process error: port %1 on 127.0.0.1 is in use by another program.").arg(port);
}

} // namespace

// Tries a real bind and releases the port again. The answer holds for that moment only, which is
// why pollServer later checks whose listener it finds.
bool LoopbackPortFree(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Like a server would bind it (SO_REUSEADDR ignores sockets in TIME_WAIT).
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return free;
}

// Makes a real connection, which the listening program gets to see. pollServer therefore uses this
// only when the kernel's socket tables cannot be read.
bool LoopbackPortListening(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a = loopback(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return up;
}

// Returns whether at least one table could be read, not whether a listener was found: true with an
// empty set means that nobody listens.
bool LoopbackListeners(int port, QSet<quint64> &inodes)
{
    inodes.clear();
    bool read = false;
    // The tables write the port as four upper-case hexadecimal digits: 3333 becomes 0D05.
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f{QString::fromLatin1(table)};
        if (!f.open(QIODevice::ReadOnly))
            continue;
        read = true;
        // (A proc file has no size: read up to a bound, line by line.)
        const QList<QByteArray> lines = f.read(16 << 20).split('\n');
        for (qsizetype n = 1; n < lines.size(); ++n) { // line 0: the heading
            const QList<QByteArray> fields = lines.at(n).simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != "0A") // LISTEN
                continue;
            const QList<QByteArray> local = fields.at(1).split(':');
            if (local.size() != 2 || local.at(1) != portHex)
                continue;
            const QByteArray &address = local.at(0);
            // 127.0.0.1 and 0.0.0.0; :: and ::ffff:127.0.0.1 (words in host order).
            const bool reached = address == "0100007F" || address == "00000000"
                                 || address == "00000000000000000000000000000000"
                                 || address == "0000000000000000FFFF00000100007F";
            if (reached)
                inodes.insert(fields.at(9).toULongLong());
        }
    }
    return read;
}

namespace {

// "PID (COMM) STATE PPID ... STARTTIME ...": COMM may hold blanks and
// brackets, so the fields are counted after its closing bracket.
struct TProcStat {
    bool read = false;
    char state = '?';
    qint64 parent = 0;
    quint64 started = 0;
};
TProcStat procStat(qint64 pid)
{
    TProcStat st;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return st;
    const QByteArray text = stat.read(4096);
    // The +2 steps over the bracket and the blank after it, so index 0 is the state, field 3 of
    // the line. An index here is the field number less 3.
    const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 20)
        return st;
    st.read = true;
    st.state = rest.at(0).isEmpty() ? '?' : rest.at(0).at(0);
    st.parent = rest.at(1).toLongLong();
    st.started = rest.at(19).toULongLong(); // field 22 of the line
    return st;
}

} // namespace

// Takes one snapshot of all processes and walks it breadth first from `pid`, which is not itself
// in the result. Zombies and dead processes are left out.
QList<TProcessIdentity> ProcessDescendants(qint64 pid)
{
    QList<TProcessIdentity> found;
    if (pid <= 0)
        return found;
    // Parents of every process, to find the descendants.
    QHash<qint64, QList<TProcessIdentity>> children;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : all) {
        bool number = false;
        const qint64 p = entry.toLongLong(&number);
        if (!number)
            continue;
        const TProcStat st = procStat(p);
        if (st.read && st.state != 'Z' && st.state != 'X')
            children[st.parent].append({p, st.started});
    }
    QList<qint64> todo{pid};
    for (qsizetype i = 0; i < todo.size() && found.size() < 10000; ++i)
        for (const TProcessIdentity &child : children.value(todo.at(i))) {
            found.append(child);
            todo.append(child.pid);
        }
    return found;
}

bool ProcessAlive(const TProcessIdentity &process)
{
    const TProcStat st = procStat(process.pid);
    // A different start time means that the id now belongs to a later process, so the one asked
    // about has ended.
    return st.read && st.started == process.started && st.state != 'Z' && st.state != 'X';
}

// Blocks the caller: up to `ms` for the processes to end by themselves, then up to a second more
// after SIGKILL. True means that none had to be killed; an empty list gives true at once.
bool EndProcesses(const QList<TProcessIdentity> &processes, int ms)
{
    QElapsedTimer clock;
    clock.start();
    const auto anyAlive = [&] {
        return std::any_of(processes.begin(), processes.end(), [](const TProcessIdentity &p) { return ProcessAlive(p); });
    };
    while (anyAlive() && clock.elapsed() < ms)
        QThread::msleep(10);
    bool clean = true;
    // Each process is looked up again just before its signal, so one that ended in the meantime,
    // or whose id has passed on, is not signalled.
    for (const TProcessIdentity &p : processes)
        if (ProcessAlive(p)) {
            clean = false;
            ::kill(pid_t(p.pid), SIGKILL);
        }
    // A killed process takes a moment to end.
    clock.restart();
    while (!clean && anyAlive() && clock.elapsed() < 1000)
        QThread::msleep(5);
    return clean;
}

// Watches each process through a pidfd, which becomes readable when the process ends, and falls
// back to the timer for those without one.
TProcessWatch::TProcessWatch(const QList<TProcessIdentity> &processes, QObject *parent)
    : QObject(parent), m_processes(processes)
{
    bool polled = false;
    for (const TProcessIdentity &p : processes) {
        // (glibc 2.36's declaration of pidfd_open lacks C linkage.)
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(p.pid), 0));
        if (fd < 0) {
            // One failure is enough to start the timer, and check() then looks at the whole list.
            // A process that has already ended also lands here.
            polled = true;
            continue;
        }
        // A QSocketNotifier does not close its descriptor, so the list is kept for the destructor.
        m_descriptors.append(fd);
        auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &TProcessWatch::check);
    }
    m_poll.setInterval(PollInterval);
    connect(&m_poll, &QTimer::timeout, this, &TProcessWatch::check);
    if (polled)
        m_poll.start();
    // The id may have gone to a later process before its descriptor was
    // taken: the start time tells, at the first look.
    QMetaObject::invokeMethod(this, &TProcessWatch::check, Qt::QueuedConnection);
}

TProcessWatch::~TProcessWatch()
{
    for (int fd : std::as_const(m_descriptors))
        ::close(fd);
}

// Reports once, as soon as the first of the processes has ended, without waiting for the others.
// With an empty list it never reports.
void TProcessWatch::check()
{
    if (m_told)
        return;
    if (std::all_of(m_processes.begin(), m_processes.end(), [](const TProcessIdentity &p) { return ProcessAlive(p); }))
        return;
    // Set before the signal, so that a handler which leads back here finds the work done.
    m_told = true;
    m_poll.stop();
    // A pidfd stays readable after the end of its process, so an enabled notifier would fire again
    // on every turn of the event loop.
    for (QSocketNotifier *n : findChildren<QSocketNotifier *>())
        n->setEnabled(false);
    emit ended();
}

// Inodes of the sockets held by `pid` and its descendants; a server started through a wrapper
// script is found this way too. A process whose fd folder cannot be read adds nothing.
QSet<quint64> ProcessTreeSockets(qint64 pid)
{
    QSet<quint64> sockets;
    if (pid <= 0)
        return sockets;
    QList<qint64> tree{pid};
    for (const TProcessIdentity &p : ProcessDescendants(pid))
        tree.append(p.pid);
    for (qint64 p : tree) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(p));
        // QDir::System is needed because the links of sockets point to no existing file, and QDir
        // lists such broken links only with it.
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // "socket:[INODE]"
            char target[64];
            const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const QByteArray link(target, int(n));
            // Eight characters stand before the number and one after it: "socket:[12345]" has 14,
            // which leaves 14 - 9 = 5 digits.
            if (link.startsWith("socket:[") && link.endsWith(']'))
                sockets.insert(link.mid(8, link.size() - 9).toULongLong());
        }
    }
    return sockets;
}

TEmbeddedDebugger::TEmbeddedDebugger(TIDEDebugger *owner, int id, const QString &shortName,
                                     const QString &displayName, bool isHardware, bool canFlash)
    : QObject(nullptr)
    , m_owner(owner)
    , m_id(id)
    , m_shortName(shortName)
    , m_displayName(displayName)
    , m_isHardware(isHardware)
    , m_canFlash(canFlash)
{
    m_poll.setInterval(ServerPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &TEmbeddedDebugger::pollServer);
}

TEmbeddedDebugger::~TEmbeddedDebugger()
{
    // Disconnected first, so that the end of the process does not call serverDone on an object
    // being destroyed.
    if (m_server) {
        // Destroying the process object kills it and waits for its end.
        disconnect(m_server, nullptr, this, nullptr);
        delete m_server;
        m_server = nullptr;
    }
}

// The default offers no server. StartServer then returns false and, as the error is empty, shows
// no message.
bool TEmbeddedDebugger::ServerCommand(TCompilerCommand &, QString &error) const
{
    error.clear();
    return false;
}

void TEmbeddedDebugger::FlashOperation(int, const QString &) {}

void TEmbeddedDebugger::LoadSettings()
{
    // Without settings the fields keep the values they have.
    if (const core::TDebuggerSettings *s = DebuggerSettings()) {
        UseFlash = s->UseFlash;
        FlashAfterCompile = s->FlashAfterCompile;
        ShowFlashToolBar = s->ShowFlashToolBar;
    }
}

// True means launched or already running, not ready to be connected to: callers wait for
// serverReady or serverFailed.
bool TEmbeddedDebugger::StartServer()
{
    if (ServerRunning())
        return true;
    TCompilerCommand command;
    QString error;
    if (!ServerCommand(command, error) || command.program().isEmpty()) {
        if (!error.isEmpty())
            AddDebuggerMessage(error);
        return false;
    }
    m_port = ServerPort();
    // Checked before the launch, so that a port taken by another program is reported as such. A
    // port of 0 or less means there is none to watch.
    if (m_port > 0 && !LoopbackPortFree(m_port)) {
        AddDebuggerMessage(portInUse(m_port));
        return false;
    }
    m_serverOutput.clear();
    m_ready = false;
    m_server = new platform::TChildProcess(this);
    m_server->setProgram(command.program());
    m_server->setArguments(command.arguments());
    // The server's last lines only (a server may talk for hours).
    const auto keep = [this](const QByteArray &line) {
        m_serverOutput.append(QString::fromUtf8(line.left(4096)));
        if (m_serverOutput.size() > ServerKeptLines)
            m_serverOutput.removeFirst();
    };
    // Connected before start(), so that a failure to start and the first lines of output are not
    // missed.
    connect(m_server, &platform::TChildProcess::standardOutputLine, this, keep);
    connect(m_server, &platform::TChildProcess::standardErrorLine, this, keep);
    connect(m_server, &platform::TChildProcess::done, this, &TEmbeddedDebugger::serverDone);
    m_server->start();
    // The time-out is counted in looks at the port, one per timer tick.
    m_pollLeft = ServerStartTimeout / ServerPollInterval;
    m_poll.start();
    return true;
}

void TEmbeddedDebugger::pollServer()
{
    // The reason for the end is reported by serverDone; here only the polling stops.
    if (!m_server || !m_server->isRunning()) {
        m_poll.stop();
        return;
    }
    // With no port to look at, a server that still runs at the first tick counts as ready.
    if (m_port <= 0) {
        m_poll.stop();
        m_ready = true;
        emit serverReady();
        return;
    }
    // Ready once the listener on the port is the server's own.
    QSet<quint64> listeners;
    const bool known = LoopbackListeners(m_port, listeners);
    // An unreadable table leaves only the trial connection, and then the owner of the listener
    // cannot be checked.
    if (known ? !listeners.isEmpty() : LoopbackPortListening(m_port)) {
        m_poll.stop();
        // contains() asks for the whole set: if one of the listeners on the port belongs to a
        // process outside the server's tree, the start fails.
        if (known && !ProcessTreeSockets(m_server->processId()).contains(listeners)) {
            AddDebuggerMessage(portInUse(m_port));
            const QString reason = QStringLiteral("another program listens on 127.0.0.1:%1").arg(m_port);
            // Stopped before the signal, so a handler finds no server and can start another.
            // StopServer disconnects the process, so serverDone does not report the same failure
            // again.
            StopServer();
            emit serverFailed(reason);
            return;
        }
        m_ready = true;
        emit serverReady();
        return;
    }
    if (--m_pollLeft <= 0) {
        m_poll.stop();
        const QString reason = QStringLiteral("the server does not listen on 127.0.0.1:%1").arg(m_port);
        StopServer();
        emit serverFailed(reason);
    }
}

// Runs when the process ends by itself or fails to start. m_ready tells the two cases apart:
// before readiness it is a failed start with a reason, afterwards a plain end.
void TEmbeddedDebugger::serverDone(const platform::TChildResult &result)
{
    m_poll.stop();
    platform::TChildProcess *server = m_server;
    m_server = nullptr;
    // This slot is called by a signal of that very object, so it must outlive the call.
    if (server)
        server->deleteLater();
    if (!m_ready) {
        QString reason;
        if (result.outcome == platform::TChildResult::FailedToStart) {
            reason = result.errorText;
        } else {
            reason = result.outcome == platform::TChildResult::Crashed
                         ? QStringLiteral("the server crashed")
                         : QStringLiteral("the server ended with exit code %1").arg(result.exitCode);
            // What it said last (a few lines, each cut to a row's width).
            QStringList last;
            // Starts ServerLastLines before the end, or at 0 when fewer lines were kept. Blank
            // lines are skipped, so fewer may be shown.
            for (qsizetype i = qMax<qsizetype>(0, m_serverOutput.size() - ServerLastLines); i < m_serverOutput.size(); ++i)
                if (const QString line = m_serverOutput.at(i).trimmed().left(200); !line.isEmpty())
                    last << line;
            if (!last.isEmpty())
                reason += QStringLiteral("; its last output: ") + last.join(QStringLiteral(" / "));
        }
        emit serverFailed(reason);
    } else {
        m_ready = false;
        emit serverEnded();
    }
}

// Ends the server without any signal to the listeners of this object and does nothing when there
// is none. It blocks until the process is gone.
void TEmbeddedDebugger::StopServer()
{
    m_poll.stop();
    if (!m_server)
        return;
    platform::TChildProcess *server = m_server;
    m_server = nullptr;
    m_ready = false;
    disconnect(server, nullptr, this, nullptr);
    delete server; // kills the process and waits for its end
}

bool TEmbeddedDebugger::ServerRunning() const
{
    return m_server && m_server->isRunning();
}

// Connects first and then sends the commands of ConnectCommands in list order, so a back end can
// change the list alone and keep this sequence.
void TEmbeddedDebugger::ConnectTarget(const QString &elfPath)
{
    m_owner->ConnectRemote(RemoteTarget());
    for (const TGdbCommand &c : ConnectCommands(elfPath))
        m_owner->SendCommand(c.Command, c.Argument);
}

QList<TGdbCommand> TEmbeddedDebugger::ConnectCommands(const QString &elfPath) const
{
    // The order matters: "file" brings the symbols that "break main" needs, and the breakpoint and
    // the reset come before "c", so that the program runs from its start to main.
    return {{QStringLiteral("file"), elfPath},
            {QStringLiteral("load"), elfPath},
            {QStringLiteral("set language"), QStringLiteral("c")},
            {QStringLiteral("break"), QStringLiteral("main")},
            {QStringLiteral("monitor"), QStringLiteral("reset")},
            {QStringLiteral("c"), QString()}};
}

// Points into the settings object and is nullptr while there is none, so callers test it.
const core::TDebuggerSettings *TEmbeddedDebugger::DebuggerSettings()
{
    core::TSettings *s = core::IDESettings();
    return s ? &s->DebuggerSettings : nullptr;
}

core::TIDEProject *TEmbeddedDebugger::Project()
{
    return core::CurrentProject();
}

QString TEmbeddedDebugger::ProjectDevice()
{
    core::TIDEProject *p = Project();
    return p ? p->Device() : QString();
}

// --- Simulator ---------------------------------------------------------------

TEmbeddedSimulator::TEmbeddedSimulator(TIDEDebugger *owner)
    : TEmbeddedDebugger(owner, 0, QStringLiteral("SIM"), QStringLiteral("Simulator"), false, false)
{
}

// gdb starts the simulator itself as the other end of this pipe, so no port is involved.
QString TEmbeddedSimulator::RemoteTarget() const
{
    // gdb runs the pipe's command through /bin/sh -c: one shell word each.
    return QStringLiteral("| ") + platform::ShellWord(platform::programPath(QStringLiteral("Bin/cm3sim")))
           + QStringLiteral(" --device ") + platform::ShellWord(ProjectDevice());
}

// Replaces the general sequence: symbols are read before the connection, and neither a breakpoint
// nor "c" is sent.
void TEmbeddedSimulator::ConnectTarget(const QString &elfPath)
{
    TIDEDebugger *o = Owner();
    // Sent ahead of the connection, so that the remote target is opened with it already off.
    o->SendCommand(QStringLiteral("maint set target-async"), QStringLiteral("off"));
    o->SendCommand(QStringLiteral("file"), elfPath);
    o->ConnectRemote(RemoteTarget());
    // Without an argument gdb loads the file named by the "file" command above.
    o->SendCommand(QStringLiteral("load"), QString());
    o->SendCommand(QStringLiteral("set language"), QStringLiteral("c"));
}

TEmbeddedDebugger *SelectDebugger(TIDEDebugger *owner, const QString &solutionName)
{
    if (!owner)
        return nullptr;
    // Blanks around the name and its case do not count: " ocd " selects OCD. Any other name, an
    // empty one included, gets the JLINK back end.
    const QString name = solutionName.trimmed().toUpper();
    if (name == QLatin1String("OCD"))
        return owner->BackEnd(QStringLiteral("OCD"));
    return owner->BackEnd(QStringLiteral("JLINK"));
}

} // namespace velmora::toolchain

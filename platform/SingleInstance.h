#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace velmora::platform {

// One running instance per user and installation. The running instance
// listens on a local socket whose name is derived from the user and the
// program's folder; a second start finds it there and hands its command-line
// file over through the same socket, then waits until the running instance
// has dealt with it.
//
// The socket lives in a folder only its user can enter, and both ends check
// the user id of the other (SO_PEERCRED): a server of another user is never
// taken for a running instance, and another user's client is turned away
// before it can hand anything over.

// The server name for the current user and the given program folder.
QString singleInstanceServerName(const QString &programDir);

// This process's user id.
uint currentUserId();

// "" when `path` is a folder (not a link to one) owned by `uid` that neither
// its group nor others may enter; otherwise why it is not.
QString checkPrivateFolder(const QString &path, uint uid = currentUserId());

// The folder for this user's sockets: $XDG_RUNTIME_DIR when it passes
// checkPrivateFolder, else "velmorix-<uid>" in the temporary folder, made
// (mode 0700) when missing and checked like the first. Empty when neither
// can be trusted; `whyNot` then says why.
QString singleInstanceFolder(QString *whyNot = nullptr);

// The full socket name for the program folder: the server name inside
// singleInstanceFolder(); empty when there is no such folder.
QString singleInstanceSocketPath(const QString &programDir, QString *whyNot = nullptr);

// The user id of the process at the other end of a connected socket, or -1
// when the system does not tell.
qint64 peerUserId(const QLocalSocket &socket);

// True when a process with that id exists.
bool processAlive(qint64 pid);

// The running instance's side.
class TSingleInstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit TSingleInstanceServer(const QString &serverName, QObject *parent = nullptr);
    ~TSingleInstanceServer() override;

    // Starts listening; a socket left behind by a process that ended without
    // closing it, or held by a server of another user, is removed first.
    // False when the name cannot be taken.
    bool listen();
    bool isListening() const;
    QString serverName() const { return m_name; }

    // Stops listening and lets the waiting senders go unanswered (they see
    // the instance go away). Nothing is delivered afterwards.
    void close();

    // The user id a client (and a server found on the name) must have; this
    // process's own unless changed.
    void setPeerUserId(uint uid) { m_peerUid = uid; }

    // Hand-overs are delivered only while `open` answers true; until then
    // they wait in the order they arrived, their senders kept waiting, and
    // the question is asked again every GatePollMs. Without a gate they are
    // delivered as soon as the event loop runs.
    void setDeliveryGate(std::function<bool()> open);
    static constexpr int GatePollMs = 20;
    // Hand-overs received and not yet delivered.
    int waiting() const { return int(m_queue.size()); }

signals:
    // A second start handed a file name over (empty when it had none, or when
    // the name could not be read). The sender is answered once every slot has
    // returned, so a slot may ask questions before the sender ends. Emitted
    // from the event loop only (never from inside a socket's own signal), one
    // hand-over at a time.
    void handOverReceived(const QString &fileName);

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QByteArray buffer;
    };
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void deliver();
    static void answer(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server;
    QList<Pending> m_reading;
    QList<QPair<QPointer<QLocalSocket>, QString>> m_queue;
    std::function<bool()> m_gate;
    QTimer m_deliverTimer;
    bool m_busy = false;
    bool m_closed = false;
    uint m_peerUid;
};

// The second start's side. A server whose user id is not `serverUid` counts
// as nobody.
// True when an instance listens under that name.
bool isInstanceRunning(const QString &serverName, int timeoutMs = 1000, uint serverUid = currentUserId());
// Sends the file name and waits until the running instance has handled it
// (no limit; the wait ends early when that instance goes away). True only
// when the running instance answered that it did; false when the name could
// not be sent or the instance went away first.
bool handOverToInstance(const QString &serverName, const QString &fileName, int connectTimeoutMs = 1000,
                        uint serverUid = currentUserId());

// The longest file name carried by a hand-over, in bytes of UTF-8.
inline constexpr int MaxHandOverName = 4096;

// The bytes a second start sends to hand `fileName` over.
QByteArray handOverFrame(const QString &fileName);

} // namespace velmora::platform

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace velmora::platform {

// One running instance per user and installation. The running instance
// listens on a local socket whose name is derived from the user and the
// program's folder; a second start finds it there and hands its command-line
// file over through the same socket, then waits until the running instance
// has dealt with it.

// The server name for the current user and the given program folder.
QString singleInstanceServerName(const QString &programDir);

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
    // closing it is removed first. False when the name cannot be taken.
    bool listen();
    bool isListening() const;
    QString serverName() const { return m_name; }

signals:
    // A second start handed a file name over (empty when it had none, or when
    // the name could not be read). The sender is answered once every slot has
    // returned, so a slot may ask questions before the sender ends.
    void handOverReceived(const QString &fileName);

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QByteArray buffer;
    };
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void processQueue();

    QString m_name;
    QLocalServer *m_server;
    QList<Pending> m_reading;
    QList<QPair<QPointer<QLocalSocket>, QString>> m_queue;
    bool m_busy = false;
};

// The second start's side.
// True when an instance listens under that name.
bool isInstanceRunning(const QString &serverName, int timeoutMs = 1000);
// Sends the file name and waits until the running instance has handled it
// (no limit; the wait ends early when that instance goes away). False when
// nothing could be delivered.
bool handOverToInstance(const QString &serverName, const QString &fileName, int connectTimeoutMs = 1000);

// The longest file name carried by a hand-over, in bytes of UTF-8.
inline constexpr int MaxHandOverName = 4096;

} // namespace velmora::platform

#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#endif

namespace velmora::platform {

namespace {

// A hand-over is the magic text, the name's length (32 bits, big-endian) and
// the name in UTF-8; the running instance answers with one byte once done.
const QByteArray Magic = QByteArrayLiteral("VELMORA1");
constexpr int HeaderSize = 8 + 4;
constexpr char Done = 'K';

QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return QString::fromLocal8Bit(qgetenv("USERNAME"));
#endif
}

} // namespace

QString singleInstanceServerName(const QString &programDir)
{
    QString dir = QDir(programDir).canonicalPath();
    if (dir.isEmpty())
        dir = QDir(programDir).absolutePath();
    const QByteArray hash = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("velmorix-%1-%2").arg(userTag(), QString::fromLatin1(hash.left(16)));
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    if (::kill(pid_t(pid), 0) == 0)
        return true;
    return errno == EPERM;
#else
    return true;
#endif
}

TSingleInstanceServer::TSingleInstanceServer(const QString &serverName, QObject *parent)
    : QObject(parent), m_name(serverName), m_server(new QLocalServer(this))
{
    // Only the same user may hand files over.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstanceServer::onNewConnection);
}

TSingleInstanceServer::~TSingleInstanceServer()
{
    m_server->close();
}

bool TSingleInstanceServer::listen()
{
    if (m_server->isListening())
        return true;
    // Somebody answers: another instance owns the name. (A server that is
    // limited to its user would otherwise take the name over.)
    if (isInstanceRunning(m_name, 200))
        return false;
    if (m_server->listen(m_name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

bool TSingleInstanceServer::isListening() const
{
    return m_server->isListening();
}

void TSingleInstanceServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_reading.append(Pending{socket, {}});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] {
            m_reading.erase(std::remove_if(m_reading.begin(), m_reading.end(),
                                           [](const Pending &p) { return p.socket.isNull(); }),
                            m_reading.end());
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TSingleInstanceServer::onReadyRead(QLocalSocket *socket)
{
    auto it = std::find_if(m_reading.begin(), m_reading.end(),
                           [socket](const Pending &p) { return p.socket == socket; });
    if (it == m_reading.end())
        return;
    it->buffer.append(socket->readAll());
    const QByteArray &buf = it->buffer;
    if (buf.size() < HeaderSize)
        return;
    if (!buf.startsWith(Magic)) {
        m_reading.erase(it);
        socket->disconnectFromServer();
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(buf.constData() + Magic.size());
    QString name;
    if (length <= quint32(MaxHandOverName)) {
        if (buf.size() < HeaderSize + int(length))
            return;
        name = QString::fromUtf8(buf.mid(HeaderSize, int(length)));
    }
    // A name too long to read counts as empty.
    m_reading.erase(it);
    socket->disconnect(this);
    m_queue.append({socket, name});
    processQueue();
}

void TSingleInstanceServer::processQueue()
{
    // One hand-over at a time: a slot that asks a question runs an event loop
    // in which a further start may arrive; it waits its turn here.
    if (m_busy)
        return;
    m_busy = true;
    while (!m_queue.isEmpty()) {
        auto [socket, name] = m_queue.takeFirst();
        emit handOverReceived(name);
        if (socket && socket->state() == QLocalSocket::ConnectedState) {
            socket->write(&Done, 1);
            socket->flush();
            socket->disconnectFromServer();
        }
    }
    m_busy = false;
}

bool isInstanceRunning(const QString &serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const bool found = socket.waitForConnected(timeoutMs);
    socket.abort();
    return found;
}

bool handOverToInstance(const QString &serverName, const QString &fileName, int connectTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    const QByteArray name = fileName.toUtf8();
    QByteArray frame = Magic;
    frame.resize(HeaderSize);
    qToBigEndian<quint32>(quint32(name.size()), frame.data() + Magic.size());
    frame.append(name);
    socket.write(frame);
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return false;
    // The running instance may ask its own questions first: wait as long as
    // it takes, or until it goes away.
    while (socket.state() == QLocalSocket::ConnectedState || socket.bytesAvailable() > 0) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(-1))
            break;
        if (socket.read(1) == QByteArray(1, Done))
            return true;
    }
    return false;
}

} // namespace velmora::platform

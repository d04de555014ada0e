#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <algorithm>
#include <exception>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A connected socket whose other end runs as `uid`.
bool peerIs(const QLocalSocket &socket, uint uid)
{
#ifdef Q_OS_UNIX
    return peerUserId(socket) == qint64(uid);
#else
    Q_UNUSED(socket);
    Q_UNUSED(uid);
    return true;
#endif
}

// Holds an exclusive lock on the folder of a local socket name (the
// temporary folder for a bare name) while it lives; released also when the
// process ends. Without a folder to lock it holds nothing.
class TFolderLock
{
public:
    explicit TFolderLock(const QString &socketName)
    {
#ifdef Q_OS_UNIX
        const QString folder =
            QDir::isAbsolutePath(socketName) ? QFileInfo(socketName).absolutePath() : QDir::tempPath();
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
#else
        Q_UNUSED(socketName);
#endif
    }
    ~TFolderLock()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

uint currentUserId()
{
#ifdef Q_OS_UNIX
    return uint(::getuid());
#else
    return 0;
#endif
}

QString checkPrivateFolder(const QString &path, uint uid)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (path.isEmpty())
        return QStringLiteral("no folder");
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1: is a link").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1: not a folder").arg(path);
    if (st.st_uid != uid_t(uid))
        return QStringLiteral("%1: owned by user %2").arg(path).arg(st.st_uid);
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("%1: open to other users (mode %2)").arg(path).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
#else
    Q_UNUSED(uid);
    return QFileInfo(path).isDir() ? QString() : QStringLiteral("%1: not a folder").arg(path);
#endif
}

QString singleInstanceFolder(QString *whyNot)
{
    QStringList reasons;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString why = checkPrivateFolder(runtime);
        if (why.isEmpty())
            return runtime;
        reasons.append(why);
    }
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("velmorix-") + userTag());
#ifdef Q_OS_UNIX
    // Made with no access for others; one that exists already is checked below
    // (somebody else may have made it first).
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        reasons.append(QStringLiteral("%1: %2").arg(own, QString::fromLocal8Bit(std::strerror(errno))));
#else
    QDir().mkpath(own);
#endif
    const QString why = checkPrivateFolder(own);
    if (why.isEmpty())
        return own;
    if (!reasons.contains(why))
        reasons.append(why);
    if (whyNot)
        *whyNot = reasons.join(QStringLiteral("; "));
    return QString();
}

QString singleInstanceSocketPath(const QString &programDir, QString *whyNot)
{
    const QString folder = singleInstanceFolder(whyNot);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(singleInstanceServerName(programDir));
}

qint64 peerUserId(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX)
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return -1;
    struct ucred cred;
    socklen_t length = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return -1;
    return qint64(cred.uid);
#elif defined(Q_OS_UNIX)
    const qintptr fd = socket.socketDescriptor();
    uid_t uid;
    gid_t gid;
    if (fd < 0 || ::getpeereid(int(fd), &uid, &gid) != 0)
        return -1;
    return qint64(uid);
#else
    Q_UNUSED(socket);
    return -1;
#endif
}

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
    : QObject(parent), m_name(serverName), m_server(new QLocalServer(this)), m_peerUid(currentUserId())
{
    // Only the same user may hand files over.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstanceServer::onNewConnection);
    m_deliverTimer.setSingleShot(true);
    connect(&m_deliverTimer, &QTimer::timeout, this, &TSingleInstanceServer::deliver);
}

TSingleInstanceServer::~TSingleInstanceServer()
{
    close();
}

void TSingleInstanceServer::close()
{
    m_closed = true;
    m_deliverTimer.stop();
    m_server->close();
    // The sockets still open end now: their senders learn that nobody took
    // their file.
    const auto queued = std::exchange(m_queue, {});
    for (const auto &entry : queued)
        if (entry.first)
            entry.first->abort();
    const auto reading = std::exchange(m_reading, {});
    for (const Pending &p : reading)
        if (p.socket)
            p.socket->abort();
}

void TSingleInstanceServer::setDeliveryGate(std::function<bool()> open)
{
    m_gate = std::move(open);
    if (!m_queue.isEmpty() && !m_closed)
        m_deliverTimer.start(0);
}

bool TSingleInstanceServer::listen()
{
    if (m_closed)
        return false;
    if (m_server->isListening())
        return true;
    // Starts at the same moment take the name one after the other: the test
    // that nobody answers, removing a socket left behind and listening are
    // one step, or two of them could both remove and listen.
    const TFolderLock lock(m_name);
    // An instance of our user answers: it owns the name. (A server that is
    // limited to its user would otherwise take the name over.) A server of
    // another user is no instance of ours: its socket is replaced below.
    if (isInstanceRunning(m_name, 200, m_peerUid))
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
        // Only our own user may hand files over.
        if (!peerIs(*socket, m_peerUid)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
    // Delivered from the event loop, not from inside this socket's signal: a
    // slot may ask a question whose event loop deletes the socket.
    if (!m_busy)
        m_deliverTimer.start(0);
}

void TSingleInstanceServer::deliver()
{
    // One hand-over at a time: a slot that asks a question runs an event loop
    // in which a further start may arrive; it waits its turn here.
    if (m_busy || m_closed)
        return;
    while (!m_queue.isEmpty()) {
        if (m_gate && !m_gate()) {
            m_deliverTimer.start(GatePollMs);
            return;
        }
        const auto [socket, name] = m_queue.takeFirst();
        // A slot that fails (its error goes on to the event loop's handler)
        // still ends this hand-over: its sender is answered and the next one
        // is delivered.
        struct TDone {
            TSingleInstanceServer *server;
            QPointer<QLocalSocket> socket;
            ~TDone()
            {
                server->m_busy = false;
                if (server->m_closed)
                    return;
                answer(socket);
                if (std::uncaught_exceptions() > 0 && !server->m_queue.isEmpty())
                    server->m_deliverTimer.start(0);
            }
        } done{this, socket};
        m_busy = true;
        emit handOverReceived(name);
    }
}

void TSingleInstanceServer::answer(QLocalSocket *socket)
{
    // The sender may have gone meanwhile (its socket then went too).
    if (socket && socket->state() == QLocalSocket::ConnectedState) {
        socket->write(&Done, 1);
        socket->flush();
        socket->disconnectFromServer();
    }
}

QByteArray handOverFrame(const QString &fileName)
{
    const QByteArray name = fileName.toUtf8();
    QByteArray frame = Magic;
    frame.resize(HeaderSize);
    qToBigEndian<quint32>(quint32(name.size()), frame.data() + Magic.size());
    frame.append(name);
    return frame;
}

bool isInstanceRunning(const QString &serverName, int timeoutMs, uint serverUid)
{
    if (serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const bool found = socket.waitForConnected(timeoutMs) && peerIs(socket, serverUid);
    socket.abort();
    return found;
}

bool handOverToInstance(const QString &serverName, const QString &fileName, int connectTimeoutMs, uint serverUid)
{
    if (serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // Nothing goes to a server of another user.
    if (!peerIs(socket, serverUid)) {
        socket.abort();
        return false;
    }
    const QByteArray frame = handOverFrame(fileName);
    // A local socket may take the bytes at once, and waiting for them to be
    // written then reports nothing written: what counts is that none is left.
    if (socket.write(frame) != frame.size())
        return false;
    while (socket.bytesToWrite() > 0)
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

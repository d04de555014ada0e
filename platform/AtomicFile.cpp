#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), reason);
}

// The process's umask, read once. /proc tells it without changing it; the
// umask(0) round trip is the fallback, taken before any writer thread runs.
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return mode_t(value & 0777);
                }
            }
        }
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Mode for a new file: the old file's mode, or what the umask leaves of 0666
// (for a link too: it is replaced, and what it names lends nothing).
mode_t modeFor(const QByteArray &target)
{
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~processUmask();
}

// A file-size limit (ulimit -f) ends the process with SIGXFSZ at the first
// byte beyond it; ignored, the write fails with EFBIG and is told.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

// Names of the temporary files of this writer: "<name>.tmp" or "<name>.old"
// and the six letters or digits mkstemp puts in.
bool isOwnTemporaryName(const char *name)
{
    const size_t n = std::strlen(name);
    if (n < 11)
        return false;
    const char *tail = name + n - 10;
    if (std::strncmp(tail, ".tmp", 4) != 0 && std::strncmp(tail, ".old", 4) != 0)
        return false;
    for (const char *p = tail + 4; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds an exclusive lock on each of its temporary files from the
// moment it makes them until they are renamed or removed. One left by a
// writer that was killed has nobody holding it: such files of this user in
// `folder` are removed before a new one is made there.
void removeStaleTemporaries(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (!isOwnTemporaryName(entry->d_name))
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::getuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0
            && sameFile(held, named))
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// Makes a new temporary file from `pattern` (ending in XXXXXX) and locks it;
// returns its descriptor, or -1 with errno set.
int makeLockedTemporary(QByteArray &pattern)
{
    const QByteArray templ = pattern;
    for (;;) {
        pattern = templ;
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return -1;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A cleaner that took it between its making and the lock removed it.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(pattern.constData(), &named) == 0 && sameFile(held, named))
            return fd;
        ::close(fd);
    }
}

bool writeAll(int fd, const QByteArray &bytes, int &err)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Writes `bytes` to a new temporary file beside `target`; returns its name
// and in `lock` a descriptor that holds its lock (to be closed once the file
// is renamed or removed), or an empty text with `error` set.
QString prepare(const QString &target, const QByteArray &bytes, bool sync, int &lock, QString &error)
{
    const QFileInfo info(target);
    if (info.isDir()) {
        error = failure(target, QStringLiteral("Filename refers to a directory"));
        return {};
    }
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    ignoreFileSizeSignal();
    removeStaleTemporaries(QFile::encodeName(info.absolutePath()));
    QByteArray pattern = native + ".tmpXXXXXX";
    const int fd = makeLockedTemporary(pattern);
    if (fd < 0) {
        error = failure(target, systemReason(errno));
        return {};
    }
    lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    int err = lock < 0 ? errno : 0;
    bool ok = lock >= 0 && writeAll(fd, bytes, err);
    if (ok && ::fchmod(fd, modeFor(native)) != 0) {
        err = errno;
        ok = false;
    }
    if (ok && sync && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(pattern.constData());
        if (lock >= 0)
            ::close(lock);
        lock = -1;
        error = failure(target, systemReason(err));
        return {};
    }
    return QFile::decodeName(pattern);
}

void syncFolderOf(const QString &fileName)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TAtomicWriteSet::~TAtomicWriteSet()
{
    discard();
}

void TAtomicWriteSet::add(const QString &fileName, const QByteArray &bytes)
{
    // A link is not followed: the rename replaces the link itself, so what it
    // names (maybe a file outside the project) is never written.
    const QString target = QFileInfo(fileName).absoluteFilePath();
    for (Entry &e : m_files) {
        if (e.target == target) {
            e.bytes = bytes;
            return;
        }
    }
    m_files.push_back({target, bytes, {}, {}, false, -1, -1});
}

void TAtomicWriteSet::discard()
{
    for (Entry &e : m_files) {
        if (!e.temp.isEmpty())
            ::unlink(QFile::encodeName(e.temp).constData());
        if (!e.backup.isEmpty())
            ::unlink(QFile::encodeName(e.backup).constData());
        for (int *lock : {&e.tempLock, &e.backupLock}) {
            if (*lock >= 0)
                ::close(*lock);
            *lock = -1;
        }
    }
    m_files.clear();
}

QString TAtomicWriteSet::commit()
{
    QString error;
    // 1. Every new file is written and synced beside its target.
    for (Entry &e : m_files) {
        e.temp = prepare(e.target, e.bytes, m_durability == TDurability::Synced, e.tempLock, error);
        if (e.temp.isEmpty()) {
            discard();
            return error;
        }
    }
    // 2. With more than one file, old contents are kept under a second name
    //    until every rename went through.
    if (m_files.size() > 1) {
        for (Entry &e : m_files) {
            const QByteArray target = QFile::encodeName(e.target);
            if (::access(target.constData(), F_OK) != 0)
                continue;
            QByteArray pattern = target + ".oldXXXXXX";
            const int fd = ::mkstemp(pattern.data());
            if (fd < 0) {
                error = failure(e.target, systemReason(errno));
                discard();
                return error;
            }
            ::close(fd);
            ::unlink(pattern.constData());
            // The second name is born locked (the lock is on the file, which
            // both names share), so no cleaner takes it for a stale one.
            e.backupLock = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (e.backupLock >= 0)
                ::flock(e.backupLock, LOCK_EX | LOCK_NB);
            if (::link(target.constData(), pattern.constData()) != 0) {
                error = failure(e.target, systemReason(errno));
                discard();
                return error;
            }
            e.backup = QFile::decodeName(pattern);
        }
    }
    // 3. Renames; a failure puts back what was already replaced.
    for (Entry &e : m_files) {
        const QByteArray temp = QFile::encodeName(e.temp);
        const QByteArray target = QFile::encodeName(e.target);
        if (::rename(temp.constData(), target.constData()) != 0) {
            error = failure(e.target, systemReason(errno));
            for (Entry &done : m_files) {
                if (!done.replaced)
                    continue;
                const QByteArray doneTarget = QFile::encodeName(done.target);
                if (done.backup.isEmpty()) {
                    ::unlink(doneTarget.constData());
                } else if (::rename(QFile::encodeName(done.backup).constData(),
                                    doneTarget.constData()) == 0) {
                    done.backup.clear();
                }
            }
            discard();
            return error;
        }
        e.replaced = true;
        e.temp.clear();
        ::close(e.tempLock);
        e.tempLock = -1;
    }
    QStringList folders;
    for (const Entry &e : m_files) {
        if (m_durability == TDurability::Scratch)
            break;
        const QString folder = QFileInfo(e.target).absolutePath();
        if (!folders.contains(folder)) {
            folders << folder;
            syncFolderOf(e.target);
        }
    }
    discard(); // removes the second names of the old contents
    return {};
}

QString writeFileAtomically(const QString &fileName, const QByteArray &bytes,
                            TDurability durability)
{
    TAtomicWriteSet set(durability);
    set.add(fileName, bytes);
    return set.commit();
}

} // namespace velmora::platform

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Writes `bytes` to a new temporary file beside `target`; returns its name,
// or an empty text with `error` set.
QString prepare(const QString &target, const QByteArray &bytes, bool sync, QString &error)
{
    const QFileInfo info(target);
    if (info.isDir()) {
        error = failure(target, QStringLiteral("Filename refers to a directory"));
        return {};
    }
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    QByteArray pattern = native + ".tmpXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = failure(target, systemReason(errno));
        return {};
    }
    int err = 0;
    bool ok = writeAll(fd, bytes, err);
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
    m_files.push_back({target, bytes, {}, {}, false});
}

void TAtomicWriteSet::discard()
{
    for (Entry &e : m_files) {
        if (!e.temp.isEmpty())
            ::unlink(QFile::encodeName(e.temp).constData());
        if (!e.backup.isEmpty())
            ::unlink(QFile::encodeName(e.backup).constData());
    }
    m_files.clear();
}

QString TAtomicWriteSet::commit()
{
    QString error;
    // 1. Every new file is written and synced beside its target.
    for (Entry &e : m_files) {
        e.temp = prepare(e.target, e.bytes, m_durability == TDurability::Synced, error);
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

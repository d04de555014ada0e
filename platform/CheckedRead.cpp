/*
 * Turns a file name into bytes, an open QFile or a text stamp; the reading functions report
 * failure as a text and success as an empty one. Both go through openChecked, which opens first
 * and then judges the opened descriptor by type and size. From there the descriptor is the
 * caller's: readRegularFile drains and closes it, testing the ceiling again as it reads, while
 * openRegularFile hands it to the QFile and tests no size later. isRegularFile and fileStamp look
 * only at the name and open nothing.
 */
#include "platform/CheckedRead.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), reason);
}

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Uses the largest unit that divides evenly, so the ceiling is never rounded: 65536 gives "64 KB",
// 1536 gives "1536 bytes".
QString sizeText(qint64 bytes)
{
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 MB").arg(bytes / MiB);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString tooLarge(const QString &fileName, const TReadKind &kind)
{
    return failure(fileName, QStringLiteral("Larger than the %1 a %2 may have")
                                 .arg(sizeText(kind.limit), QLatin1String(kind.name)));
}

} // namespace

QString failureReason(const QString &failure)
{
    // The last ": " is the split, so a file name that itself holds ": " does not end up in the
    // reason.
    const qsizetype split = failure.lastIndexOf(QLatin1String(": "));
    return split < 0 ? failure : failure.mid(split + 2);
}

bool isRegularFile(const QString &fileName)
{
    struct stat st {};
    return !fileName.isEmpty() && ::stat(QFile::encodeName(fileName).constData(), &st) == 0
           && S_ISREG(st.st_mode);
}

namespace {

// Opens `fileName` for reading when it is a regular file within the kind's
// ceiling; returns the descriptor, or -1 with `error` set.
int openChecked(const QString &fileName, const TReadKind &kind, qint64 &size, QString &error)
{
    if (fileName.isEmpty()) {
        error = failure(fileName, systemReason(ENOENT));
        return -1;
    }
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of
    // waiting; it changes nothing for a regular file.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = failure(fileName, systemReason(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = failure(fileName, systemReason(errno));
    else if (S_ISDIR(st.st_mode))
        error = failure(fileName, QStringLiteral("Filename refers to a directory"));
    else if (!S_ISREG(st.st_mode))
        error = failure(fileName, QStringLiteral("Not a regular file"));
    else if (qint64(st.st_size) > kind.limit)
        error = tooLarge(fileName, kind);
    // The text doubles as the failure flag, so `error` must be empty on entry; otherwise a good
    // file is closed and refused.
    if (!error.isEmpty()) {
        ::close(fd);
        return -1;
    }
    size = qint64(st.st_size);
    return fd;
}

} // namespace

QString readRegularFile(const QString &fileName, const TReadKind &kind, QByteArray &bytes)
{
    bytes.clear();
    QString error;
    qint64 size = 0;
    const int fd = openChecked(fileName, kind, size, error);
    if (fd < 0)
        return error;
    // The file may still grow while it is read: read at most one byte over
    // the ceiling to tell.
    bytes.resize(qsizetype(std::min<qint64>(size, kind.limit) + 1));
    qint64 have = 0;
    for (;;) {
        // The spare byte lets a file of unchanged size reach its end without growing the buffer:
        // 100 bytes get a buffer of 101, and the next read returns 0. A file reporting size 0
        // starts with 1 byte, then grows to 4098 and 12292, up to one byte over the ceiling.
        if (have == bytes.size()) {
            if (have > kind.limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(have * 2 + 4096, kind.limit + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = failure(fileName, systemReason(errno));
            break;
        }
        // Zero means end of file here, because the growth above keeps the requested length above
        // zero.
        if (n == 0)
            break;
        have += n;
    }
    ::close(fd);
    if (error.isEmpty() && have > kind.limit)
        error = tooLarge(fileName, kind);
    if (!error.isEmpty())
        bytes.clear();
    else
        bytes.resize(qsizetype(have));
    return error;
}

QString openRegularFile(QFile &file, const QString &fileName, const TReadKind &kind,
                        QIODevice::OpenMode extraMode)
{
    QString error;
    qint64 size = 0;
    const int fd = openChecked(fileName, kind, size, error);
    if (fd < 0)
        return error;
    // O_NONBLOCK was needed only for the open; the reader gets a descriptor in ordinary blocking
    // mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(fileName);
    // AutoCloseHandle makes `file` the owner once this succeeds; on failure the descriptor is
    // still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly | extraMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(fileName, file.errorString());
    }
    return {};
}

QString fileStamp(const QString &fileName)
{
    struct stat st;
    if (fileName.isEmpty() || ::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return QString();
    // The change time is included because a writer can set the modification time back, but doing
    // so moves the change time. A mere change of permissions alters the stamp too.
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(st.st_mode)
        .arg(qint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

} // namespace velmora::platform

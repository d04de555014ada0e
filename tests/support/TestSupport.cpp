#include "tests/support/TestSupport.h"

#include "platform/InstallPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

TempInstallTree::TempInstallTree()
{
    QDir root(m_dir.path());
    for (const char *sub : {"Bin", "Libs", "McuDefs", "User"})
        root.mkpath(QString::fromLatin1(sub));
    platform::setProgramDirOverride(m_dir.path());
}

TempInstallTree::~TempInstallTree()
{
    platform::setProgramDirOverride(QString());
}

QString TempInstallTree::file(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString dataPath(const QString &relative)
{
#ifdef VELMORA_TEST_DATA
    return QDir(QStringLiteral(VELMORA_TEST_DATA)).filePath(relative);
#else
    return relative;
#endif
}

// Each folder is sorted by itself because QDirIterator promises no order. The result follows the
// table's folder order, so rtl/objpas files come before rtl/inc ones. A folder missing below root
// adds nothing.
QStringList pascalCorpusSources(const QString &root)
{
    static const char *const folders[] = {
        "rtl/embedded", "rtl/objpas", "rtl/inc", "packages/fcl-base", "packages/fcl-json", "packages/fcl-xml",
        "packages/fcl-passrc", "packages/fcl-process", "packages/rtl-objpas", "packages/rtl-generics",
    };
    QStringList sources;
    for (const char *folder : folders) {
        QStringList files;
        QDirIterator it(root + '/' + QLatin1String(folder), {QStringLiteral("*.pp"), QStringLiteral("*.pas"),
                                                            QStringLiteral("*.lpr"), QStringLiteral("*.inc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        sources += files;
    }
    return sources;
}

// Throws when the file cannot be opened, so a missing file is not mistaken for an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

HostileFile::HostileFile(const QString &path, Kind kind, const QByteArray &bait)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // mkfifo and link both fail on an existing name, so an earlier file at path has to go first.
    QFile::remove(path);
    if (kind == LinkToDevZero) {
        if (!QFile::link(QStringLiteral("/dev/zero"), path))
            throw std::runtime_error("cannot link " + path.toStdString());
        return;
    }
    // For LinkToFifo the pipe lies beside the link: path "a.hlp" gets the pipe "a.hlp.fifo".
    m_fifo = kind == Fifo ? path : path + QStringLiteral(".fifo");
    if (::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + m_fifo.toStdString());
    if (kind == LinkToFifo && !QFile::link(m_fifo, path))
        throw std::runtime_error("cannot link " + path.toStdString());
    const QByteArray fifo = QFile::encodeName(m_fifo);
    // The path and bait are captured by value because the thread outlives this constructor. The
    // three-second wait is cut into 20 ms sleeps so that the destructor need not sit it out.
    m_release = std::thread([this, fifo, bait] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!m_done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // From now on a blocked reader is let go: opening for writing succeeds
        // only while a reader has it open.
        while (!m_done) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Set before the write and close, so a reader that gets the bait or end of file
                // already finds the flag true. The loop then goes on, for later readers.
                m_released = true;
                if (!bait.isEmpty())
                    [[maybe_unused]] const ssize_t n = ::write(fd, bait.constData(), size_t(bait.size()));
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

HostileFile::~HostileFile()
{
    // Ends both loops, and the join keeps the members alive until the thread has stopped using
    // them. A /dev/zero link started no thread, hence the joinable check.
    m_done = true;
    if (m_release.joinable())
        m_release.join();
}

const char *HostileFile::name(Kind kind)
{
    switch (kind) {
    case LinkToDevZero:
        return "a link to /dev/zero";
    case Fifo:
        return "a FIFO";
    case LinkToFifo:
        return "a link to a FIFO";
    }
    return "";
}

} // namespace velmora::test

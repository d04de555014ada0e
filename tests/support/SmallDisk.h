#pragma once

// A small tmpfs mounted for one test, to see what the writers do on a full or
// read-only disk. Tests skip when the machine refuses the mount (not root, or
// no mount rights in a container): VELMORA_NEED_SMALL_DISK(disk).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace velmora::test {

class SmallDisk
{
public:
    explicit SmallDisk(const char *size = "256k")
    {
        const QByteArray options = QByteArray("size=") + size;
        m_mounted = ::mount("tmpfs", where().constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(where().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Fills the disk to the last byte with one file.
    void fill() const
    {
        QFile f(file(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (f.write(byte) == 1 && f.flush()) {
        }
    }
    // Gives the space back.
    void release() const { QFile::remove(file(QStringLiteral("filler"))); }

    bool remountReadOnly() const { return remount(MS_RDONLY); }
    bool remountWritable() const { return remount(0); }

    // The files left in the folder besides the filler (temporary files of a
    // failed write must not stay).
    QStringList entries() const
    {
        QStringList list = QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        list.removeAll(QStringLiteral("filler"));
        return list;
    }

private:
    QByteArray where() const { return QFile::encodeName(m_dir.path()); }
    bool remount(unsigned long flags) const
    {
        return ::mount("tmpfs", where().constData(), "tmpfs", MS_REMOUNT | flags, nullptr) == 0;
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace velmora::test

#define VELMORA_NEED_SMALL_DISK(disk)                                                              \
    do {                                                                                           \
        if (!(disk).mounted())                                                                     \
            GTEST_SKIP() << "mounting a small tmpfs is refused here";                              \
    } while (0)

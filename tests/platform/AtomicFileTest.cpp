#include "platform/AtomicFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp*"), QStringLiteral("*.old*")}, QDir::Files);
}

} // namespace

TEST(AtomicFile, WritesAndReplacesWithTheOldModeKept)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.xml"));
    EXPECT_EQ(platform::writeFileAtomically(name, "first"), QString());
    QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(platform::writeFileAtomically(name, "second"), QString());
    EXPECT_EQ(test::readFile(name), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST(AtomicFile, FailuresNameTheFileAndLeaveTheOldBytes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("sub"));
    QDir().mkpath(folder);
    const QString missing = dir.filePath(QStringLiteral("no/such/a.txt"));
    const QString error = platform::writeFileAtomically(missing, "x");
    EXPECT_TRUE(error.startsWith(missing + QStringLiteral(": "))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_NE(platform::writeFileAtomically(folder, "x"), QString());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(AtomicFile, FullDiskIsAnErrorAndTheOldFileStays)
{
    test::SmallDisk disk("64k");
    VELMORA_NEED_SMALL_DISK(disk);
    const QString name = disk.file(QStringLiteral("P.kvproj"));
    ASSERT_EQ(platform::writeFileAtomically(name, QByteArray(100, 'o')), QString());
    disk.fill();
    // Small and large writes (a small one fits Qt's buffer and used to pass),
    // synced or as scratch files: every one is an error.
    for (auto durability : {platform::TDurability::Synced, platform::TDurability::Scratch}) {
        for (int size : {100, 200000}) {
            const QString error = platform::writeFileAtomically(name, QByteArray(size, 'n'), durability);
            EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
            EXPECT_EQ(test::readFile(name), QByteArray(100, 'o'));
        }
    }
    EXPECT_TRUE(leftovers(disk.path()).isEmpty());
}

TEST(AtomicFile, ReadOnlyDiskIsAnError)
{
    test::SmallDisk disk("64k");
    VELMORA_NEED_SMALL_DISK(disk);
    const QString name = disk.file(QStringLiteral("Settings.xml"));
    ASSERT_EQ(platform::writeFileAtomically(name, "old"), QString());
    ASSERT_TRUE(disk.remountReadOnly());
    const QString error = platform::writeFileAtomically(name, "new");
    EXPECT_TRUE(error.contains(QStringLiteral("Read-only file system"))) << error.toStdString();
    EXPECT_EQ(test::readFile(name), QByteArray("old"));
}

TEST(AtomicFile, ASetChangesAllFilesOrNone)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A.kvproj"));
    const QString b = dir.filePath(QStringLiteral("A.cfg"));
    const QString c = dir.filePath(QStringLiteral("new.txt"));
    test::writeFile(a, "old project");
    test::writeFile(b, "old cfg");
    {
        platform::TAtomicWriteSet set;
        set.add(a, "new project");
        set.add(b, "new cfg");
        set.add(c, "brand new");
        EXPECT_EQ(set.commit(), QString());
    }
    EXPECT_EQ(test::readFile(a), QByteArray("new project"));
    EXPECT_EQ(test::readFile(b), QByteArray("new cfg"));
    EXPECT_EQ(test::readFile(c), QByteArray("brand new"));

    // The second target turned into a folder: nothing changes.
    QFile::remove(b);
    QDir().mkpath(b);
    {
        platform::TAtomicWriteSet set;
        set.add(a, "newer project");
        set.add(b, "newer cfg");
        EXPECT_NE(set.commit(), QString());
    }
    EXPECT_EQ(test::readFile(a), QByteArray("new project"));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// A link in the target's place is replaced, alone or in a set: the file it
// names (here outside the project folder) keeps its bytes.
TEST(AtomicFile, ALinkIsReplacedNeverWrittenThrough)
{
    QTemporaryDir outside;
    QTemporaryDir project;
    const QString real = outside.filePath(QStringLiteral("real.tps"));
    test::writeFile(real, "old");
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
    const QString link = project.filePath(QStringLiteral("link.tps"));
    const QString other = project.filePath(QStringLiteral("other.cfg"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(platform::writeFileAtomically(link, "new"), QString());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(link), QByteArray("new"));
    EXPECT_EQ(test::readFile(real), QByteArray("old"));

    QFile::remove(link);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(QFile::link(real, other));
    platform::TAtomicWriteSet set;
    set.add(link, "project");
    set.add(other, "cfg");
    EXPECT_EQ(set.commit(), QString());
    EXPECT_EQ(test::readFile(link), QByteArray("project"));
    EXPECT_EQ(test::readFile(other), QByteArray("cfg"));
    EXPECT_EQ(test::readFile(real), QByteArray("old"));
    EXPECT_TRUE(leftovers(project.path()).isEmpty());
}

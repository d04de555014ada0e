#include "platform/AtomicFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Under a file-size limit the write that goes beyond it fails with its
// reason, as a full disk does: the process lives on, the old file stays and
// no temporary file is left.
TEST(AtomicFile, AFileSizeLimitIsAnErrorNotTheEndOfTheProcess)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Big.tps"));
    test::writeFile(name, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit limit {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const QString error = platform::writeFileAtomically(name, QByteArray(1024 * 1024, 'x'));
        const bool told = error.startsWith(name + QStringLiteral(": "))
                          && error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)));
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(test::readFile(name), QByteArray("old"));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << leftovers(dir.path()).join(' ').toStdString();
}

// Temporary files of a writer that was killed are removed by the next write
// into their folder; those of a writer still at work (it holds their lock),
// and other files whose names only look alike, stay.
TEST(AtomicFile, TemporariesOfAKilledWriteGoAtTheNextWriteIntoTheirFolder)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    test::writeFile(path("Big.tps"), "old");
    struct Case {
        const char *name;
        bool locked;
        bool stays;
    } cases[] = {
        {"Big.tps.tmp05WwYw", false, false},  // a save killed while writing
        {"A.kvproj.oldQ9zZ0a", false, false}, // a set killed while renaming
        {"Other.tps.tmpAbCdEf", true, true},  // a save still running
        {"notes.tmp", false, true},
        {"Big.tps.tmp05WwY", false, true},
        {"Big.tps.tmp05W-Yw", false, true},
        {"Big.tps.tmp05WwYwX", false, true},
    };
    std::vector<int> held;
    for (const Case &c : cases) {
        test::writeFile(path(c.name), "left");
        if (c.locked) {
            const int fd = ::open(QFile::encodeName(path(c.name)).constData(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
    }
    // A link of that pattern is no file of ours, nor is what it names.
    const QString named = outside.filePath(QStringLiteral("kept.tps"));
    test::writeFile(named, "kept");
    ASSERT_TRUE(QFile::link(named, path("Link.tps.tmpLnKaBc")));

    EXPECT_EQ(platform::writeFileAtomically(path("Big.tps"), "new"), QString());
    EXPECT_EQ(test::readFile(path("Big.tps")), QByteArray("new"));
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(path(c.name)), c.stays) << c.name;
    EXPECT_TRUE(QFileInfo(path("Link.tps.tmpLnKaBc")).isSymLink());
    EXPECT_EQ(test::readFile(named), QByteArray("kept"));
    for (int fd : held)
        ::close(fd);
}

// Writers at work in one folder (threads here; processes alike) never take
// each other's temporary files for stale ones.
TEST(AtomicFile, WritersInOneFolderKeepEachOthersTemporaries)
{
    QTemporaryDir dir;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            const QString name = dir.filePath(QStringLiteral("W%1.tps").arg(w));
            for (int i = 0; i < 150; ++i) {
                platform::TAtomicWriteSet set(platform::TDurability::Scratch);
                set.add(name, QByteArray(32 * 1024, char('a' + i % 26)));
                set.add(name + QStringLiteral(".cfg"), QByteArray(100, 'c'));
                if (!set.commit().isEmpty())
                    ++failures;
            }
        });
    }
    for (std::thread &t : writers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << leftovers(dir.path()).join(' ').toStdString();
}

/*
 * Checks that bounded reads take a regular file, directly or through a link, and refuse devices,
 * FIFOs, folders, missing files and files above the ceiling of their read kind. Both ways in are
 * run on the same names: one fills a byte array, the other leaves an open file, and both report
 * success as an empty string. A refusal reads as path, colon, reason, and failureReason() has to
 * get the reason back out of it.
 */
#include "platform/CheckedRead.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Small enough to meet the limit exactly with "12345678" and to pass it by one byte with
// "123456789".
constexpr platform::TReadKind TinyRead{"tiny file", 8};

} // namespace

TEST(CheckedRead, ReadsRegularFilesAndLinksToThemWithinTheCeiling)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.xml"));
    const QString link = dir.filePath(QStringLiteral("link.xml"));
    test::writeFile(real, "12345678");
    ASSERT_TRUE(QFile::link(real, link));
    for (const QString &name : {real, link}) {
        QByteArray bytes;
        EXPECT_EQ(platform::readRegularFile(name, TinyRead, bytes), QString());
        EXPECT_EQ(bytes, QByteArray("12345678"));
        QFile file;
        ASSERT_EQ(platform::openRegularFile(file, name, TinyRead), QString());
        EXPECT_EQ(file.readAll(), QByteArray("12345678"));
    }
    test::writeFile(dir.filePath(QStringLiteral("empty")), QByteArray());
    // Filled beforehand, so the check below proves that reading an empty file clears the array.
    QByteArray bytes = "x";
    EXPECT_EQ(platform::readRegularFile(dir.filePath(QStringLiteral("empty")), TinyRead, bytes), QString());
    EXPECT_TRUE(bytes.isEmpty());
}

// What is no regular file, or too large, is refused before a byte is read,
// and the reason says why (for a large file: the kind and its ceiling).
TEST(CheckedRead, RefusesDevicesFifosFoldersMissingAndOversizedFiles)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.xml"));
    test::writeFile(big, "123456789");
    const QString zero = dir.filePath(QStringLiteral("zero.kvproj"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.kvproj"));
    const QString linkedFifo = dir.filePath(QStringLiteral("linked.kvproj"));
    test::HostileFile zeroFile(zero, test::HostileFile::LinkToDevZero);
    test::HostileFile fifoFile(fifo, test::HostileFile::Fifo);
    test::HostileFile linkedFifoFile(linkedFifo, test::HostileFile::LinkToFifo);
    struct Case {
        const char *what;
        QString name;
        QString reason;
    } cases[] = {
        {"a link to /dev/zero", zero, QStringLiteral("Not a regular file")},
        {"/dev/zero itself", QStringLiteral("/dev/zero"), QStringLiteral("Not a regular file")},
        {"a FIFO", fifo, QStringLiteral("Not a regular file")},
        {"a link to a FIFO", linkedFifo, QStringLiteral("Not a regular file")},
        {"a folder", dir.path(), QStringLiteral("Filename refers to a directory")},
        {"a missing file", dir.filePath(QStringLiteral("none")), QStringLiteral("No such file or directory")},
        {"one byte over", big, QStringLiteral("Larger than the 8 bytes a tiny file may have")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes of an earlier read must not survive a refusal, or a caller could take them for the
        // new file's content.
        QByteArray bytes = "old";
        const QString error = platform::readRegularFile(c.name, TinyRead, bytes);
        EXPECT_EQ(error, QDir::toNativeSeparators(c.name) + QStringLiteral(": ") + c.reason);
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(platform::failureReason(error), c.reason);
        QFile file;
        EXPECT_EQ(platform::openRegularFile(file, c.name, TinyRead), error);
        EXPECT_FALSE(file.isOpen());
    }
    QByteArray bytes;
    // The nine bytes refused above pass here, so the ceiling belongs to the kind and not to the
    // file.
    EXPECT_EQ(platform::readRegularFile(big, platform::TReadKind{"settings file", 16 * platform::MiB}, bytes),
              QString());
    // A ceiling of 0 is a real limit, not a sign for "unlimited".
    EXPECT_EQ(platform::failureReason(platform::readRegularFile(
                  big, platform::TReadKind{"hand-over file", 0}, bytes)),
              QStringLiteral("Larger than the 0 bytes a hand-over file may have"));
}

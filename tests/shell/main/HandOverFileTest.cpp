/*
 * Checks the small XML file through which a second start finds the running instance. Its values
 * are written, read back and cleared, and a damaged, incomplete or irregular file has to read as
 * no instance. The last test checks that trouble with the single instance reaches the Messages
 * window.
 */
#include "shell/main/Velmorix.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::shell;

TEST(HandOverFile, LivesBesideTheProgramUnderItsName)
{
    test::TempInstallTree tree;
    // The program's name with ".xml" (here the test program's).
    EXPECT_EQ(handOverFilePath(), tree.file(QStringLiteral("velmora_shell_tests.xml")));
}

TEST(HandOverFile, RunningInstanceAndEmptiedFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("velmorix.xml"));
    writeHandOverFile(file, THandOverInfo{4242, QStringLiteral("velmorix-1000-abc"), 20971527});
    const THandOverInfo info = readHandOverFile(file);
    // What was written comes back whole: process, server name and window handle each have an
    // element of their own.
    EXPECT_TRUE(info.valid());
    EXPECT_EQ(info.processId, 4242);
    EXPECT_EQ(info.serverName, QStringLiteral("velmorix-1000-abc"));
    EXPECT_EQ(info.windowId, 20971527u);
    const QByteArray running = test::readFile(file);
    EXPECT_TRUE(running.contains("<Status>")) << running.toStdString();
    EXPECT_TRUE(running.contains("<HWNDApp Value=\"4242\"/>")) << running.toStdString();
    // The window handle element holds digits; the server has an element of its own.
    EXPECT_TRUE(running.contains("<HWNDFrm Value=\"20971527\"/>")) << running.toStdString();
    EXPECT_TRUE(running.contains("<HandOverServer Value=\"velmorix-1000-abc\"/>")) << running.toStdString();
    EXPECT_FALSE(running.contains("Version")) << running.toStdString();

    // No instance to hand over to: the same elements without values.
    clearHandOverFile(file);
    // Cleared is not deleted: the file is still there to be read below, but names no instance.
    EXPECT_FALSE(readHandOverFile(file).valid());
    const QByteArray cleared = test::readFile(file);
    EXPECT_TRUE(cleared.contains("<HWNDApp/>")) << cleared.toStdString();
    EXPECT_TRUE(cleared.contains("<HWNDFrm/>")) << cleared.toStdString();
    EXPECT_TRUE(cleared.contains("<HandOverServer/>")) << cleared.toStdString();
    EXPECT_FALSE(cleared.contains("Value")) << cleared.toStdString();
}

TEST(HandOverFile, UnusableFilesGiveNoInstance)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("velmorix.xml"));
    // The rows with a bad process id have a good window handle and server name, so the id alone
    // must make them invalid. The row without a server has a good id, 77.
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"binary", QByteArray("\x01\x02\xff\xfe<<<", 7)},
        {"cut short", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Status>\r\n<HWNDApp Val"},
        {"no number", "<Status><HWNDApp Value=\"abc\"/><HWNDFrm Value=\"5\"/><HandOverServer Value=\"x\"/></Status>"},
        {"negative", "<Status><HWNDApp Value=\"-5\"/><HWNDFrm Value=\"5\"/><HandOverServer Value=\"x\"/></Status>"},
        {"no server", "<Status><HWNDApp Value=\"77\"/><HWNDFrm Value=\"5\"/><HandOverServer/></Status>"},
        // A window handle is no server name.
        {"server only in HWNDFrm", "<Status><HWNDApp Value=\"77\"/><HWNDFrm Value=\"x\"/></Status>"},
    };
    for (const Case &c : cases) {
        test::writeFile(file, c.bytes);
        EXPECT_FALSE(readHandOverFile(file).valid()) << c.what;
    }
    // A file that does not exist reads like an unusable one.
    EXPECT_FALSE(readHandOverFile(dir.filePath(QStringLiteral("missing.xml"))).valid());

    // No regular file gives no instance either, at once: not even a FIFO that
    // would name one to a reader waiting on it.
    for (const auto kind : {test::HostileFile::LinkToDevZero, test::HostileFile::Fifo,
                            test::HostileFile::LinkToFifo}) {
        // The bytes would make a valid entry, process 77 with server x, so a valid result would
        // show that they had been read through the FIFO.
        test::HostileFile hostile(file, kind, "<Status><HWNDApp Value=\"77\"/><HWNDFrm Value=\"5\"/><HandOverServer Value=\"x\"/></Status>");
        EXPECT_FALSE(readHandOverFile(file).valid()) << test::HostileFile::name(kind);
        // Nobody opened the FIFO to wait for its bytes.
        EXPECT_FALSE(hostile.releasedAReader());
    }
}

// Single instance switched off is told in the Messages window, not only on
// standard error.
TEST(HandOverFile, ASingleInstanceThatCannotBeFoundIsToldInTheMessages)
{
    toolchain::TCompilerMessages messages;
    toolchain::setCompilerMessages(&messages);
    // When all is well the answer is empty and no row is added.
    EXPECT_EQ(tellSingleInstanceState(QStringLiteral("/run/user/1000/velmorix/s"), QString(), true), QString());
    EXPECT_EQ(messages.rows().size(), 0);
    // The two failures: no socket path, with the reason given, and then a path whose server could
    // not be used. Each returns the text that it also adds as a row.
    const QString folder = tellSingleInstanceState(QString(), QStringLiteral("/tmp/velmorix-1000: a link"), false);
    const QString server = tellSingleInstanceState(QStringLiteral("/run/user/1000/velmorix/s"), QString(), false);
    // Taken back before the checks, because a failed ASSERT leaves the test at once and the global
    // would then point at a destroyed local.
    toolchain::setCompilerMessages(nullptr);
    ASSERT_EQ(messages.rows().size(), 2);
    EXPECT_EQ(messages.rows().at(0).Text, folder);
    EXPECT_TRUE(folder.contains(QStringLiteral("/tmp/velmorix-1000: a link"))) << folder.toStdString();
    EXPECT_EQ(messages.rows().at(1).Text, server);
    EXPECT_TRUE(server.contains(QStringLiteral("/run/user/1000/velmorix/s"))) << server.toStdString();
    // Both rows are failures, the kind that stands for an error in the list.
    for (const auto &row : messages.rows())
        EXPECT_EQ(row.Kind, toolchain::MsgFailure);
}

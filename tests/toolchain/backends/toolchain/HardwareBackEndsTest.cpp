// The hardware back ends against real programs: OpenOCD of the installation
// tree with its dummy adapter (the family scripts load, a flash operation on
// a target that does not answer gives kind-20 rows, a server that cannot
// reach its target ends at once), and a J-Link GDB server stand-in that logs
// its arguments and runs qemu's Cortex-M3 board with a gdb stub: gdb attaches
// with the J-Link connect commands, stops at main, and steps.
#include "tests/toolchain/CompilerTestSupport.h"
#include "tests/toolchain/QemuJLinkStandIn.h"

#include "core/settings/ApplicationSettings.h"
#include "platform/ChildProcess.h"
#include "platform/InstallPaths.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/backends/EmbeddedFlashUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::test::compiler;
using namespace velmora::toolchain;

namespace {

const QStringList kDummyAdapter = {QStringLiteral("-f"), QStringLiteral("interface/dummy.cfg"), QStringLiteral("-c"),
                                   QStringLiteral("transport select jtag")};

// The installation tree made the program's folder for one test.
class TreeScope
{
public:
    TreeScope() { platform::setProgramDirOverride(installTree()); }
    ~TreeScope() { platform::setProgramDirOverride(QString()); }
};

// Runs the event loop until `done` or `ms` have passed.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

bool listening(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    const bool up = socket.waitForConnected(200);
    socket.abort();
    return up;
}

} // namespace

TEST(OpenOCDDummy, FamilyScriptsLoad)
{
    TreeScope scope;
    const QString openocd = platform::programPath(QStringLiteral("Bin/openocd"));
    ASSERT_TRUE(QFileInfo::exists(openocd));
    const struct {
        const char *device;
        const char *bank; // OpenOCD's listing of the first (or second) flash bank
    } cases[] = {
        {"LPC1343", "lpc13xx.flash (lpc2000) at 0x00000000"},
        {"LPC1549", "lpc15xx.flash (lpc2000) at 0x00000000, size 0x00040000"},
        {"LPC1517", "lpc15xx.flash (lpc2000) at 0x00000000, size 0x00010000"},
        {"LPC1768", "lpc17xx.flash (lpc2000) at 0x00000000"},
        {"LPC1788", "lpc17xx.flash (lpc2000) at 0x00000000"},
        {"ATSAM3S4C", "sam3.flash (at91sam3) at 0x00400000"},
        {"ATSAM3X8E", "sam3.flash1 (at91sam3) at 0x000c0000"},
        {"ATSAM3X4C", "sam3.flash1 (at91sam3) at 0x000a0000"},
    };
    for (const auto &c : cases) {
        const QString device = QLatin1String(c.device);
        QStringList args = OpenOCDConfigArguments(device, OpenOCDDeviceMemory(device),
                                                  platform::programPath(QStringLiteral("OpenOCD")), kDummyAdapter);
        ASSERT_FALSE(args.isEmpty()) << c.device;
        args << QStringLiteral("-c") << QStringLiteral("gdb_port disabled") << QStringLiteral("-c")
             << QStringLiteral("telnet_port disabled") << QStringLiteral("-c") << QStringLiteral("tcl_port disabled")
             << QStringLiteral("-c") << QStringLiteral("flash banks") << QStringLiteral("-c")
             << QStringLiteral("shutdown");
        const ToolRun r = runTool(openocd, args, QDir::tempPath());
        // OpenOCD writes its log and its commands' answers to standard error.
        EXPECT_EQ(r.exitCode, 0) << c.device << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.bank))) << c.device << "\n" << r.err.toStdString();
    }
}

// The erase command covers every flash bank OpenOCD's configuration of the
// device declares: run by OpenOCD itself with each bank's erase echoed.
TEST(OpenOCDDummy, EraseCoversEveryBankOfTheDevice)
{
    TreeScope scope;
    const QString openocd = platform::programPath(QStringLiteral("Bin/openocd"));
    QString erase;
    for (const QString &c : OpenOCDFlashCommands(fkErase, QString(), TOpenOCDMemory{}, QString()))
        if (c.contains(QLatin1String("erase")))
            erase = c;
    const QString eraseBank = QStringLiteral("flash erase_sector $b 0 last");
    ASSERT_TRUE(erase.contains(eraseBank)) << erase.toStdString();
    erase.replace(eraseBank, QStringLiteral("echo \"erase bank $b\""));
    const struct {
        const char *device;
        int banks;
    } cases[] = {{"ATSAM3X8E", 2}, {"ATSAM3A4C", 2}, {"LPC1768", 1}, {"ATSAM3S4C", 1}};
    for (const auto &c : cases) {
        const QString device = QLatin1String(c.device);
        QStringList args = OpenOCDConfigArguments(device, OpenOCDDeviceMemory(device),
                                                  platform::programPath(QStringLiteral("OpenOCD")), kDummyAdapter);
        ASSERT_FALSE(args.isEmpty()) << c.device;
        args << QStringLiteral("-c") << erase << QStringLiteral("-c") << QStringLiteral("shutdown");
        const ToolRun r = runTool(openocd, args, QDir::tempPath());
        EXPECT_EQ(r.exitCode, 0) << c.device << "\n" << r.err.toStdString();
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(r.err.contains(QStringLiteral("erase bank %1").arg(b)), b < c.banks)
                << c.device << " bank " << b << "\n" << r.err.toStdString();
    }
}

TEST(OpenOCDDummy, FlashOperationsWithoutTargetGiveRows)
{
    TreeScope scope;
    TCompilerMessages messages;
    setCompilerMessages(&messages);
    QTemporaryDir dir;
    const QString hex = dir.filePath(QStringLiteral("Blink.hex"));
    writeFile(hex, ":00000001FF\n");
    const QString read = dir.filePath(QStringLiteral("read.hex"));
    for (int kind : {fkErase, fkWrite, fkRead, fkVerify}) {
        messages.Clear();
        TFlashJob job;
        job.setOpenOCDAdapter(kDummyAdapter);
        int result = -1;
        QObject::connect(&job, &TFlashJob::finished, [&](bool ok) { result = ok; });
        ASSERT_TRUE(job.startOpenOCD(kind, QStringLiteral("LPC1768"), hex, read)) << kind;
        ASSERT_TRUE(waitUntil([&] { return result >= 0; }, 20000)) << kind;
        EXPECT_EQ(result, 0) << kind;
        ASSERT_EQ(job.commands().size(), 1);
        EXPECT_FALSE(job.commands().first().commandLine.contains(QStringLiteral("arm7_9")));
        // The Error: lines, each once, then the exit code.
        ASSERT_GE(messages.count(), 2) << kind;
        EXPECT_EQ(messages.rows().last().Text, QStringLiteral("Flashing process error: OpenOCD ended with exit code 1."));
        QStringList texts;
        for (const TMessageRow &row : messages.rows()) {
            EXPECT_EQ(row.Kind, MsgFailure);
            EXPECT_TRUE(row.Text.startsWith(QStringLiteral("Flashing process error: ")));
            texts << row.Text;
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Flashing process error: double-check your JTAG setup (interface, "
                                                  "speed, ...)")))
            << texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(texts.removeDuplicates(), 0);
        EXPECT_FALSE(QFileInfo::exists(read));
    }
    setCompilerMessages(nullptr);
}

TEST(OpenOCDDummy, ServerWithoutTargetEndsAtOnce)
{
    TreeScope scope;
    const int port = freePort();
    ASSERT_GT(port, 0);
    const TToolPlan plan = OpenOCDServerPlan(platform::programPath(QStringLiteral("Bin/openocd")),
                                             QStringLiteral("LPC1768"), OpenOCDDeviceMemory(QStringLiteral("LPC1768")),
                                             platform::programPath(QStringLiteral("OpenOCD")), kDummyAdapter, port);
    ASSERT_TRUE(plan.error.isEmpty()) << plan.error.toStdString();
    const QStringList args = plan.command.arguments();
    EXPECT_TRUE(args.contains(QStringLiteral("bindto 127.0.0.1")));
    EXPECT_TRUE(args.contains(QStringLiteral("gdb_port %1").arg(port)));

    platform::TChildProcess server;
    server.setProgram(plan.command.program());
    server.setArguments(args);
    QStringList errors;
    QObject::connect(&server, &platform::TChildProcess::standardErrorLine, [&](const QByteArray &line) {
        if (!OpenOCDErrorText(line).isEmpty())
            errors << QString::fromUtf8(line);
    });
    bool ended = false;
    platform::TChildResult result;
    QObject::connect(&server, &platform::TChildProcess::done, [&](const platform::TChildResult &r) {
        result = r;
        ended = true;
    });
    ASSERT_TRUE(server.start());
    bool heard = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            heard = heard || listening(port);
            return ended;
        },
        20000));
    EXPECT_EQ(result.outcome, platform::TChildResult::Exited);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_FALSE(heard);
}

TEST(JLinkQemu, GdbConnectsBreaksAndSteps)
{
    const QString qemu = QStandardPaths::findExecutable(QStringLiteral("qemu-system-arm"));
    const QString gdbProgram = treeFile(QStringLiteral("Bin/gdb"));
    ASSERT_FALSE(qemu.isEmpty()) << "qemu-system-arm is missing";
    ASSERT_TRUE(QFileInfo::exists(gdbProgram));

    // An LPC1768 program linked with its RAM where the board has some.
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QString elf;
    ASSERT_NO_FATAL_FAILURE(buildPlainForQemu(libs, project, elf));

    // The stand-in server: its arguments to a log, then the board with a gdb
    // stub on the port it was given.
    const QString tools = dir.filePath(QStringLiteral("JLink"));
    const QString log = dir.filePath(QStringLiteral("server-argv.txt"));
    writeJLinkStandIn(tools, log, qemu, elf);

    core::TDebuggerSettings settings;
    settings.ToolPath = tools;
    settings.Speed = 12000;
    const int port = freePort();
    ASSERT_GT(port, 0);
    const TToolPlan plan = JLinkServerPlan(settings, QStringLiteral("LPC1768"), port);
    ASSERT_TRUE(plan.error.isEmpty()) << plan.error.toStdString();

    platform::TChildProcess server;
    server.setProgram(plan.command.program());
    server.setArguments(plan.command.arguments());
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return !server.isRunning() || listening(port); }, 20000));
    ASSERT_TRUE(server.isRunning());
    EXPECT_EQ(QString::fromUtf8(readFile(log)),
              QStringLiteral("-device\nLPC1768\n-if\nJTAG\n-port\n%1\n").arg(port));

    // gdb as the session drives it: the remote target, then the connect
    // commands, then a step.
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(gdbProgram, {QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("--annotate=1")});
    ASSERT_TRUE(gdb.waitForStarted(10000));
    QByteArray all;
    int prompts = 0;
    auto send = [&](const QString &line) {
        if (!line.isEmpty())
            gdb.write(line.toUtf8() + "\r\n");
        ++prompts;
        QElapsedTimer clock;
        clock.start();
        while (all.count("(gdb) ") < prompts && clock.elapsed() < 30000 && gdb.state() == QProcess::Running) {
            gdb.waitForReadyRead(100);
            all += gdb.readAll();
        }
        return all.count("(gdb) ") >= prompts;
    };
    ASSERT_TRUE(send(QString()));
    ASSERT_TRUE(send(QStringLiteral("target remote 127.0.0.1:%1").arg(port))) << all.toStdString();
    const QString quotedElf = QLatin1Char('"') + elf + QLatin1Char('"');
    for (const TGdbCommand &c : JLinkConnectCommands(quotedElf))
        ASSERT_TRUE(send(c.Command + QLatin1Char(' ') + c.Argument)) << all.toStdString();
    const qsizetype afterContinue = all.size();
    // A break in the loop's body, reached by "continue", then a step (the
    // start-up break's second location inside main removed first, as the
    // session does).
    ASSERT_TRUE(send(QStringLiteral("delete 1"))) << all.toStdString();
    ASSERT_TRUE(send(QStringLiteral("break \"plain.pas\":12"))) << all.toStdString();
    ASSERT_TRUE(send(QStringLiteral("continue"))) << all.toStdString();
    const qsizetype afterBreak = all.size();
    ASSERT_TRUE(send(QStringLiteral("next"))) << all.toStdString();

    static const QRegularExpression stop(QStringLiteral("\\x1a\\x1a([^\\n]*plain\\.pas):(\\d+):\\d+:beg:0x"));
    const QString before = QString::fromUtf8(all.left(afterContinue));
    const QString atBreak = QString::fromUtf8(all.mid(afterContinue, afterBreak - afterContinue));
    const QString after = QString::fromUtf8(all.mid(afterBreak));
    // The start-up break: main's first location, on its "begin" line.
    EXPECT_TRUE(before.contains(QStringLiteral("Breakpoint 1.1, main ()"))) << before.toStdString();
    const QRegularExpressionMatch atMain = stop.match(before);
    ASSERT_TRUE(atMain.hasMatch()) << before.toStdString();
    EXPECT_EQ(atMain.captured(2).toInt(), 10);
    EXPECT_TRUE(atBreak.contains(QStringLiteral("Breakpoint 2, "))) << atBreak.toStdString();
    const QRegularExpressionMatch atLine = stop.match(atBreak);
    ASSERT_TRUE(atLine.hasMatch()) << atBreak.toStdString();
    EXPECT_EQ(atLine.captured(2).toInt(), 12);
    const QRegularExpressionMatch stepped = stop.match(after);
    ASSERT_TRUE(stepped.hasMatch()) << after.toStdString();
    EXPECT_EQ(stepped.captured(2).toInt(), 11); // back to the loop's head

    gdb.write("kill\r\nquit\r\n");
    if (!gdb.waitForFinished(10000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    // "kill" ends qemu; the server object reaps it.
    EXPECT_TRUE(waitUntil([&] { return !server.isRunning(); }, 10000));
}

// A read through an OpenOCD stand-in that writes the dump it is asked for:
// objcopy turns it into Intel HEX at the ROM's address, in the chosen file.
// The stand-in's "Error:" lines give rows even when it exits with 0.
TEST(OpenOCDStandIn, ReadBecomesIntelHexAtTheRomAddress)
{
    TempInstallTree tree;
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-objcopy")),
                tree.file(QStringLiteral("Bin/objcopy")));
    QFile::copy(treeFile(QStringLiteral("McuDefs/ATSAM3X8E.def")), tree.file(QStringLiteral("McuDefs/ATSAM3X8E.def")));
    QDir().mkpath(tree.file(QStringLiteral("OpenOCD")));
    QFile::copy(treeFile(QStringLiteral("OpenOCD/sam3x.cfg")), tree.file(QStringLiteral("OpenOCD/sam3x.cfg")));
    const QString log = tree.file(QStringLiteral("openocd-argv.txt"));
    const QString openocd = tree.file(QStringLiteral("Bin/openocd"));
    // Writes four bytes for "dump_image FILE ...", and an error line when
    // asked to verify.
    writeFile(openocd, QStringLiteral("#!/bin/sh\n"
                                      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                      "for a in \"$@\"; do\n"
                                      "  case \"$a\" in\n"
                                      "    'dump_image '*) set -- $a; printf 'ABCD' > \"$2\" ;;\n"
                                      "    'flash verify_image '*) echo 'Error: checksum mismatch' >&2 ;;\n"
                                      "  esac\n"
                                      "done\n"
                                      "exit 0\n")
                           .arg(log)
                           .toUtf8());
    QFile::setPermissions(openocd, QFile::permissions(openocd) | QFileDevice::ExeOwner);

    TCompilerMessages messages;
    setCompilerMessages(&messages);
    QTemporaryDir dir;
    const QString read = dir.filePath(QStringLiteral("read back.hex"));
    auto runJob = [&](int kind) {
        TFlashJob job;
        int result = -1;
        QObject::connect(&job, &TFlashJob::finished, [&](bool ok) { result = ok; });
        EXPECT_TRUE(job.startOpenOCD(kind, QStringLiteral("ATSAM3X8E"), dir.filePath(QStringLiteral("x.hex")), read));
        EXPECT_TRUE(waitUntil([&] { return result >= 0; }, 20000));
        return result;
    };
    EXPECT_EQ(runJob(fkRead), 1);
    EXPECT_TRUE(messages.rows().isEmpty()) << messages.rows().first().Text.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readFile(log)).contains(QStringLiteral("\n-c\ndump_image ")));
    // Extended segment address 0x8000 (0x80000), then the four bytes at 0.
    const QString hex = QString::fromLatin1(readFile(read));
    EXPECT_TRUE(hex.startsWith(QStringLiteral(":0200000280007C"))) << hex.toStdString();
    EXPECT_TRUE(hex.contains(QStringLiteral(":0400000041424344"))) << hex.toStdString();

    EXPECT_EQ(runJob(fkVerify), 0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.row(0).Text, QStringLiteral("Flashing process error: checksum mismatch"));
    setCompilerMessages(nullptr);
}

// An installation folder and a project folder whose names hold Tcl's
// command brackets and braces: OpenOCD's own interpreter (a stand-in that
// runs the real OpenOCD with the dummy adapter, the target commands made
// no-ops and "flash" echoing the file it is given) loads the family script
// and receives the HEX file's path whole, and no "exec" in the names runs.
TEST(OpenOCDStandIn, HostileFolderNamesRunNothing)
{
    const QString openocd = QFileInfo(treeFile(QStringLiteral("Bin/openocd"))).canonicalFilePath();
    ASSERT_FALSE(openocd.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pwn = dir.filePath(QStringLiteral("PWN"));
    const QString tree = dir.filePath(QStringLiteral("inst } [exec touch %1] {").arg(pwn)) + QLatin1Char('/');
    for (const char *sub : {"Bin", "McuDefs", "OpenOCD"})
        ASSERT_TRUE(QDir().mkpath(tree + QLatin1String(sub)));
    ASSERT_TRUE(QFile::copy(treeFile(QStringLiteral("McuDefs/LPC1768.def")), tree + QStringLiteral("McuDefs/LPC1768.def")));
    ASSERT_TRUE(QFile::copy(treeFile(QStringLiteral("OpenOCD/lpc17xx.cfg")), tree + QStringLiteral("OpenOCD/lpc17xx.cfg")));
    const QString log = dir.filePath(QStringLiteral("openocd.log"));
    // The arguments as given, with the no-op procedures put in place of
    // "init" (after the configuration, before the operation).
    writeFile(tree + QStringLiteral("Bin/openocd"),
              QStringLiteral("#!/bin/sh\n"
                             "n=$#\n"
                             "for a in \"$@\"; do\n"
                             "  if [ \"$a\" = init ]; then\n"
                             "    set -- \"$@\" 'proc init {} {}' -c 'proc halt {} {}' -c 'proc wait_halt {} {}' \\\n"
                             "      -c 'proc reset {args} {}' -c 'proc flash {args} {echo \"flash <[lindex $args end-2]>\"}'\n"
                             "  else\n"
                             "    set -- \"$@\" \"$a\"\n"
                             "  fi\n"
                             "done\n"
                             "shift $n\n"
                             "exec '%1' \"$@\" > '%2' 2>&1\n")
                  .arg(openocd, log)
                  .toUtf8());
    QFile::setPermissions(tree + QStringLiteral("Bin/openocd"), QFile::permissions(tree + QStringLiteral("Bin/openocd"))
                                                                     | QFileDevice::ExeOwner);
    const QString project = dir.filePath(QStringLiteral("proj x} [exec touch %1] {y $HOME;\"q\"\\").arg(pwn));
    ASSERT_TRUE(QDir().mkpath(project));
    const QString hex = project + QStringLiteral("/Blink.hex");
    writeFile(hex, ":00000001FF\n");

    platform::setProgramDirOverride(tree);
    TCompilerMessages messages;
    setCompilerMessages(&messages);
    for (int kind : {fkWrite, fkVerify}) {
        QFile::remove(log);
        TFlashJob job;
        job.setOpenOCDAdapter(kDummyAdapter);
        int result = -1;
        QObject::connect(&job, &TFlashJob::finished, [&](bool ok) { result = ok; });
        ASSERT_TRUE(job.startOpenOCD(kind, QStringLiteral("LPC1768"), hex, QString())) << kind;
        ASSERT_TRUE(waitUntil([&] { return result >= 0; }, 20000)) << kind;
        const QString said = QString::fromUtf8(readFile(log));
        EXPECT_EQ(result, 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("flash <") + hex + QStringLiteral(">\n"))) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pwn)) << kind;
    }
    setCompilerMessages(nullptr);
    platform::setProgramDirOverride(QString());
}

// Hardware sessions through the session driver: the J-Link back end starts
// its server (a stand-in that logs its arguments and runs qemu's Cortex-M3
// board with a gdb stub), gdb attaches with the J-Link connect commands and
// stops at main, a break is reached and a step moves the line, Stop ends the
// server; the OpenOCD back end with the dummy adapter cannot reach a target,
// its server ends at once and the session reports the failed start.
#include "tests/toolchain/CompilerTestSupport.h"
#include "tests/toolchain/QemuJLinkStandIn.h"

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/backends/JLinkDebugger.h"
#include "toolchain/backends/OpenOCDDebugger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::test::compiler;
using namespace velmora::toolchain;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

class HardwareSession : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("project"));
    core::TIDEProject project;
    core::TSettings settings;
    TCompilerMessages messages;
    std::unique_ptr<TIDEDebugger> debugger;
    QList<int> stops;

    void SetUp() override
    {
        platform::setProgramDirOverride(installTree());
        QDir().mkpath(folder);
        project.SetFileName(folder + QStringLiteral("/plain.kvproj"));
        project.SetDevice(QStringLiteral("LPC1768"));
        core::setCurrentProject(&project);
        core::setIDESettings(&settings);
        setCompilerMessages(&messages);
        debugger = std::make_unique<TIDEDebugger>();
        QObject::connect(debugger.get(), &TIDEDebugger::stopLocation,
                         [this](const QString &, int line) { stops.append(line); });
    }

    void TearDown() override
    {
        debugger.reset();
        setCompilerMessages(nullptr);
        core::setIDESettings(nullptr);
        core::setCurrentProject(nullptr);
        platform::setProgramDirOverride(QString());
    }

    QStringList rows() const
    {
        QStringList r;
        for (const TMessageRow &m : messages.rows())
            r << m.Text;
        return r;
    }
};

} // namespace

TEST_F(HardwareSession, JLinkServerOnQemuConnectsBreaksAndSteps)
{
    const QString qemu = QStandardPaths::findExecutable(QStringLiteral("qemu-system-arm"));
    ASSERT_FALSE(qemu.isEmpty()) << "qemu-system-arm is missing";

    // An LPC1768 program linked with its RAM where the board has some.
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QString elf;
    ASSERT_NO_FATAL_FAILURE(buildPlainForQemu(libs, folder, elf));
    ASSERT_TRUE(QFileInfo::exists(elf));

    const QString tools = dir.filePath(QStringLiteral("JLink"));
    const QString log = dir.filePath(QStringLiteral("server-argv.txt"));
    writeJLinkStandIn(tools, log, qemu, elf);
    settings.DebuggerSettings.ToolPath = tools;
    settings.DebuggerSettings.Protocol = QStringLiteral("SWD");
    settings.DebuggerSettings.Speed = 4000;

    auto *jlink = new TJLINKDebugger(debugger.get());
    const int port = freePort();
    ASSERT_GT(port, 0);
    jlink->setPort(port);
    debugger->AddBackEnd(jlink);
    debugger->SelectDebugger(QStringLiteral("JLINK"));
    ASSERT_EQ(debugger->SelectedDebugger(), jlink);
    EXPECT_EQ(jlink->ToolPath, tools);

    debugger->StartHardwareDebug();
    ASSERT_TRUE(waitFor([&] { return !stops.isEmpty() || !debugger->Running(); })) << rows().join('\n').toStdString();
    ASSERT_TRUE(debugger->Running()) << rows().join('\n').toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(log)), QStringLiteral("-device\nLPC1768\n-if\nSWD\n-port\n%1\n").arg(port));
    EXPECT_EQ(stops.first(), 10); // main's first line

    // The start-up break's other location inside main goes, a break in the
    // loop's body is reached, and a step goes back to the loop's head.
    debugger->SendCommand(QStringLiteral("delete"), QStringLiteral("1"));
    debugger->SendCommand(QStringLiteral("break"), QStringLiteral("\"plain.pas\":12"));
    stops.clear();
    debugger->SendCommand(QStringLiteral("continue"));
    ASSERT_TRUE(waitFor([&] { return !stops.isEmpty(); })) << rows().join('\n').toStdString();
    EXPECT_EQ(stops.last(), 12);
    stops.clear();
    debugger->SendCommand(QStringLiteral("next"));
    ASSERT_TRUE(waitFor([&] { return !stops.isEmpty(); })) << rows().join('\n').toStdString();
    EXPECT_EQ(stops.last(), 11);

    debugger->StopSession();
    EXPECT_FALSE(jlink->ServerRunning());
    EXPECT_FALSE(debugger->Running());
    EXPECT_TRUE(rows().isEmpty()) << rows().join('\n').toStdString();
}

TEST_F(HardwareSession, OpenOCDWithoutTargetFailsTheStart)
{
    auto *openocd = new TOpenOCDDebugger(debugger.get());
    openocd->setAdapter({QStringLiteral("-f"), QStringLiteral("interface/dummy.cfg"), QStringLiteral("-c"),
                         QStringLiteral("transport select jtag")});
    const int port = freePort();
    ASSERT_GT(port, 0);
    openocd->setPort(port);
    EXPECT_EQ(openocd->RemoteTarget(), QStringLiteral("127.0.0.1:%1").arg(port));
    debugger->AddBackEnd(openocd);
    debugger->SelectDebugger(QStringLiteral("OCD"));
    ASSERT_EQ(debugger->SelectedDebugger(), openocd);

    debugger->StartHardwareDebug();
    ASSERT_TRUE(waitFor([&] { return !debugger->Running(); })) << rows().join('\n').toStdString();
    EXPECT_TRUE(rows().contains(QStringLiteral("Error during debugging process: Debugger initalization failure.")))
        << rows().join('\n').toStdString();
    EXPECT_FALSE(openocd->ServerRunning());
    EXPECT_TRUE(stops.isEmpty());
}

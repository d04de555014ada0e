// The simulator against the start-up code of each device family: a program
// built the way a simulator debug session builds it (the build job, mode 1)
// runs its start-up unit under gdb through `cm3sim --device` up to a
// breakpoint in the main program. The start-up code waits for the clocks the
// family's SysCfg unit starts; only the simulator's clock system lets it go on.
// Also the end of a session: cm3sim stays until gdb has acknowledged the
// reply to vKill; and its start: gdb's handshake is answered before the
// device definition is read and the machine made.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "tests/toolchain/CompilerTestSupport.h"
#include "tests/toolchain/GdbSession.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain;
using velmora::test::compiler::annotatedLine;
using velmora::test::compiler::gdbProgram;
using velmora::test::compiler::GdbSession;
using velmora::test::compiler::simulatorProgram;

namespace {

// Line 8 is the first statement of the main program.
const char kProgram[] = "program Main;\r\n"
                        "\r\n"
                        "uses\r\n"
                        "  SysInit;\r\n"
                        "\r\n"
                        "var Counter: LongWord;\r\n"
                        "begin\r\n"
                        "  Counter := 1;\r\n"
                        "  while True do\r\n"
                        "    Inc(Counter);\r\n"
                        "end.\r\n";
constexpr int kMainLine = 8;



class Cm3SimStartup : public ::testing::Test
{
protected:
    test::ToolchainTree programTree;
    test::ToolchainModels models;
    TCompilerMessages &messages = models.messages;

    void SetUp() override
    {
        const QString tree = QStringLiteral(VELMORA_INSTALL_TREE);
        if (!QFileInfo::exists(tree + QStringLiteral("/Bin/fpcvexa")))
            GTEST_SKIP() << "no compiler in " << tree.toStdString();
        ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    }

    QString rows() const
    {
        QStringList out;
        for (const TMessageRow &r : messages.rows())
            out << r.Text;
        return out.join('\n');
    }
};

} // namespace

TEST_F(Cm3SimStartup, StartupCodeOfEachFamilyRunsToMain)
{
    const struct
    {
        const char *device;
        quint32 outsideRegister; // a register outside flash, RAM and peripheral range; 0: none
    } cases[] = {
        {"LPC1343", 0},
        {"LPC1549", 0x1C002000},     // the GPIO port block
        {"LPC1768", 0x2009C000},     // GPIO on the AHB bus
        {"LPC1788", 0x20098000},
        {"ATSAM3S4C", 0},
        {"ATSAM3X8E", 0},
    };
    for (const auto &c : cases) {
        const char *device = c.device;
        SCOPED_TRACE(device);
        messages.Clear();
        QTemporaryDir projectDir;
        const QString folder = QDir::cleanPath(projectDir.path()) + '/';
        auto project = std::make_unique<core::TIDEProject>();
        project->SetDevice(QLatin1String(device));
        TARMPlatform::of(project.get())->SelectDevice(QLatin1String(device));
        project->SetFileName(folder + "Main.kvproj");
        project->SaveToFile(project->FileName());
        const QString source = folder + "Main.tps";
        test::writeFile(source, kProgram);

        TBuildJob job(project.get());
        ASSERT_TRUE(job.BuildProject(bmSimulatorDebug)) << rows().toStdString();
        const QString elf = folder + "Main.elf";
        ASSERT_TRUE(QFileInfo(elf).isFile());

        // Both memory modes: large engine pages, and exact block bounds.
        for (const char *memory : {"", " --exact-memory"}) {
            SCOPED_TRACE(*memory ? "exact memory" : "fast memory");
            GdbSession gdb(elf);
            QString out = gdb.command(QStringLiteral("target remote | ") + simulatorProgram() + QStringLiteral(" --device ")
                                      + QLatin1String(device) + QLatin1String(memory));
            ASSERT_TRUE(out.contains(QLatin1String("Remote debugging using"))) << out.toStdString();
            out = gdb.command(QStringLiteral("load"));
            ASSERT_TRUE(out.contains(QLatin1String("Transfer rate"))) << out.toStdString();
            out = gdb.command(QStringLiteral("break Main.tps:%1").arg(kMainLine));
            EXPECT_TRUE(out.contains(QLatin1String("Breakpoint 1 at"))) << out.toStdString();
            // Past the start-up unit's waits for oscillator, PLL and master clock.
            out = gdb.command(QStringLiteral("continue"));
            EXPECT_TRUE(out.contains(QLatin1String("Breakpoint 1,"))) << out.toStdString();
            EXPECT_EQ(annotatedLine(out, source), kMainLine) << out.toStdString();
            if (c.outsideRegister) {
                out = gdb.command(QStringLiteral("x/1xw 0x%1").arg(c.outsideRegister, 0, 16));
                EXPECT_TRUE(out.contains(QStringLiteral("0x%1:").arg(c.outsideRegister, 0, 16))) << out.toStdString();
                EXPECT_FALSE(out.contains(QLatin1String("Cannot access memory"))) << out.toStdString();
            }
            out = gdb.command(QStringLiteral("kill"));
            EXPECT_TRUE(out.contains(QLatin1String("killed"))) << out.toStdString();
            gdb.command(QStringLiteral("quit"));
            EXPECT_TRUE(gdb.finish());
        }
    }
}

TEST(Cm3SimSession, EndsOnlyOnceTheReplyToKillIsAcknowledged)
{
    QProcess sim;
    sim.start(simulatorProgram(),
              {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"), QStringLiteral("0x10000000:1K")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    sim.write("$vKill;1#6e");
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (!reply.contains("$OK#9a") && clock.elapsed() < 10000) {
        sim.waitForReadyRead(100);
        reply += sim.readAllStandardOutput();
    }
    EXPECT_EQ(reply, "+$OK#9a");
    // gdb's acknowledgement still has to come: the pipe stays open.
    EXPECT_FALSE(sim.waitForFinished(300));
    sim.write("+");
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

// gdb's first packets are answered before anything slow: the device (here
// one without a definition) is looked up only when a packet needs the
// machine, and its failure then ends the simulator with its reason.
TEST(Cm3SimSession, AnswersTheHandshakeBeforeReadingTheDevice)
{
    QProcess sim;
    sim.start(simulatorProgram(), {QStringLiteral("--device"), QStringLiteral("LPC9999")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    // Sends a packet (acknowledging the last reply) and returns the reply.
    const auto answer = [&](const QByteArray &payload) {
        quint8 sum = 0;
        for (char c : payload)
            sum += quint8(c);
        sim.write("+$" + payload + '#' + QByteArray::number(sum, 16).rightJustified(2, '0'));
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (!(reply.indexOf('#') >= 0 && reply.size() >= reply.indexOf('#') + 3) && sim.state() == QProcess::Running
               && clock.elapsed() < 20000) {
            sim.waitForReadyRead(100);
            reply += sim.readAllStandardOutput();
        }
        return reply;
    };
    EXPECT_TRUE(answer("qSupported:multiprocess+;swbreak+").startsWith("+$PacketSize="));
    EXPECT_EQ(answer("vMustReplyEmpty"), "+$#00");
    EXPECT_TRUE(answer("qXfer:features:read:target.xml:0,ffb").contains("m-profile"));
    EXPECT_EQ(answer("?"), "+$S05#b8");
    // The registers need the machine: the device is looked up, in vain.
    EXPECT_EQ(answer("g"), "");
    ASSERT_TRUE(sim.state() == QProcess::NotRunning || sim.waitForFinished(20000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_TRUE(sim.readAllStandardError().contains("no device definition for LPC9999"));
}

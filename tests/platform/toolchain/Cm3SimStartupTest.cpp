// The simulator against the start-up code of each device family: a program
// built the way a simulator debug session builds it (the build job, mode 1)
// runs its start-up unit under gdb through `cm3sim --device` up to a
// breakpoint in the main program. The start-up code waits for the clocks the
// family's SysCfg unit starts; only the simulator's clock system lets it go on.
// Also the end of a session: cm3sim stays until gdb has acknowledged the
// reply to vKill.

#include "core/ApplicationSettings.h"
#include "core/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/toolchain/toolchain/CompilerTestSupport.h"
#include "toolchain/ARMPlatformManagement.h"
#include "toolchain/CompilerMsgUnit.h"
#include "toolchain/CompilerWindowUnit.h"
#include "toolchain/DevicePropertiesUnit.h"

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

namespace {

// Prefers the gdb in the installation tree's Bin/ and falls back to gdb-multiarch on the PATH. The
// result is empty when neither exists, which SetUp turns into a failure.
QString gdbProgram()
{
    const QString own = test::compiler::treeFile(QStringLiteral("Bin/gdb"));
    return QFileInfo::exists(own) ? own : QStandardPaths::findExecutable(QStringLiteral("gdb-multiarch"));
}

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

// gdb fed command lines, its output read up to each prompt.
class Gdb
{
public:
    // Standard error is merged in, so gdb's error messages arrive in the text the checks read.
    // --annotate=1 makes gdb print the source position at each stop in the form annotatedLine()
    // parses. The wait for the first prompt takes the opening output away, so the first command's
    // reply starts clean.
    explicit Gdb(const QString &elf)
    {
        m_gdb.setProcessChannelMode(QProcess::MergedChannels);
        m_gdb.start(gdbProgram(), {QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("--annotate=1"), elf});
        m_gdb.waitForStarted(10000);
        waitFor(QStringLiteral("(gdb) "));
    }
    // An ASSERT that leaves the test early gets here with gdb still running; after quit and
    // finish() there is normally nothing left to kill.
    ~Gdb()
    {
        if (m_gdb.state() != QProcess::NotRunning) {
            m_gdb.kill();
            m_gdb.waitForFinished(5000);
        }
    }
    // Returns the reply with the prompt that ends it. One line gives one prompt, which keeps
    // commands and replies in step. After "quit" no prompt comes, and the wait ends because the
    // process does.
    QString command(const QString &line)
    {
        m_gdb.write(line.toUtf8() + '\n');
        return waitFor(QStringLiteral("(gdb) "));
    }
    // Returns the text up to and including the mark and keeps the rest for the next call: with
    // "ok\n(gdb) rest" pending, the prompt is found at 3, end is 9 and "rest" stays. After 30 s or
    // gdb's exit it returns all that is pending, so callers notice a failure by the text they
    // miss.
    QString waitFor(const QString &until)
    {
        QElapsedTimer clock;
        clock.start();
        int at;
        // The buffer is searched before the clock and the process state are looked at, so a mark
        // that came with gdb's last output is still found.
        while ((at = m_pending.indexOf(until)) < 0 && clock.elapsed() < 30000
               && m_gdb.state() != QProcess::NotRunning) {
            m_gdb.waitForReadyRead(100);
            m_pending += QString::fromUtf8(m_gdb.readAll());
        }
        const int end = at < 0 ? int(m_pending.size()) : at + int(until.size());
        const QString out = m_pending.left(end);
        m_pending.remove(0, end);
        return out;
    }
    bool finish()
    {
        // waitForFinished() returns false for a process that has already ended, hence the look at
        // the state first.
        if (m_gdb.state() != QProcess::NotRunning && !m_gdb.waitForFinished(10000))
            return false;
        return m_gdb.exitStatus() == QProcess::NormalExit && m_gdb.exitCode() == 0;
    }

private:
    QProcess m_gdb;
    QString m_pending;
};

// Finds the first stop annotation for the file and returns its line, or -1 without one.
// "\x1a\x1a/t/Main.tps:8:95:beg:0x1a4" gives 8 for "/t/Main.tps". Only "beg" matches, so a stop in
// the middle of a line's code counts as no match.
int annotatedLine(const QString &output, const QString &file)
{
    // The path is escaped because its dots would otherwise match any character.
    const QRegularExpression re(QStringLiteral("\x1a\x1a") + QRegularExpression::escape(file)
                                + QStringLiteral(":(\\d+):\\d+:beg:0x[0-9a-f]+"));
    const QRegularExpressionMatch m = re.match(output);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Start-up statements of the families whose start-up template the resource
// library does not have yet: such a program is built the way the build job
// builds it (its SysCfg unit from Libs/SysCfg.ecl, debug variant, a start-up
// unit calling the statements), by the compiler directly.
struct Startup
{
    const char *device;
    // Pascal statements with line ends between them, ready to be put into the start-up unit. In
    // each row the loop that waits for the PLL lock stands before the switch to the PLL output.
    const char *statements;
};
// Searched by device name, and only for devices without a template. A device with neither a
// template nor a row here fails the test.
const Startup kStartups[] = {
    {"LPC1343", "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
                "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
                "  SYSCFG_SetSystemPLL(6, 1);\r\n"
                "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
                "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
                "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV1);\r\n"
                "  SYSCFG_DeviceStartup;"},
    {"LPC1549", "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
                "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
                "  SYSCFG_SetSystemPLL(6, 2);\r\n"
                "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
                "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
                "  SYSCFG_SetSystemClockDivider(1);\r\n"
                "  SYSCFG_DeviceStartup;"},
    {"ATSAM3S4C", "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
                  "  SYSCFG_DisableWatchdog;\r\n"
                  "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_EXTERNAL);\r\n"
                  "  SYSCFG_SetSystemPLL(25, 5);\r\n"
                  "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
                  "  SYSCFG_SetSystemClockDivider(_CLK_DIV2);\r\n"
                  "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
                  "  SYSCFG_DeviceStartup;"},
    {"ATSAM3X8E", "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
                  "  SYSCFG_InitializeFlashController1(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
                  "  SYSCFG_DisableWatchdog;\r\n"
                  "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_EXTERNAL);\r\n"
                  "  SYSCFG_SetSystemPLL(13, 1);\r\n"
                  "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
                  "  SYSCFG_SetSystemClockDivider(_CLK_DIV2);\r\n"
                  "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
                  "  SYSCFG_DeviceStartup;"},
};

// Looks for the family's template in the source tree's resource texts. Once that file exists, the
// device is built by TBuildJob and its row in kStartups is no longer read.
bool hasStartupTemplate(const QString &device)
{
    TDeviceStartupProperties properties;
    properties.SelectFamily(device);
    return QFileInfo::exists(
        test::compiler::sourceFile(QStringLiteral("data/resources/text/") + properties.StartupResource));
}

// A program folder of the test's own whose Bin/, McuDefs/ and containers link
// to the installation tree, so the units a build unpacks land in its Libs/.
class Cm3SimStartup : public ::testing::Test
{
protected:
    QTemporaryDir programDir;
    // The global settings pointer refers to this object from SetUp to TearDown, as the message
    // pointer does to the next one.
    core::TSettings settings;
    TCompilerMessages messages;
    // Ends with '/', so names are appended to it directly.
    QString root;

    // A tree without the compiler skips the test, while a missing gdb fails it. The global hooks
    // are set last, once the folder they refer to is filled.
    void SetUp() override
    {
        const QString tree = QStringLiteral(VELMORA_INSTALL_TREE);
        if (!QFileInfo::exists(tree + QStringLiteral("/Bin/fpcvexa")))
            GTEST_SKIP() << "no compiler in " << tree.toStdString();
        ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
        root = QDir::cleanPath(programDir.path()) + '/';
        for (const char *sub : {"Bin", "Libs", "McuDefs"}) {
            QDir().mkpath(root + sub);
            const QDir from(tree + '/' + sub);
            // Only files directly in each folder are linked. Compiled units are left out, so the
            // test's folder starts with none that an earlier build left in the tree.
            for (const QString &name : from.entryList(QDir::Files))
                if (!name.endsWith(".ppu") && !name.endsWith(".o"))
                    QFile::link(from.filePath(name), root + sub + '/' + name);
        }
        QFile::link(tree + "/libvexa.rcc", root + "libvexa.rcc");
        platform::setProgramDirOverride(root);
        core::setIDESettings(&settings);
        setCompilerMessages(&messages);
        // Set before a project is made, as the test body asks each project for its TARMPlatform.
        core::setProjectPlatformFactory(CreateARMPlatform);
    }

    // Takes the global pointers back before the members they refer to are destroyed. gtest also
    // calls this after a skip in SetUp, when they were not set.
    void TearDown() override
    {
        setCompilerMessages(nullptr);
        core::setIDESettings(nullptr);
        platform::setProgramDirOverride(QString());
    }

    // The compiler messages as one text, shown when a build fails.
    QString rows() const
    {
        QStringList out;
        for (const TMessageRow &r : messages.rows())
            out << r.Text;
        return out.join('\n');
    }
};

} // namespace

// Each device is built into a Main.elf, by TBuildJob or by the compiler directly, and then goes
// through the same gdb session. A failed ASSERT ends the whole test, so the devices after it are
// not tried; a failed EXPECT lets the session go on.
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
        // The messages are shared by all the devices, so without this a failure would also list
        // the rows of earlier builds.
        messages.Clear();
        // A new folder for each device, so the Main.elf checked below cannot be one built for the
        // device before.
        QTemporaryDir projectDir;
        const QString folder = QDir::cleanPath(projectDir.path()) + '/';
        auto project = std::make_unique<core::TIDEProject>();
        project->SetDevice(QLatin1String(device));
        TARMPlatform::of(project.get())->SelectDevice(QLatin1String(device));
        project->SetFileName(folder + "Main.kvproj");
        project->SaveToFile(project->FileName());
        const QString source = folder + "Main.tps";
        test::writeFile(source, kProgram);

        if (hasStartupTemplate(QLatin1String(device))) {
            TBuildJob job(project.get());
            ASSERT_TRUE(job.BuildProject(bmSimulatorDebug)) << rows().toStdString();
        } else {
            const Startup *startup = nullptr;
            for (const Startup &s : kStartups)
                if (qstrcmp(s.device, device) == 0)
                    startup = &s;
            ASSERT_TRUE(startup) << "no start-up template and no statements";
            const QString libs = folder + "Libs";
            QDir().mkpath(libs);
            test::compiler::unpackRtl(libs, QLatin1String(device));
            ASSERT_TRUE(test::compiler::unpackSysCfg(libs, QLatin1String(device), QStringLiteral("DEBUG_SHORT")));
            test::writeFile(folder + "SysInit.tps", test::compiler::startupUnit(QLatin1String(startup->statements)));
            // The debug information asked for here is what lets gdb break by file and line and
            // name the source file at the stop.
            const test::compiler::ToolRun r = test::compiler::compileForDevice(
                QLatin1String(device), libs, QDir::cleanPath(folder), source,
                {QStringLiteral("-gs"), QStringLiteral("-gw2"), QStringLiteral("-O-")});
            ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        }
        const QString elf = folder + "Main.elf";
        ASSERT_TRUE(QFileInfo(elf).isFile());

        // Declared inside the loop, so a gdb still running is ended before the next device starts
        // its own.
        Gdb gdb(elf);
        // gdb starts cm3sim itself and speaks the remote protocol over its standard input and
        // output, so no port is needed.
        QString out = gdb.command(QStringLiteral("target remote | ") + root + QStringLiteral("Bin/cm3sim --device ")
                                  + QLatin1String(device));
        ASSERT_TRUE(out.contains(QLatin1String("Remote debugging using"))) << out.toStdString();
        out = gdb.command(QStringLiteral("load"));
        ASSERT_TRUE(out.contains(QLatin1String("Transfer rate"))) << out.toStdString();
        // The session's first breakpoint, so gdb gives it number 1, which the checks rely on.
        out = gdb.command(QStringLiteral("break Main.tps:%1").arg(kMainLine));
        EXPECT_TRUE(out.contains(QLatin1String("Breakpoint 1 at"))) << out.toStdString();
        // Past the start-up unit's waits for oscillator, PLL and master clock.
        out = gdb.command(QStringLiteral("continue"));
        // The comma tells the stop from the "Breakpoint 1 at" printed when it was set. If the
        // start-up code never leaves a wait loop, no prompt comes and this fails after 30 s.
        EXPECT_TRUE(out.contains(QLatin1String("Breakpoint 1,"))) << out.toStdString();
        EXPECT_EQ(annotatedLine(out, source), kMainLine) << out.toStdString();
        if (c.outsideRegister) {
            // Written in base 16 with small letters, as gdb prints addresses: 0x1C002000 is asked
            // for as 0x1c002000 and expected back as "0x1c002000:".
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

// Plays gdb's side of the protocol by hand, so the acknowledgement can be held back for as long as
// the check needs.
TEST(Cm3SimSession, EndsOnlyOnceTheReplyToKillIsAcknowledged)
{
    QProcess sim;
    sim.start(test::compiler::treeFile(QStringLiteral("Bin/cm3sim")),
              {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"), QStringLiteral("0x10000000:1K")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    // The two digits after '#' are the sum of the packet's characters modulo 256: "vKill;1" adds
    // up to 0x26e, so 6e. For the reply, "OK" is 0x4f + 0x4b = 0x9a.
    sim.write("$vKill;1#6e");
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    // The reply may arrive in pieces, so it is collected until the whole packet is there or 10 s
    // have passed.
    while (!reply.contains("$OK#9a") && clock.elapsed() < 10000) {
        sim.waitForReadyRead(100);
        reply += sim.readAllStandardOutput();
    }
    // The leading '+' acknowledges the packet sent above. The exact comparison also rules out
    // other output before the reply or a second copy of it.
    EXPECT_EQ(reply, "+$OK#9a");
    // gdb's acknowledgement still has to come: the pipe stays open.
    EXPECT_FALSE(sim.waitForFinished(300));
    // Standard input stays open, so it is this character and not an end of input that lets cm3sim
    // finish.
    sim.write("+");
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

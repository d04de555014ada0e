// The names the Register Viewer inserts compile: for every shipped device, a
// program naming every register of its definition builds through the build
// job with the shipped tool chain (the DeviceRegisters unit of
// Libs/Registers.ecl, loaded into every module by the compiler).

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/devices/DeviceDefinitionUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

class DeviceRegistersBuildTest : public ::testing::Test
{
protected:
    test::ToolchainTree programTree;
    test::ToolchainModels models;
    QTemporaryDir projectDir;
    QString folder = QDir::cleanPath(projectDir.path()) + '/';

    std::unique_ptr<core::TIDEProject> makeProject(const QString &device)
    {
        auto project = std::make_unique<core::TIDEProject>();
        project->SetDevice(device);
        TARMPlatform::of(project.get())->SelectDevice(device);
        project->SetFileName(folder + "Regs.kvproj");
        project->SaveToFile(project->FileName());
        return project;
    }

    // Builds; '' when it succeeded, else the rows and the compiler's output.
    QString build(core::TIDEProject &project, int mode)
    {
        models.messages.Clear();
        TBuildJob job(&project);
        if (job.BuildProject(mode) && QFileInfo(folder + "Regs.hex").isFile()) {
            EXPECT_TRUE(job.command().arguments.contains("-FaDeviceRegisters"));
            return QString();
        }
        QStringList out;
        for (const TMessageRow &r : models.messages.rows())
            out << r.LineCol + " " + r.UnitName + " " + r.Text;
        for (const QString &line : job.outputLines())
            out << "> " + line;
        return out.mid(0, 40).join('\n');
    }
};

// The data bytes of an Intel HEX file, in record order.
QByteArray hexData(const QString &file)
{
    QByteArray data;
    for (const QByteArray &line : test::readFile(file).split('\n')) {
        const QByteArray record = line.trimmed();
        if (record.size() > 11 && record.mid(7, 2) == "00")
            data += QByteArray::fromHex(record.mid(9, record.size() - 11));
    }
    return data;
}

} // namespace

TEST_F(DeviceRegistersBuildTest, EveryShippedDeviceCompilesEveryRegisterItsViewerLists)
{
    const QStringList defs = QDir(programTree.root() + "McuDefs").entryList({"*.def"}, QDir::Files, QDir::Name);
    ASSERT_GE(defs.size(), 50);
    int checked = 0;
    for (const QString &def : defs) {
        const QString device = QFileInfo(def).completeBaseName();
        SCOPED_TRACE(device.toStdString());
        // A project folder each: no compiled unit of another device in it.
        QTemporaryDir own;
        folder = QDir::cleanPath(own.path()) + '/';
        // As the viewer reads the definition, and what a double-click inserts.
        const std::vector<TRegisterDeclaration> registers =
            ReadRegisterDeclarations(LoadDeviceDefinition(device).RegisterDefinition, device);
        ASSERT_GT(registers.size(), 40u);
        QString body;
        for (const TRegisterDeclaration &r : registers)
            body += "  X := X xor " + RegisterSourceName(r.Name) + " ;\r\n";
        test::writeFile(folder + "Regs.tps", ("program Regs;\r\n\r\nuses\r\n  SysInit;\r\n\r\nvar\r\n  X: LongWord;\r\n\r\n"
                                              "begin\r\n  X := 0;\r\n" + body + "  while X <> 0 do\r\n    ;\r\nend.\r\n")
                                                 .toLatin1());
        auto project = makeProject(device);
        const QString failure = build(*project, bmRelease);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        checked += failure.isEmpty();
    }
    EXPECT_EQ(checked, defs.size());
}

TEST_F(DeviceRegistersBuildTest, UnitsOfTheProjectSeeTheRegistersAndEachNameIsItsAddress)
{
    // A unit of the project names registers without a uses clause; the
    // program declares a variable of a register's name, which is its own.
    test::writeFile(folder + "Leds.pas", "unit Leds;\r\n\r\ninterface\r\n\r\nprocedure LedOn;\r\n\r\n"
                                         "implementation\r\n\r\nprocedure LedOn;\r\nbegin\r\n"
                                         "  FIO1_DIR := FIO1_DIR or (1 shl 18);\r\n  FIO1_SET := 1 shl 18;\r\nend;\r\n\r\nend.\r\n");
    test::writeFile(folder + "Regs.tps", "program Regs;\r\n\r\nuses\r\n  SysInit, Leds;\r\n\r\nvar\r\n  SC_PCON: Byte;\r\n\r\n"
                                         "begin\r\n  SC_PCON := 3;\r\n  LedOn;\r\n  FIO1_PIN := $5A5A5A5A;\r\n"
                                         "  while SC_PCON <> 0 do\r\n    ;\r\nend.\r\n");
    auto project = makeProject("LPC1768");
    for (const int mode : {bmRelease, bmSimulatorDebug}) {
        SCOPED_TRACE(mode);
        const QString failure = build(*project, mode);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The program's code holds the registers' addresses (literal words).
        const QByteArray code = hexData(folder + "Regs.hex");
        for (const quint32 address : {0x2009C020u, 0x2009C038u, 0x2009C034u}) {
            const QByteArray word(reinterpret_cast<const char *>(&address), 4);
            EXPECT_TRUE(code.contains(word)) << std::hex << address;
        }
        QDir(folder).remove("Leds.ppu");
        QDir(folder).remove("Leds.o");
    }
}

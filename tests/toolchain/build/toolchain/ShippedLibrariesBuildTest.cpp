// Every shipped library with the real cross compiler: a project of a device
// the index lists for the library uses the library's routines (its object
// too) and builds into a HEX file with the library's unit linked in.

#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

// Builds a small program against six pairs of library and device, each in a project folder of its
// own. The two templates below hold a %1 in their uses clause, which the test fills with the
// library's id before it writes the program out. For each pair the test first checks the library
// index and the library's files, then sets up and saves a project, runs the build job on it, and
// judges the HEX file and the compiler's arguments.
const char kUartProgram[] = "program Echo;\r\n"
                            "\r\n"
                            "uses\r\n"
                            "  SysInit, %1;\r\n"
                            "\r\n"
                            "var\r\n"
                            "  B: Byte;\r\n"
                            "\r\n"
                            "begin\r\n"
                            "  UART_Init(78);\r\n"
                            "  UART.Start(78);\r\n"
                            "  UART_SendByte(65);\r\n"
                            "  while True do\r\n"
                            "  begin\r\n"
                            "    if UART_DataReady() then\r\n"
                            "    begin\r\n"
                            "      B := UART_ReadByte();\r\n"
                            "      UART_SendByte(B);\r\n"
                            "    end;\r\n"
                            "    UART_InterruptHandler();\r\n"
                            "    if UART.Divisor() = 0 then\r\n"
                            "      UART.Stop();\r\n"
                            "  end;\r\n"
                            "end.\r\n";

const char kGpioProgram[] = "program Blink;\r\n"
                            "\r\n"
                            "uses\r\n"
                            "  SysInit, %1;\r\n"
                            "\r\n"
                            "begin\r\n"
                            "  GPIO_SetDir(GPIO_PORT1, 1 shl 18, GPIO_OUTPUT);\r\n"
                            "  GPIO_WaitForPin(GPIO_PORT0, 3, 1);\r\n"
                            "  while True do\r\n"
                            "    GPIO_Toggle(GPIO_PORT1, 1 shl 18);\r\n"
                            "end.\r\n";

} // namespace

TEST(ShippedLibrariesBuild, EachLibraryBuildsIntoAHexFileForItsDevice)
{
    test::ToolchainTree programTree;
    test::ToolchainModels models;
    const QString root = programTree.root();
    core::TDataFile index(root + QStringLiteral("Libs/libinfos.dat"));
    QStringList ids;
    index.ReadSection(QStringLiteral("LIBRARY_TYPE"), ids);
    // An index with fewer sections than the six pairs below ends the test here. Further libraries
    // in the index are let through, but are not built.
    ASSERT_GE(ids.size(), 6);
    const struct {
        const char *id;
        const char *device;
    } libraries[] = {
        {"LPC17xxGPIO", "LPC1768"}, {"LPC13xxUART", "LPC1343"}, {"LPC15xxUSART", "LPC1549"},
        {"LPC178xUART", "LPC1788"}, {"SAM3SUART", "ATSAM3S4C"}, {"SAM3XUART", "ATSAM3X8E"},
    };
    for (const auto &l : libraries) {
        const QString id = QString::fromLatin1(l.id);
        const QString device = QString::fromLatin1(l.device);
        SCOPED_TRACE(l.id);
        EXPECT_TRUE(ids.contains(id));
        // The index is asked by device and then by library id, so this checks the pairing itself
        // and not only that the library is known.
        EXPECT_EQ(index.ReadInteger(device, id, 0), 1);
        ASSERT_TRUE(QFileInfo(root + "Libs/" + id + ".ecl").isFile()) << "the build makes the library containers";
        ASSERT_TRUE(QFileInfo(root + "Libs/" + id + ".lib").isFile());
        ASSERT_TRUE(QFileInfo(root + "Libs/" + id + ".sim").isFile()) << "its waiting routines have scripts";

        // A new folder for each pair keeps an Echo.hex of the pair before from passing the size
        // check.
        QTemporaryDir projectDir;
        const QString folder = QDir::cleanPath(projectDir.path()) + '/';
        core::TIDEProject project;
        project.SetDevice(device);
        TARMPlatform::of(&project)->SelectDevice(device);
        project.SetFileName(folder + "Echo.kvproj");
        project.SaveToFile(project.FileName());
        // Only LPC17xxGPIO has GPIO in its id. The other five, such as LPC15xxUSART, get the UART
        // program.
        const char *program = id.contains(QLatin1String("GPIO")) ? kGpioProgram : kUartProgram;
        test::writeFile(folder + "Echo.tps", QString::fromLatin1(program).arg(id).toLatin1());

        TBuildJob job(&project);
        const bool ok = job.BuildProject(bmRelease);
        // The rows are gathered before the assertion so that a failed build prints its messages
        // next to the raw compiler output.
        QStringList rows;
        for (const TMessageRow &r : models.messages.rows())
            rows << r.LineCol + '|' + r.UnitName + '|' + r.Text;
        ASSERT_TRUE(ok) << rows.join('\n').toStdString() << '\n' << job.outputLines().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo(folder + "Echo.hex").size() > 1000);
        // For LPC17xxGPIO this looks for -dLPC17xxGPIOVersion:=1, whose 1 is the number the index
        // gave above.
        EXPECT_TRUE(job.command().arguments.contains("-d" + id + "Version:=1"));
    }
}

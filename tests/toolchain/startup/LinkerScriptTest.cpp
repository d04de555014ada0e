#include "core/base/Exceptions.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

TEST(LinkerScript, MemoryLinesCarryEightDigitHexadecimalValues)
{
    struct Case {
        const char *name;
        const char *romStart, *romSize, *ramStart, *ramSize;
        const char *flash, *ram, *stack;
    } cases[] = {
        {"LPC1768", "$00000000", "$00080000", "$10000000", "$00008000",
         "    flash : ORIGIN = 0x00000000, LENGTH = 0x00080000",
         "    ram : ORIGIN = 0x10000000, LENGTH = 0x00008000", "_stack_top = 0x10008000;"},
        {"lower-case digits", "$1fff0000", "$0000abcd", "$2007c000", "$00004000",
         "    flash : ORIGIN = 0x1FFF0000, LENGTH = 0x0000ABCD",
         "    ram : ORIGIN = 0x2007C000, LENGTH = 0x00004000", "_stack_top = 0x20080000;"},
        {"short values and the first character always skipped", "$8000", "80000", "$1", "x42",
         "    flash : ORIGIN = 0x00008000, LENGTH = 0x00000000",
         "    ram : ORIGIN = 0x00000001, LENGTH = 0x00000042", "_stack_top = 0x00000043;"},
        {"only the second to ninth characters count", "$000000019", "$00080000", "$10000000",
         "$00008000", "    flash : ORIGIN = 0x00000001, LENGTH = 0x00080000",
         "    ram : ORIGIN = 0x10000000, LENGTH = 0x00008000", "_stack_top = 0x10008000;"},
        {"empty values", "", "", "", "", "    flash : ORIGIN = 0x00000000, LENGTH = 0x00000000",
         "    ram : ORIGIN = 0x00000000, LENGTH = 0x00000000", "_stack_top = 0x00000000;"},
        {"stack top wraps round", "$00000000", "$00080000", "$FFFF0000", "$00010000",
         "    flash : ORIGIN = 0x00000000, LENGTH = 0x00080000",
         "    ram : ORIGIN = 0xFFFF0000, LENGTH = 0x00010000", "_stack_top = 0x00000000;"},
    };
    for (const Case &c : cases) {
        const QStringList lines = LinkerScriptLines(c.romStart, c.romSize, c.ramStart, c.ramSize);
        ASSERT_EQ(lines.size(), 37) << c.name;
        EXPECT_EQ(lines[3].toStdString(), c.flash) << c.name;
        EXPECT_EQ(lines[4].toStdString(), c.ram) << c.name;
        EXPECT_EQ(lines[6].toStdString(), c.stack) << c.name;
    }
    EXPECT_THROW(LinkerScriptLines("$0008G000", "$0", "$0", "$0"), core::EConvertError);
    EXPECT_THROW(LinkerScriptLines("$0", "$0", "$0", "$1000 0000"), core::EConvertError);
}

TEST(LinkerScript, BadMemoryValueWritesNothing)
{
    test::TempInstallTree tree; // no definition file: empty memory values
    QTemporaryDir dir;
    const QString project = dir.filePath("Blink.kvproj");
    const QString script = dir.filePath("Blink.ld");
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    EXPECT_EQ(platform.GenerateLinkerScript(project).code, 0);
    EXPECT_TRUE(QString::fromLatin1(test::readFile(script))
                    .contains("    flash : ORIGIN = 0x00000000, LENGTH = 0x00000000\r\n"));

    test::writeFile(script, "earlier");
    TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, "IRAM0_SIZE")->Value =
        "$8000Z";
    EXPECT_THROW(platform.GenerateLinkerScript(project), core::EConvertError);
    EXPECT_EQ(test::readFile(script), "earlier");

    // More than 32 bits is refused, naming the field, not cut to eight digits.
    TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, "IRAM0_SIZE")->Value = "$8000";
    TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, "IROM0_START")->Value = "$123456789";
    try {
        platform.GenerateLinkerScript(project);
        ADD_FAILURE() << "no error";
    } catch (const core::EConvertError &e) {
        EXPECT_EQ(e.message(), "ROM Start $123456789: more than 32 bits");
    }
    EXPECT_EQ(test::readFile(script), "earlier");
}

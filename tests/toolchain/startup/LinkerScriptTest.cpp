/*
 * Checks how the four memory values typed for a device end up in the linker script.
 * LinkerScriptLines is called directly with ROM and RAM start and size, and GenerateLinkerScript
 * runs against a temporary directory to see what reaches the disk. The last test sends one typed
 * value through the row's check, the build's check and the script, so that the three cannot drift
 * apart. A refused value shows up as EConvertError from the script and as a problem row from the
 * build.
 */
#include "core/base/Exceptions.h"
#include "tests/support/TestSupport.h"
#include "tests/toolchain/startup/FamilyTestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ClockLimits.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

TEST(LinkerScript, MemoryLinesCarryEightDigitHexadecimalValues)
{
    // The stack top is RAM start plus RAM size in 32 bits: $2007C000 + $4000 gives 0x20080000, and
    // $FFFF0000 + $10000 gives 0. The nine-digit $000000019 must give 0x19; keeping just its first
    // eight digits would give 1.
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
        {"short values", "$8000", "$80000", "$1", "$42",
         "    flash : ORIGIN = 0x00008000, LENGTH = 0x00080000",
         "    ram : ORIGIN = 0x00000001, LENGTH = 0x00000042", "_stack_top = 0x00000043;"},
        {"every digit counts", "$000000019", "$00080000", "$10000000",
         "$00008000", "    flash : ORIGIN = 0x00000019, LENGTH = 0x00080000",
         "    ram : ORIGIN = 0x10000000, LENGTH = 0x00008000", "_stack_top = 0x10008000;"},
        {"empty values", "", "", "", "", "    flash : ORIGIN = 0x00000000, LENGTH = 0x00000000",
         "    ram : ORIGIN = 0x00000000, LENGTH = 0x00000000", "_stack_top = 0x00000000;"},
        {"stack top wraps round", "$00000000", "$00080000", "$FFFF0000", "$00010000",
         "    flash : ORIGIN = 0x00000000, LENGTH = 0x00080000",
         "    ram : ORIGIN = 0xFFFF0000, LENGTH = 0x00010000", "_stack_top = 0x00000000;"},
    };
    for (const Case &c : cases) {
        const QStringList lines = LinkerScriptLines(c.romStart, c.romSize, c.ramStart, c.ramSize);
        // An ASSERT, since the fixed indexes below would run past the end of a shorter list.
        ASSERT_EQ(lines.size(), 37) << c.name;
        EXPECT_EQ(lines[3].toStdString(), c.flash) << c.name;
        EXPECT_EQ(lines[4].toStdString(), c.ram) << c.name;
        EXPECT_EQ(lines[6].toStdString(), c.stack) << c.name;
    }
    // A bad character in the middle of a value is refused too, here G in the first argument and a
    // space in the last.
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
    // Empty memory values are accepted and written as zeros; the script lands beside the project
    // under the same base name.
    EXPECT_EQ(platform.GenerateLinkerScript(project).code, 0);
    EXPECT_TRUE(QString::fromLatin1(test::readFile(script))
                    .contains("    flash : ORIGIN = 0x00000000, LENGTH = 0x00000000\r\n"));

    // Known content makes a later write visible. It survives only if the values are converted
    // before the script is opened for writing.
    test::writeFile(script, "earlier");
    TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, "IRAM0_SIZE")->Value =
        "$8000Z";
    EXPECT_THROW(platform.GenerateLinkerScript(project), core::EConvertError);
    EXPECT_EQ(test::readFile(script), "earlier");

    // More than 32 bits is refused, naming the field, not cut to eight digits.
    TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, "IRAM0_SIZE")->Value = "$8000";
    // The RAM size is valid again, so only the ROM start can fail. $123456789 has nine significant
    // digits and exceeds $FFFFFFFF, unlike a long value padded with leading zeros.
    TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, "IROM0_START")->Value = "$123456789";
    try {
        platform.GenerateLinkerScript(project);
        ADD_FAILURE() << "no error";
    } catch (const core::EConvertError &e) {
        EXPECT_EQ(e.message(), "ROM Start $123456789: more than 32 bits");
    }
    EXPECT_EQ(test::readFile(script), "earlier");
}

// A memory value as it is typed: the row's check, the build's check and
// the linker script all take "$" and hexadecimal digits, every one of them,
// and refuse anything else with the same reason.
TEST(LinkerScript, AMemoryValueIsDollarAndHexadecimalDigits)
{
    // origin and reason are independent: the empty value has both, as the script takes it for 0
    // while the build reports it. A lone "$" or a value past 32 bits is fsOutOfRange, the other
    // refused texts are fsErroneous. The leading space in " $1000" is not trimmed but refused and
    // repeated in the message.
    struct Case {
        const char *typed;
        int state;          // of the row
        const char *origin; // the flash line's origin; nullptr: refused
        const char *reason; // the build's row and the window's reason
    } cases[] = {
        {"$00001000", fsValid, "00001000", nullptr},
        {"$1000", fsValid, "00001000", nullptr},
        {"$000000019", fsValid, "00000019", nullptr},
        {"$abcdef", fsValid, "00ABCDEF", nullptr},
        {"4096", fsErroneous, nullptr, "ROM Start 4096: not \"$\" and hexadecimal digits"},
        {"12", fsErroneous, nullptr, "ROM Start 12: not \"$\" and hexadecimal digits"},
        {"0x1000", fsErroneous, nullptr, "ROM Start 0x1000: not \"$\" and hexadecimal digits"},
        {" $1000", fsErroneous, nullptr, "ROM Start  $1000: not \"$\" and hexadecimal digits"},
        {"$10$0", fsErroneous, nullptr, "ROM Start $10$0: not \"$\" and hexadecimal digits"},
        {"$", fsOutOfRange, nullptr, "ROM Start $: no hexadecimal digits after \"$\""},
        {"$123456789", fsOutOfRange, nullptr,
         "ROM Start $123456789: more than 32 bits (the linker script takes eight hexadecimal digits)"},
        {"", fsErroneous, "00000000", "ROM Start: no value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        EXPECT_EQ(ReadMemoryValue(QString::fromLatin1(c.typed)).state, c.state); // the row's State

        // The build stops on it with a row while the IDE writes the script.
        test::FamilyConfiguration config("LPC1768", "12000000",
                                         {{"LINKER_SCRIPT", "1"}, {"IROM0_START", c.typed},
                                          {"IROM0_SIZE", "$00080000"}, {"IRAM0_START", "$10000000"},
                                          {"IRAM0_SIZE", "$00008000"}});
        // The other three memory values are valid, so joining the rows compares the whole result:
        // exactly one problem, for IROM0_START, or none.
        QStringList rows;
        for (const TConfigurationProblem &p : CheckCommittedConfiguration(config.p))
            rows << p.Field + QStringLiteral(": ") + p.Text;
        if (c.reason)
            EXPECT_EQ(test::s(rows.join('\n')), "IROM0_START: " + std::string(c.reason));
        else
            EXPECT_TRUE(rows.isEmpty()) << test::s(rows.join('\n'));

        // The script takes every digit or nothing; an empty value (a device
        // without a definition file) is 0.
        if (c.origin) {
            const QStringList lines = LinkerScriptLines(c.typed, "$00080000", "$10000000", "$00008000");
            // value(3) gives an empty string for a list that is too short, so the comparison fails
            // instead of reading past the end.
            EXPECT_EQ(lines.value(3), QStringLiteral("    flash : ORIGIN = 0x") + QLatin1String(c.origin) +
                                          QStringLiteral(", LENGTH = 0x00080000"));
        } else {
            EXPECT_THROW(LinkerScriptLines(c.typed, "$00080000", "$10000000", "$00008000"), core::EConvertError);
        }
    }
}

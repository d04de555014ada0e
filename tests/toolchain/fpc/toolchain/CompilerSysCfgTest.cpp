// Libs/SysCfg.ecl gives every device its SysCfg unit in the four variants the
// build picks from, and each builds with a start-up unit making the calls and
// naming the constants that the family's start-up code generator writes.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

// Each name does two jobs: it picks the SysCfg variant to unpack, and it is the first half of a
// record name in the container, as in RELEASE_ANSI_ppuFile. The DEBUG prefix matters too, because
// the build test chooses its compiler options by it.
const char *const kVariants[] = {"RELEASE_ANSI", "RELEASE_SHORT", "DEBUG_ANSI", "DEBUG_SHORT"};

// The two text fields are Pascal source, pasted unchanged into a start-up unit by startupUnitFor.
// Nothing checks them before the compiler does, so a misspelt name here shows up as a failed build
// for that device.
struct FamilyCase
{
    // Also used as the test's name suffix, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *device;
    const char *statements; // as the family's generator writes them, every optional one included
    const char *constants;  // every constant the family's fields hand to the statements
};

// Shared by the LPC13 and LPC15 rows, whose own lists leave these 19 names out. It has no comma at
// either end: startupUnitFor supplies the joining one, and a stray comma would raise the element
// count and break the Pascal array.
const char kNxpDividers[] =
    "_PCLK_DISABLED, _PCLK_DIV1, _PCLK_DIV2, _PCLK_DIV3, _PCLK_DIV4, _PCLK_DIV6, _PCLK_DIV8, "
    "_PCLK_DIV10, _PCLK_DIV16, _PCLK_DIV24, _PCLK_DIV32, _PCLK_DIV64, "
    "_OSC_INTERNAL_RC, _OSC_SYSTEM, _OSC_RANGE_1_20MHZ, _OSC_RANGE_15_25MHZ, "
    "_FLASH_ACCESS_1_CLOCK, _FLASH_ACCESS_2_CLOCKS, _FLASH_ACCESS_3_CLOCKS";

// One row for each form of the SysCfg interface, which differs between families:
// ConfigureMainOscillator takes two arguments for LPC1343 but three for LPC1769. The programs are
// only compiled and linked, never run, so the values need not make a working clock; the LPC1347
// row even passes _SYSCLK_DISABLED. Every row must call SYSCFG_DeviceStartup, because the build
// test looks for that symbol in the linked program.
const FamilyCase kFamilies[] = {
    {"LPC1343",
     "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
     "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
     "  SYSCFG_SetSystemPLL(6, 1);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
     "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV1);\r\n"
     "  SYSCFG_DeviceStartup;\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_SSP0, _PCLK_DIV6);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART0, _PCLK_DIV1);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_WDT, _PCLK_DIV64);\r\n"
     "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_3_CLOCKS);",
     "_MAINCLK_INTERNAL_RC, _MAINCLK_SYSTEM_OSC, _MAINCLK_WATCHDOG_OSC, _MAINCLK_PLL_OUTPUT, "
     "_SYSCLK_DISABLED, _SYSCLK_DIV1, _SYSCLK_DIV2, _SYSCLK_DIV3, _SYSCLK_DIV4, _SYSCLK_DIV6, _SYSCLK_DIV8, "
     "_SYSCLK_DIV10, _SYSCLK_DIV16, _SYSCLK_DIV24, _SYSCLK_DIV32, _SYSCLK_DIV64"},
    {"LPC1347",
     "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_15_25MHZ);\r\n"
     "  SYSCFG_SetSystemPLLClockSource(_OSC_INTERNAL_RC);\r\n"
     "  SYSCFG_SetSystemPLL(2, 1);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
     "  SYSCFG_SetSystemClockDivider(_SYSCLK_DISABLED);\r\n"
     "  SYSCFG_DeviceStartup;\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_SSP0, _PCLK_DIV2);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_SSP1, _PCLK_DIV2);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART0, _PCLK_DIV1);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_WDT, _PCLK_DIV4);\r\n"
     "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_2_CLOCKS);",
     "_MAINCLK_INTERNAL_RC, _MAINCLK_SYSTEM_OSC, _MAINCLK_WATCHDOG_OSC, _MAINCLK_PLL_OUTPUT"},
    {"LPC1549",
     "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
     "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
     "  SYSCFG_SetSystemPLL(6, 2);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
     "  SYSCFG_SetSystemClockDivider(0);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART, _PCLK_DIV2);\r\n"
     "  SYSCFG_DeviceStartup;\r\n"
     "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_3_CLOCKS);",
     "_MAINCLK_INTERNAL_RC_MAINCLKSELA, _MAINCLK_SYSTEM_MAINCLKSELA, _MAINCLK_WATCHDOG_MAINCLKSELA, "
     "_MAINCLK_PLL_INPUT, _MAINCLK_PLL_OUTPUT, _MAINCLK_RTC_OSC"},
    {"LPC1769",
     "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
     "  SYSCFG_SetSystemClockSource(_OSC_EXTERNAL);\r\n"
     "  SYSCFG_SetSystemPLL(25, 2);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetSystemClockDivider(3);\r\n"
     "  SYSCFG_DeviceStartup;\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART0, _PCLK_DIV1);\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_MCPWM, _PCLK_DIV8);",
     "_OSC_RANGE_1_20MHZ, _OSC_RANGE_15_25MHZ, _OSC_DISABLE, _OSC_ENABLE, _OSC_INTERNAL_RC, _OSC_EXTERNAL, "
     "_OSC_RTC, _PCLK_DIV4, _PCLK_DIV1, _PCLK_DIV2, _PCLK_DIV8, "
     "_PCLK_WDT, _PCLK_TMR0, _PCLK_TMR1, _PCLK_UART0, _PCLK_UART1, _PCLK_PWM1, _PCLK_I2C0, _PCLK_SPI0, "
     "_PCLK_RTC, _PCLK_SSP1, _PCLK_DAC, _PCLK_ADC, _PCLK_CAN1, _PCLK_CAN2, _PCLK_ACF, _PCLK_QEI, "
     "_PCLK_GPIO, _PCLK_PCB, _PCLK_I2C1, _PCLK_SSP0, _PCLK_TMR2, _PCLK_TMR3, _PCLK_UART2, _PCLK_UART3, "
     "_PCLK_I2C2, _PCLK_I2S, _PCLK_RIT, _PCLK_SYSCON, _PCLK_MCPWM, "
     "_FLASH_ACCESS_1_CLOCK, _FLASH_ACCESS_2_CLOCKS, _FLASH_ACCESS_3_CLOCKS, _FLASH_ACCESS_4_CLOCKS, "
     "_FLASH_ACCESS_5_CLOCKS, _FLASH_ACCESS_6_CLOCKS"},
    {"LPC1788",
     "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
     "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
     "  SYSCFG_SetSystemPLL(10, 1);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetSystemClockSource(_PLL0_OUTPUT_CLOCK);\r\n"
     "  SYSCFG_SetSystemClockDivider(1);\r\n"
     "  SYSCFG_DeviceStartup;\r\n"
     "  SYSCFG_SetPeripheralClockDivider(_PCLK_DISABLED);\r\n"
     "  SYSCFG_SetPowerBoost(_PWR_BOOST_ENABLED);\r\n"
     "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_6_CLOCKS);",
     "_OSC_INTERNAL_RC, _OSC_SYSTEM, _OSC_DISABLE, _OSC_ENABLE, _OSC_RANGE_1_20MHZ, _OSC_RANGE_15_25MHZ, "
     "_PLL0_INPUT_CLOCK, _PLL0_OUTPUT_CLOCK, _PWR_BOOST_ENABLED, _PWR_BOOST_DISABLED, "
     "_PCLK_DISABLED, _PCLK_DIV1, _PCLK_DIV2, _PCLK_DIV3, _PCLK_DIV4, "
     "_FLASH_ACCESS_1_CLOCK, _FLASH_ACCESS_2_CLOCKS, _FLASH_ACCESS_3_CLOCKS, _FLASH_ACCESS_4_CLOCKS, "
     "_FLASH_ACCESS_5_CLOCKS, _FLASH_ACCESS_6_CLOCKS"},
    {"ATSAM3S4C",
     "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
     "  SYSCFG_DisableWatchdog;\r\n"
     "  SYSCFG_ConfigureMainOscillator(_OSC_INTERNAL_RC_8MHZ, _OSC_INTERNAL_RC);\r\n"
     "  SYSCFG_SetSystemPLL(25, 5);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetSystemClockDivider(_CLK_DIV2);\r\n"
     "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
     "  SYSCFG_DeviceStartup;",
     "_OSC_INTERNAL_RC, _OSC_EXTERNAL, _OSC_INTERNAL_RC_4MHZ, _OSC_INTERNAL_RC_8MHZ, _OSC_INTERNAL_RC_12MHZ, "
     "_CLK_SLOW_CLOCK, _CLK_MAIN_CLOCK, _CLK_PLLA_OUTPUT, _CLK_UPLL_OUTPUT, _CLK_DIV1, _CLK_DIV2, _CLK_DIV3, "
     "_CLK_DIV4, _CLK_DIV8, _CLK_DIV16, _CLK_DIV32, _CLK_DIV64, "
     "_FLASH_READ_ACCESS_128BIT, _FLASH_READ_ACCESS_64BIT"},
    {"ATSAM3X8E",
     "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_64BIT, 4);\r\n"
     "  SYSCFG_InitializeFlashController1(_FLASH_READ_ACCESS_64BIT, 4);\r\n"
     "  SYSCFG_DisableWatchdog;\r\n"
     "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_EXTERNAL);\r\n"
     "  SYSCFG_SetSystemPLL(13, 1);\r\n"
     "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
     "  SYSCFG_SetSystemClockDivider(_CLK_DIV2);\r\n"
     "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
     "  SYSCFG_DeviceStartup;",
     "_OSC_INTERNAL_RC, _OSC_EXTERNAL, _OSC_INTERNAL_RC_4MHZ, _OSC_INTERNAL_RC_8MHZ, _OSC_INTERNAL_RC_12MHZ, "
     "_CLK_SLOW_CLOCK, _CLK_MAIN_CLOCK, _CLK_PLLA_OUTPUT, _CLK_UPLL_OUTPUT, _CLK_DIV1, _CLK_DIV2, _CLK_DIV3, "
     "_CLK_DIV4, _CLK_DIV8, _CLK_DIV16, _CLK_DIV32, _CLK_DIV64, "
     "_FLASH_READ_ACCESS_128BIT, _FLASH_READ_ACCESS_64BIT"},
};

// Puts the statements into a start-up unit and lists the constants in a typed array, so that the
// compiler has to resolve every name even when no statement uses it. A constant the SysCfg unit
// does not declare then fails the build.
QByteArray startupUnitFor(const FamilyCase &c)
{
    QString constants = QLatin1String(c.constants);
    const QString device = QLatin1String(c.device);
    // LPC1769 and LPC1788 are left out on purpose: their rows list their own divider and flash
    // names, and adding the shared ones would demand names that those rows do not claim.
    if (device.startsWith(QStringLiteral("LPC13")) || device.startsWith(QStringLiteral("LPC15")))
        constants += QStringLiteral(", ") + QLatin1String(kNxpDividers);
    // Pascal wants exactly as many initialisers as the array has elements, so the upper bound is
    // counted from the text. For LPC1347 that is 4 names of its own plus 19 shared ones, giving
    // array[1..23].
    const int count = constants.split(QLatin1Char(',')).size();
    // Each arg call fills the lowest-numbered marker left, so the count has to be passed before
    // the constants.
    return startupUnit(QLatin1String(c.statements),
                       QStringLiteral("const\r\n  UsedConstants: array[1..%1] of longword = (%2);\r\n\r\n")
                           .arg(count)
                           .arg(constants));
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FamilyCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.device;
}

// The instantiation below registers this suite as Families/CompilerSysCfg. The plain TEST at the
// end is therefore a separate suite with the default fixture, and a filter of CompilerSysCfg.*
// selects only that one.
class CompilerSysCfg : public ::testing::TestWithParam<FamilyCase>
{
};

// The run-time units, the start-up unit and the program are written once per device; only the
// SysCfg variant and the mode options change between the four builds. The same source must
// therefore compile against every variant.
TEST_P(CompilerSysCfg, EveryVariantBuildsWithTheGeneratedStartupCalls)
{
    const FamilyCase c = GetParam();
    const QString device = QLatin1String(c.device);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QDir().mkpath(libs);
    unpackRtl(libs, device);
    writeFile(project + QStringLiteral("/SysInit.tps"), startupUnitFor(c));
    // The program has to name SysInit in its uses clause, or the start-up unit and its SysCfg
    // calls would not be part of the build.
    writeFile(project + QStringLiteral("/app.tps"),
              "program app;\r\n\r\nuses\r\n  SysInit;\r\n\r\nbegin\r\n  while true do;\r\nend.\r\n");

    // A failed ASSERT leaves the whole test, so the variants after a broken one are not tried for
    // that device.
    for (const char *variant : kVariants) {
        SCOPED_TRACE(variant);
        const QString v = QLatin1String(variant);
        ASSERT_TRUE(unpackSysCfg(libs, device, v));
        // The build's mode options for the variant.
        const QStringList mode = v.startsWith(QStringLiteral("DEBUG"))
                                     ? QStringList{QStringLiteral("-gs"), QStringLiteral("-gw2"), QStringLiteral("-O-"),
                                                   QStringLiteral("-dDEBUG")}
                                     : QStringList{};
        // The output name is the same for all four variants, so the file from the previous pass is
        // deleted first. Otherwise the existence check below could pass on a leftover.
        QFile::remove(project + QStringLiteral("/app.hex"));
        const ToolRun r = compileForDevice(device, libs, project, project + QStringLiteral("/app.tps"), mode);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/app.hex")));
        // Built from the unpacked unit, not from a source found somewhere.
        EXPECT_FALSE(r.out.contains(QStringLiteral("Compiling SysCfg"), Qt::CaseInsensitive));
        // Free Pascal builds this symbol from the unit name and the routine name in upper case.
        // Finding it shows that the start-up routine was linked into the program, not merely that
        // the unit compiled.
        EXPECT_GE(symbol(project + QStringLiteral("/app.elf"), QStringLiteral("SYSCFG_$$_SYSCFG_DEVICESTARTUP")), 0);
    }
}

// The name generator replaces the default index, so a test ends in /LPC1343 rather than /0. A
// second row for the same device would clash unless the name is extended.
INSTANTIATE_TEST_SUITE_P(Families, CompilerSysCfg, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.device); });

// Eight is four variants times two files, the compiled unit and its object file. No compiler runs
// here, which makes it cheap to cover every listed device and not just the one per family built
// above. EXPECT keeps going, so one run reports every missing record.
TEST(CompilerSysCfg, EveryTargetDeviceHasAllEightRecords)
{
    core::TDataFile container(treeFile(QStringLiteral("Libs/SysCfg.ecl")));
    int devices = 0;
    for (const QString &line : resourceLines(QStringLiteral("TARGETUNITS"))) {
        // Only the section headers matter here; the entries below each header are skipped.
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        // Drops the first and last characters: [LPC1343] has 9, and the 7 from position 1 are
        // LPC1343.
        const QString device = line.mid(1, line.size() - 2);
        ++devices;
        for (const char *variant : kVariants)
            for (const char *kind : {"_ppuFile", "_oFile"})
                EXPECT_TRUE(container.ValueExists(device, QLatin1String(variant) + QLatin1String(kind)))
                    << device.toStdString() << ' ' << variant << kind;
    }
    // Without a lower bound, an empty or unreadable list would check nothing and still pass.
    EXPECT_GE(devices, 50);
}

} // namespace

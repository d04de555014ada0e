/*
 * Checks the LPC1300 and LPC1500 device families from end to end: the fields on their pages, the
 * clocks computed from those fields and the start-up statements generated from them. Helper
 * functions build the expected field rows, and each test sets up a FamilyConfiguration from a
 * device name, a crystal text and optional field values. ComputeInfo turns the edit values into
 * the CCLK_INFO, CLKOUT_INFO and FCCO_INFO texts. It has to run before GetPeripheralClock, which
 * works from those computed texts. GenerateStartupCode writes the statements, and both calls raise
 * exceptions on values they cannot use.
 */
#include "core/base/Exceptions.h"
#include "core/xml/XMLParser.h"
#include "tests/toolchain/startup/FamilyTestSupport.h"
#include "toolchain/startup/DeviceFamilies.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

using namespace velmora;
using namespace velmora::toolchain;
using velmora::test::DividerCase;
using velmora::test::expectDividerCases;
using velmora::test::FamilyConfiguration;
using velmora::test::FieldRow;
using velmora::test::fieldNames;
using velmora::test::s;

namespace {

// Twelve entries, and a field stores the position of an entry, not its divisor. The two differ
// from position 5 on: position 5 divides by 6, 7 by 10, 9 by 24 and 11 by 64. Position 0 is the
// disabled divider.
const char kDividerEntries[] =
    "Disabled|Main Clock / 1|Main Clock / 2|Main Clock / 3|Main Clock / 4|Main Clock / 6|"
    "Main Clock / 8|Main Clock / 10|Main Clock / 16|Main Clock / 24|Main Clock / 32|Main Clock / 64";
// Runs parallel to kDividerEntries, position by position, so that a field value of 5 shows "Main
// Clock / 6" and is written as _PCLK_DIV6. An entry added to one list must be added at the same
// position in the other.
const char kPclkConstants[] =
    "_PCLK_DISABLED|_PCLK_DIV1|_PCLK_DIV2|_PCLK_DIV3|_PCLK_DIV4|_PCLK_DIV6|_PCLK_DIV8|"
    "_PCLK_DIV10|_PCLK_DIV16|_PCLK_DIV24|_PCLK_DIV32|_PCLK_DIV64";
// Position 0 is the internal oscillator and position 1 the external one, so a PLLSRC of "0" must
// come out as _OSC_INTERNAL_RC in the generated code.
const char kOscEntries[] = "Internal RC Oscillator|System Oscillator(External)";
const char kOscConstants[] = "_OSC_INTERNAL_RC|_OSC_SYSTEM";
// The two ranges overlap between 15 and 20 MHz, so the crystal does not settle the choice: the
// tests below combine a 12 MHz crystal with either range, and the field alone decides which
// constant is written.
const char kRangeEntries[] = "1 to 20 MHz|15 to 25 MHz";
const char kRangeConstants[] = "_OSC_RANGE_1_20MHZ|_OSC_RANGE_15_25MHZ";

// The rows both families share, before and after their main clock selector
// and divider.
std::vector<FieldRow> mainClockRows(const FieldRow &source, const FieldRow &divider, bool lpc1500)
{
    // The families differ here in the largest PLL multiplier, 64 on the LPC1500 against 32 on the
    // LPC1300, and in the two rows passed in. PLLDIV offers 1, 2, 4 and 8 and holds the divider
    // itself, not a position. The three information rows have no XML path, as their values are
    // computed and not saved settings.
    return {
        {"PLLMUL", 2, "Phase Locked Loop", "PLL Multiplier", "6", 1, lpc1500 ? 64 : 32, "", "", "PLL/Multiplier/Value"},
        {"PLLDIV", 4, "Phase Locked Loop", "PLL Divider", "2", 0, 0, "1|2|4|8", "1|2|4|8", "PLL/Divider/Value"},
        {"PLLSRC", 3, "Phase Locked Loop", "PLL Clock Source", "1", 0, 0, kOscEntries, kOscConstants,
         "PLL/Source/Value"},
        {"OSCRANGE", 3, "Main Clock Settings", "Main Oscillator Range", "0", 0, 0, kRangeEntries,
         kRangeConstants, "SETTINGS/OSC_RANGE/Value"},
        source,
        divider,
        {"CCLK_INFO", 6, "Informations", "System Clock", "0", 0, 72000000, "", "", "", "CPU Clock, Peripherals Clock"},
        {"CLKOUT_INFO", 6, "Informations", "Main Clock Output", "0", 0, 100000000, "", "", ""},
        {"FCCO_INFO", 6, "Informations", "Current Controlled Clock", "0", 156000000, 320000000, "", "", "",
         "Current Controlled Clock FCCO"},
    };
}

// Builds the expected row of one peripheral's divider from its short name: "SSP0" gives the field
// _PCLK_SSP0, the caption "SSP0 Clock Divider" and the XML group PCLK_SSP0. The row keeps bare
// pointers into the static deque. Appending to a deque does not move its elements, so rows built
// earlier stay valid; a vector could move the strings and leave the pointers dangling.
FieldRow dividerRow(const char *peripheral)
{
    static std::deque<std::string> texts; // keeps the rows' texts where they are
    texts.push_back(std::string("_PCLK_") + peripheral);
    const char *name = texts.back().c_str();
    texts.push_back(std::string(peripheral) + " Clock Divider");
    const char *caption = texts.back().c_str();
    // The path ends in a slash, so its last part is empty, whereas the saved main clock settings
    // end in "Value".
    texts.push_back(std::string("PCLK_") + peripheral + "/Divider/");
    const char *xml = texts.back().c_str();
    return {name, 3, "Peripheral Clock", caption, "0", 0, 0, kDividerEntries, kPclkConstants, xml};
}

// The constant list starts with a separator, which makes its first entry empty. Entry 0, the
// default timing, therefore has no constant, and the generator writes no flash statement for it.
const FieldRow kFlashRow = {"FLASHCFG", 3, "Flash Acceleration", "Flash Acceleration Timing Access", "0", 0, 0,
                            "Default (Clock x 3)|Clock x 1|Clock x 2|Clock x 3",
                            "|_FLASH_ACCESS_1_CLOCK|_FLASH_ACCESS_2_CLOCKS|_FLASH_ACCESS_3_CLOCKS",
                            "FLASH_ACCEL/Timing/Value"};

// Holds what both families have in common: captions, enabled pages, memory fields, quick page and
// flash page. The main clock and peripheral clock fields differ by family and are compared in the
// tests themselves.
void expectCommonLayout(TDeviceStartupProperties &p)
{
    EXPECT_EQ(p.MainClockPage.Caption, "Main Clock Configuration");
    EXPECT_EQ(p.PeripheralClockPage.Caption, "Peripheral Clock Configuration");
    EXPECT_EQ(p.FlashPage.Caption, "Flash Acceleration Settings");
    EXPECT_TRUE(p.MainClockPage.Enabled && p.PeripheralClockPage.Enabled && p.FlashPage.Enabled &&
                p.MemoryPage.Enabled);
    EXPECT_FALSE(p.USBClockPage.Enabled);
    EXPECT_EQ(fieldNames(p.MemoryPage), QStringList({"IROM0_START", "IROM0_SIZE", "IRAM0_START",
                                                     "IRAM0_SIZE", "LINKER_SCRIPT", "MEMORY_RESET"}));
    // The quick page repeats a selection of the main clock page. The clock source, the PLL source
    // and the oscillator range are left out of it.
    EXPECT_EQ(fieldNames(p.QuickPage),
              QStringList({"PLLMUL", "PLLDIV", "CLKDIV", "CCLK_INFO", "CLKOUT_INFO", "FCCO_INFO"}));
    // Comparing addresses rather than names matters: with a shared object, an edit made on the
    // quick page is at once the value that the main clock page shows and the computation reads.
    for (const TField *f : p.QuickPage.Fields)
        EXPECT_EQ(f, TDeviceStartupProperties::FindField(p.MainClockPage, f->Name)); // the same objects
    velmora::test::expectFields(p.FlashPage, {kFlashRow});
}

} // namespace

// Runs the same checks over two parts of each start-up template, so that both the choice of the
// template and the set of dividers that goes with it are covered.
TEST(LPC1300Family, PagesFieldsAndQuickPage)
{
    // The default "3" is the position of the PLL output in this list. The LPC1500 list has the PLL
    // input at position 3 and the PLL output at 4, so a stored value means different clocks in the
    // two families.
    const FieldRow source = {"MAINCLKSRC", 3, "Main Clock Settings", "Main Clock Source", "3", 0, 0,
                             "Internal RC Oscillator|System Oscillator(External)|Watchdog Oscillator|"
                             "PLL Output Clock",
                             "_MAINCLK_INTERNAL_RC|_MAINCLK_SYSTEM_OSC|_MAINCLK_WATCHDOG_OSC|_MAINCLK_PLL_OUTPUT",
                             "SETTINGS/MAIN_CLK_SOURCE/Value"};
    // Uses the same twelve divisors as the peripheral dividers but constants of its own, with the
    // _SYSCLK_ prefix, again matched by position.
    const FieldRow divider = {"CLKDIV", 3, "Main Clock Settings", "System Clock Divider", "1", 0, 0,
                              kDividerEntries,
                              "_SYSCLK_DISABLED|_SYSCLK_DIV1|_SYSCLK_DIV2|_SYSCLK_DIV3|_SYSCLK_DIV4|"
                              "_SYSCLK_DIV6|_SYSCLK_DIV8|_SYSCLK_DIV10|_SYSCLK_DIV16|_SYSCLK_DIV24|"
                              "_SYSCLK_DIV32|_SYSCLK_DIV64",
                              "SETTINGS/CLK_DIVIDER/Value"};
    // The SSP1 divider only on the parts of the STARTUP_LPC13U00 template.
    struct Case {
        const char *device;
        const char *resource;
        // Expected rows in page order; the generated divider statements follow that order too.
        std::vector<FieldRow> dividers;
    } cases[] = {
        {"LPC1343", "STARTUP_LPC1300", {dividerRow("SSP0"), dividerRow("UART0"), dividerRow("WDT")}},
        {"LPC1311", "STARTUP_LPC1300", {dividerRow("SSP0"), dividerRow("UART0"), dividerRow("WDT")}},
        {"LPC1347", "STARTUP_LPC13U00",
         {dividerRow("SSP0"), dividerRow("SSP1"), dividerRow("UART0"), dividerRow("WDT")}},
        {"LPC1315", "STARTUP_LPC13U00",
         {dividerRow("SSP0"), dividerRow("SSP1"), dividerRow("UART0"), dividerRow("WDT")}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.device);
        // No field values are given, so the pages are compared as the family sets them up, before
        // any edit.
        FamilyConfiguration c(k.device, "12000000");
        EXPECT_EQ(c.p.StartupResource, k.resource);
        velmora::test::expectFields(c.p.MainClockPage, mainClockRows(source, divider, false));
        velmora::test::expectFields(c.p.PeripheralClockPage, k.dividers);
        expectCommonLayout(c.p);
        // The comment beside a divider shows a frequency that depends on other fields, so it has
        // to come from a provider function and cannot be a fixed text.
        for (const TField *f : c.p.PeripheralClockPage.Fields)
            EXPECT_TRUE(bool(f->CommentProvider)) << s(f->Name);
    }
}

// The LPC1500 differs from the LPC1300 in its source list, in a numeric system clock divider and
// in having a single peripheral divider, the one for the UART.
TEST(LPC1500Family, PagesFieldsAndQuickPage)
{
    // Six sources instead of four. The constants of the first three carry a MAINCLKSELA suffix,
    // and the default "4" is the PLL output.
    const FieldRow source = {"MAINCLKSRC", 3, "Main Clock Settings", "Main Clock Source", "4", 0, 0,
                             "Internal RC Oscillator (MAINCLKSELA)|System Oscillator(External)(MAINCLKSELA)|"
                             "Watchdog Oscillator (MAINCLKSELA)|PLL Input Clock|PLL Output Clock|RTC Oscillator",
                             "_MAINCLK_INTERNAL_RC_MAINCLKSELA|_MAINCLK_SYSTEM_MAINCLKSELA|"
                             "_MAINCLK_WATCHDOG_MAINCLKSELA|_MAINCLK_PLL_INPUT|_MAINCLK_PLL_OUTPUT|_MAINCLK_RTC_OSC",
                             "SETTINGS/MAIN_CLK_SOURCE/Value"};
    // A plain number from 1 to 255, not a list position: the value 5 divides by 5 here, but by 6
    // on the LPC1300.
    const FieldRow divider = {"CLKDIV", 2, "Main Clock Settings", "System Clock Divider", "1", 1, 255, "", "",
                              "SETTINGS/CLK_DIVIDER/Value"};
    FamilyConfiguration c("LPC1549", "12000000");
    EXPECT_EQ(c.p.StartupResource, "STARTUP_LPC1500");
    velmora::test::expectFields(c.p.MainClockPage, mainClockRows(source, divider, true));
    FieldRow uart = dividerRow("UART");
    // The page starts with an information field for the peripheral clock, which the LPC1300 page
    // does not have. Its upper limit of 72 MHz equals that of the system clock.
    velmora::test::expectFields(
        c.p.PeripheralClockPage,
        {{"PCLK_INFO", 6, "Peripheral Clock", "Peripheral Clock", "0", 0, 72000000, "", "", ""}, uart});
    expectCommonLayout(c.p);
}

// The figures follow from three rules. CLKOUT is the selected main clock, which is X x PLLMUL when
// the PLL output is chosen. CCLK is CLKOUT divided by the divisor of the CLKDIV entry. FCCO is X x
// PLLMUL x 2 x PLLDIV, whichever main clock is selected. The code sets up the PLL and waits for
// its lock only when the PLL output is the main clock.
TEST(LPC1300Family, ComputedClocksAndGeneratedStatements)
{
    struct Case {
        const char *device;
        const char *crystal;
        // Only the fields that differ from the base set of formerDefaults. The first case shows
        // that set: multiplier 2, PLL divider 1 and CLKDIV entry 0, not the 6, 2 and 1 of the page
        // rows.
        velmora::test::FieldValues values;
        const char *cclk; // "123" where the disabled divider keeps the last value
        const char *clkout;
        const char *fcco;
        const char *code;
    } cases[] = {
        // X x 2 and X x 4 (FCCO below its range); CLKDIV entry 0 keeps CCLK.
        {"LPC1343", "12000000", {}, "123", "24000000", "48000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemPLL(2, 1);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
         "  SYSCFG_SetSystemClockDivider(_SYSCLK_DISABLED);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // 72 MHz: 12 MHz x 6 / 1; FCCO 12 MHz x 6 x 2 x 1.
        {"LPC1343", "12000000", {{"PLLMUL", "6"}, {"CLKDIV", "1"}}, "72000000", "72000000", "144000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemPLL(6, 1);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
         "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV1);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Entry 5 divides by 6: CCLK equals the crystal again.
        {"LPC1343", "12000000", {{"PLLMUL", "6"}, {"CLKDIV", "5"}, {"PLLDIV", "4"}}, "12000000", "72000000",
         "576000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemPLL(6, 4);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
         "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV6);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Every optional statement: the dividers not on entry 0, in page
        // order, then the flash access time, each on its own line.
        {"LPC1347", "12000000",
         {{"PLLMUL", "6"}, {"PLLDIV", "2"}, {"PLLSRC", "0"}, {"OSCRANGE", "1"}, {"MAINCLKSRC", "2"},
          {"CLKDIV", "7"}, {"_PCLK_UART0", "11"}, {"_PCLK_SSP1", "1"}, {"_PCLK_SSP0", "5"},
          {"FLASHCFG", "2"}},
         // The main clock the watchdog oscillator: 1.6 MHz / 2 / 10.
         "80000", "800000", "288000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_15_25MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_INTERNAL_RC);\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_WATCHDOG_OSC);\r\n"
         "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV10);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_SSP0, _PCLK_DIV6);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_SSP1, _PCLK_DIV1);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART0, _PCLK_DIV64);\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_2_CLOCKS);"},
        // Clocks are computed in 64 bits: 12 MHz x 64 x 2 x 8 = 12 288 000 000.
        {"LPC1313", "12000000", {{"PLLMUL", "64"}, {"PLLDIV", "8"}, {"CLKDIV", "11"}, {"_PCLK_WDT", "3"},
                                 {"FLASHCFG", "1"}},
         "12000000", "768000000", "12288000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemPLL(64, 8);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
         "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV64);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_WDT, _PCLK_DIV3);\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_1_CLOCK);"},
        // The main clock the 12 MHz IRC: 12 MHz / 24; FCCO from the
        // crystal, 10 MHz x 5 x 2.
        {"LPC1342", "10000000", {{"PLLMUL", "5"}, {"CLKDIV", "9"}, {"MAINCLKSRC", "0"}, {"FLASHCFG", "3"}},
         "500000", "12000000", "100000000",
         "  SYSCFG_ConfigureMainOscillator(10000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_INTERNAL_RC);\r\n"
         "  SYSCFG_SetSystemClockDivider(_SYSCLK_DIV24);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_3_CLOCKS);"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.clkout + " " + k.cclk);
        FamilyConfiguration c(k.device, k.crystal, test::formerDefaults(k.device, k.values));
        // Plants a value that no case would compute, so that a CCLK left alone by the disabled
        // divider can be told from one that was computed.
        c.field("CCLK_INFO")->EditValue = "123";
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.editValue("CCLK_INFO")), k.cclk);
        EXPECT_EQ(s(c.editValue("CLKOUT_INFO")), k.clkout);
        EXPECT_EQ(s(c.editValue("FCCO_INFO")), k.fcco);
        EXPECT_EQ(c.field("FCCO_INFO")->Value, "0"); // only edit values are computed
        // The whole text is compared, including the CR LF between statements and its absence after
        // the last one. The order counts as well: on this family the peripheral dividers come
        // after SYSCFG_DeviceStartup.
        EXPECT_EQ(s(c.p.GenerateStartupCode(c.p)), k.code);
    }
}

// Follows the LPC1300 rules for CLKOUT and FCCO, but divides by the CLKDIV number itself. For
// example, 12 MHz x 6 is 72 MHz, and a CLKDIV of 3 gives 24 MHz. The PLL statements again appear
// only for the PLL output, which is source 4 here.
TEST(LPC1500Family, ComputedClocksAndGeneratedStatements)
{
    struct Case {
        const char *crystal;
        velmora::test::FieldValues values;
        const char *cclk; // also PCLK_INFO
        const char *clkout;
        const char *fcco;
        const char *code;
    } cases[] = {
        // The main clock the IRC; FCCO X x 2 x 2.
        {"12000000", {}, "12000000", "12000000", "48000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_INTERNAL_RC_MAINCLKSELA);\r\n"
         "  SYSCFG_SetSystemClockDivider(1);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Every optional statement: the USART divider before the start-up
        // call, the flash access time after it on its own line.
        {"12000000",
         {{"PLLMUL", "6"}, {"PLLDIV", "2"}, {"MAINCLKSRC", "4"}, {"CLKDIV", "3"}, {"_PCLK_UART", "2"},
          {"FLASHCFG", "3"}, {"OSCRANGE", "1"}, {"PLLSRC", "0"}},
         "24000000", "72000000", "288000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_15_25MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_INTERNAL_RC);\r\n"
         "  SYSCFG_SetSystemPLL(6, 2);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_OUTPUT);\r\n"
         "  SYSCFG_SetSystemClockDivider(3);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART, _PCLK_DIV2);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_3_CLOCKS);"},
        // Divider 0 keeps both clocks and is still written; the main clock
        // the RTC oscillator.
        {"12000000", {{"CLKDIV", "0"}, {"MAINCLKSRC", "5"}, {"PLLMUL", "5"}, {"PLLDIV", "8"}}, "123", "32768",
         "960000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_RTC_OSC);\r\n"
         "  SYSCFG_SetSystemClockDivider(0);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // The divider is the number itself; quotients truncate; the main
        // clock the PLL's input, the crystal.
        {"10000000", {{"PLLMUL", "5"}, {"CLKDIV", "7"}, {"MAINCLKSRC", "3"}, {"_PCLK_UART", "11"}}, "1428571",
         "10000000", "100000000",
         "  SYSCFG_ConfigureMainOscillator(10000000, _OSC_RANGE_1_20MHZ);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetMainClockSource(_MAINCLK_PLL_INPUT);\r\n"
         "  SYSCFG_SetSystemClockDivider(7);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART, _PCLK_DIV64);\r\n"
         "  SYSCFG_DeviceStartup;"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.clkout) + " " + k.cclk);
        FamilyConfiguration c("LPC1549", k.crystal, test::formerDefaults("LPC1549", k.values));
        // Both clocks are seeded, because a divider of "0" must leave the system clock and the
        // peripheral clock as they were.
        c.field("CCLK_INFO")->EditValue = "123";
        c.field("PCLK_INFO")->EditValue = "123";
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.editValue("CCLK_INFO")), k.cclk);
        EXPECT_EQ(s(c.editValue("PCLK_INFO")), k.cclk);
        EXPECT_EQ(s(c.editValue("CLKOUT_INFO")), k.clkout);
        EXPECT_EQ(s(c.editValue("FCCO_INFO")), k.fcco);
        // The divider is written as a number, and even a 0 is written, whereas a UART divider on
        // entry 0 produces no statement.
        EXPECT_EQ(s(c.p.GenerateStartupCode(c.p)), k.code);
        // Whatever the peripheral, its clock is the peripheral clock.
        EXPECT_EQ(s(c.p.GetPeripheralClock("UART", c.p)), k.cclk);
        EXPECT_EQ(s(c.p.GetPeripheralClock("SSP0", c.p)), k.cclk);
    }
}

// Each case gives a divider value, the comment expected beside the field and the clock expected
// from the look-up. A disabled, unknown or unreadable entry gives empty texts instead of an
// exception, unlike the same kind of value in ComputeInfo.
TEST(LPC13xxFamilies, PeripheralClockCommentsAndLookup)
{
    // Main clock output 12 MHz x 6 = 72 MHz.
    const std::vector<DividerCase> cases = {
        {"0", "", ""},
        {"1", "PCLK = 72 000 000 Hz", "72000000"},
        {"5", "PCLK = 12 000 000 Hz", "12000000"},
        {"7", "PCLK = 7 200 000 Hz", "7200000"},
        {"9", "PCLK = 3 000 000 Hz", "3000000"},
        {"11", "PCLK = 1 125 000 Hz", "1125000"},
        {"12", "", ""}, // not an entry
        {"x", "", ""},
    };
    // CLKDIV 2 makes the system clock 36 MHz while the main clock output stays at 72 MHz. Since
    // entry 1 must show 72 MHz, a divider wrongly applied to the system clock would be noticed.
    FamilyConfiguration lpc1347("LPC1347", "12000000", {{"PLLMUL", "6"}, {"CLKDIV", "2"}});
    lpc1347.p.ComputeInfo(lpc1347.p);
    TField *ssp1 = lpc1347.field("_PCLK_SSP1");
    expectDividerCases(lpc1347.p, ssp1, "SSP1", cases);
    EXPECT_EQ(lpc1347.p.GetPeripheralClock("USB", lpc1347.p), "0");
    // The look-up divides the computed main clock output.
    lpc1347.field("CLKOUT_INFO")->EditValue = "not a number";
    // Selects a working divisor, so that the "0" expected next comes from the unreadable main
    // clock output and not from a disabled divider.
    ssp1->EditValue = "1";
    EXPECT_EQ(lpc1347.p.GetPeripheralClock("SSP1", lpc1347.p), "0");

    FamilyConfiguration lpc1343("LPC1343", "12000000", {{"PLLMUL", "6"}});
    EXPECT_EQ(lpc1343.p.GetPeripheralClock("SSP1", lpc1343.p), "0"); // no SSP1 divider
    // The LPC1500 comment uses the same divisors on X x M, not on the system clock.
    FamilyConfiguration lpc1549("LPC1549", "12000000", {{"PLLMUL", "6"}, {"CLKDIV", "3"}});
    // No peripheral name is passed: the LPC1500 look-up returns the peripheral clock whatever the
    // divider says, so it would not match the look-up column of these cases.
    expectDividerCases(lpc1549.p, lpc1549.field("_PCLK_UART"), nullptr, cases);
}

// Separates three kinds of failure: text that is not a whole number, a position outside a list,
// and a division without a usable divisor. The computation and the generator are tested apart, as
// they read different fields and fail on different values.
TEST(LPC13xxFamilies, BadValuesRaiseOutOfTheComputation)
{
    struct Case {
        const char *device;
        const char *crystal;
        velmora::test::FieldValues values;
        // Convert stands for unreadable text, List for a position outside the entries and
        // Arithmetic for a zero divisor. CLKDIV has positions 0 to 11, so 12 and -1 are List
        // errors. The text "0" keeps the old clock, yet "00" raises, so that exemption goes by the
        // text and not by its number.
        enum { Convert, Arithmetic, List } error;
    } compute[] = {
        {"LPC1343", "12 MHz", {}, Case::Convert},
        {"LPC1343", "12000000", {{"PLLMUL", ""}}, Case::Convert},
        {"LPC1343", "12000000", {{"PLLDIV", "x"}}, Case::Convert},
        {"LPC1343", "12000000", {{"CLKDIV", "x"}}, Case::Convert},
        {"LPC1343", "12000000", {{"CLKDIV", "12"}}, Case::List},
        {"LPC1343", "12000000", {{"CLKDIV", "-1"}}, Case::List},
        {"LPC1343", "12000000", {{"CLKDIV", "00"}}, Case::Arithmetic}, // entry 0 has no divisor
        {"LPC1549", "", {{"MAINCLKSRC", "1"}}, Case::Convert}, // the crystal the main clock
        {"LPC1549", "12000000", {{"CLKDIV", "00"}}, Case::Arithmetic},
        {"LPC1549", "12000000", {{"CLKDIV", "1.5"}}, Case::Convert},
    };
    for (const Case &k : compute) {
        SCOPED_TRACE(k.device + std::string(" ") + k.crystal);
        FamilyConfiguration c(k.device, k.crystal, test::formerDefaults(k.device, k.values));
        if (k.error == Case::Convert)
            EXPECT_THROW(c.p.ComputeInfo(c.p), core::EConvertError);
        else if (k.error == Case::Arithmetic)
            EXPECT_THROW(c.p.ComputeInfo(c.p), EFamilyArithmeticError);
        else
            EXPECT_THROW(c.p.ComputeInfo(c.p), core::EListError);
    }
    // Huge multipliers are computed in 64 bits without a trap (the main
    // clock the PLL's output).
    FamilyConfiguration huge("LPC1549", "2147483647",
                             test::formerDefaults("LPC1549", {{"PLLMUL", "2147483647"}, {"CLKDIV", "-1"},
                                                              {"MAINCLKSRC", "4"}}));
    // The multiplication reaches 2147483647 squared, just under 2 to the power 62. FCCO doubles
    // that with a PLL divider of 1 and still fits a signed 64-bit number.
    EXPECT_NO_THROW(huge.p.ComputeInfo(huge.p));
    EXPECT_EQ(huge.editValue("CLKOUT_INFO"), "4611686014132420609");
    // The LPC1500 divides by the number itself, so -1 merely flips the sign. On the LPC1300 the
    // same text is a position outside the list and raises.
    EXPECT_EQ(huge.editValue("CCLK_INFO"), "-4611686014132420609");

    // The generator stops at a value it cannot write instead of writing a
    // unit that does not compile.
    struct Generate {
        const char *device;
        const char *crystal;
        velmora::test::FieldValues values;
        // True where the text is a number but lies past the end of a constant list, such as
        // OSCRANGE 2 with its two constants. False where the text cannot be converted or its entry
        // has no constant to write.
        bool listError;
    } generate[] = {
        {"LPC1343", "12 MHz", {}, false},
        {"LPC1343", "12000000", {{"PLLMUL", "six"}}, false},
        {"LPC1343", "12000000", {{"OSCRANGE", "2"}}, true},
        {"LPC1343", "12000000", {{"OSCRANGE", "?"}}, false},
        {"LPC1343", "12000000", {{"_PCLK_WDT", "12"}}, true},
        {"LPC1347", "12000000", {{"FLASHCFG", "00"}}, false}, // entry 0 has no constant
        {"LPC1549", "12000000", {{"CLKDIV", ""}}, false},
        {"LPC1549", "12000000", {{"_PCLK_UART", "99"}}, true},
        {"LPC1549", "12000000", {{"MAINCLKSRC", "6"}}, true},
    };
    for (const Generate &k : generate) {
        SCOPED_TRACE(k.device + std::string(" ") + k.crystal);
        // ComputeInfo is not called here, so the exception has to come from the generator's own
        // reading of the edit values.
        FamilyConfiguration c(k.device, k.crystal, test::formerDefaults(k.device, k.values));
        if (k.listError)
            EXPECT_THROW(c.p.GenerateStartupCode(c.p), core::EListError);
        else
            EXPECT_THROW(c.p.GenerateStartupCode(c.p), core::EConvertError);
    }
}

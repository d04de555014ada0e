/*
 * Checks the LPC1760 and LPC1780 device families: their page layout, computed clocks, generated
 * start-up statements, peripheral clock look-up and the exceptions raised on bad values. Each test
 * builds a configuration from a device name, a crystal text and field values laid over
 * formerDefaults, then calls ComputeInfo or GenerateStartupCode on its properties. ComputeInfo
 * writes CCLK_INFO and FCCO_INFO, and the LPC1760 look-up reads CCLK_INFO back, so the computation
 * has to come first. ComputeInfo also locks or unlocks the memory area fields, which the last test
 * follows through a series of link modes.
 */
#include "core/base/Exceptions.h"
#include "core/xml/XMLParser.h"
#include "tests/toolchain/startup/FamilyTestSupport.h"
#include "toolchain/startup/DeviceFamilies.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

using Configured = test::FamilyConfiguration;
using Values = test::FieldValues;
using test::DividerCase;
using test::expectDividerCases;
using test::fieldNames;
using test::s;

// The names stand in page order. The test compares the page with this list, and the generator
// writes its divider statements in the same order, so moving a name means a change in the
// generated code as well.
const char *const kLpc1760Dividers[] = {
    "_PCLK_WDT",  "_PCLK_TMR0", "_PCLK_TMR1",  "_PCLK_UART0", "_PCLK_UART1", "_PCLK_PWM1",
    "_PCLK_I2C0", "_PCLK_SPI0", "_PCLK_RTC",   "_PCLK_SSP1",  "_PCLK_DAC",   "_PCLK_ADC",
    "_PCLK_CAN1", "_PCLK_CAN2", "_PCLK_ACF",   "_PCLK_QEI",   "_PCLK_GPIO",  "_PCLK_PCB",
    "_PCLK_I2C1", "_PCLK_SSP0", "_PCLK_TMR2",  "_PCLK_TMR3",  "_PCLK_UART2", "_PCLK_UART3",
    "_PCLK_I2C2", "_PCLK_I2S",  "_PCLK_RIT",   "_PCLK_SYSCON", "_PCLK_MCPWM",
};

} // namespace

// Looks at one or two fields of each kind closely and covers the rest by name and order, then
// sweeps the configuration pages for missing captions and XML groups.
TEST(LPC1760Family, PagesFieldsAndQuickPage)
{
    Configured c("LPC1768", "12000000", test::formerDefaults("LPC1768", {}));
    TDeviceStartupProperties &p = c.p;
    EXPECT_EQ(fieldNames(p.MainClockPage),
              QStringList({"PLLMUL", "PLLDIV", "CLKSRC", "OSCEN", "OSCRANGE", "CLKDIV",
                           "CCLK_INFO", "FCCO_INFO"}));
    // The information fields are on the quick page too, so a change of the multiplier or of a
    // divider can be judged there without opening the main clock page.
    EXPECT_EQ(fieldNames(p.QuickPage), QStringList({"PLLMUL", "PLLDIV", "CLKDIV", "CCLK_INFO", "FCCO_INFO"}));
    EXPECT_EQ(p.QuickPage.Fields[0], p.MainClockPage.Fields[0]); // the same objects
    QStringList dividers;
    for (const char *name : kLpc1760Dividers)
        dividers << name;
    EXPECT_EQ(fieldNames(p.PeripheralClockPage), dividers);
    EXPECT_EQ(fieldNames(p.FlashPage), QStringList({"FLASHTIM"}));
    EXPECT_EQ(fieldNames(p.MemoryPage), QStringList({"IROM0_START", "IROM0_SIZE", "IRAM0_START",
                                                "IRAM0_SIZE", "LINKER_SCRIPT", "MEMORY_RESET"}));
    EXPECT_EQ(p.MainClockPage.Caption, "Main Clock Configuration");
    EXPECT_EQ(p.PeripheralClockPage.Caption, "Peripheral Clock Configuration");
    EXPECT_EQ(p.FlashPage.Caption, "Flash Acceleration Settings");
    EXPECT_EQ(p.MemoryPage.Caption, "Memory Areas Configuration");
    EXPECT_FALSE(p.USBClockPage.Enabled);

    const TField *uart = c.field("_PCLK_UART0");
    EXPECT_EQ(uart->Caption, "UART0 Clock Divider");
    EXPECT_EQ(uart->GroupCaption, "Peripheral Clock 0");
    EXPECT_EQ(uart->Comment, "PCLK = CCLK / 4 (Default)");
    EXPECT_EQ(uart->XMLGroup, "PCLK_UART0");
    EXPECT_EQ(uart->XMLName, "Divider");
    // Entry 0 is the default and has no constant, so nothing is written for it. Entry 1 asks for
    // the same division by 4 explicitly and does produce a statement. The positions are not the
    // divisors: 2 divides by 1, 3 by 2 and 4 by 8.
    EXPECT_EQ(uart->SysInitValues, QStringList({"", "_PCLK_DIV4", "_PCLK_DIV1", "_PCLK_DIV2", "_PCLK_DIV8"}));
    EXPECT_EQ(c.field("_PCLK_QEI")->Caption, "Quadrature Encoder Clock Divider");
    EXPECT_EQ(c.field("_PCLK_QEI")->GroupCaption, "Peripheral Clock 1");
    // Here the last of the seven entries has no constant, whereas FLASHCFG on the LPC1780 has its
    // empty entry first. Value 6 therefore leaves the flash statement out.
    const TField *flash = c.field("FLASHTIM");
    EXPECT_EQ(flash->DisplayItems.size(), 7);
    EXPECT_EQ(flash->SysInitValues.size(), 7);
    EXPECT_EQ(flash->SysInitValues.last(), "");
    const TField *clkdiv = c.field("CLKDIV");
    EXPECT_EQ(clkdiv->MinValue, 1);
    EXPECT_EQ(clkdiv->MaxValue, 255);
    // Stepping by 2 from the minimum of 1 yields odd values: 1, 3, 5 and so on. The computation
    // does not insist on that, as the LPC1752 case below divides with a value of 2.
    EXPECT_EQ(clkdiv->Increment, 2);
    EXPECT_EQ(c.field("PLLMUL")->MaxValue, 512);
    EXPECT_EQ(c.field("FCCO_INFO")->InfoMin, 275000000);
    EXPECT_EQ(c.field("FCCO_INFO")->InfoMax, 550000000);

    // Every field of the configuration pages has a group caption, and every
    // saved field a group element.
    for (TFields *page : p.configurationPages()) {
        for (const TField *f : page->Fields) {
            EXPECT_FALSE(f->GroupCaption.isEmpty()) << s(f->Name);
            // An empty XML name marks a field that is not saved, so the group element is required
            // only of the others.
            if (!f->XMLName.isEmpty()) {
                EXPECT_FALSE(f->XMLGroup.isEmpty()) << s(f->Name);
            }
        }
    }
}

// FCCO is the source x 2 x PLLMUL / PLLDIV, and CCLK is FCCO / (CLKDIV + 1). With the 4 MHz
// internal oscillator, multiplier 25 and PLL divider 2, FCCO is 100 MHz, and a CLKDIV of 3 gives
// 100 / 4 = 25 MHz. Unlike the other families, this one sets up the PLL in every case shown.
TEST(LPC1760Family, ComputedClocksAndGeneratedStatements)
{
    struct Case {
        const char *device;
        const char *crystal;
        Values values;
        const char *cclk;
        const char *fcco;
        // The upper limit for the system clock depends on the part and not on the field values:
        // 120 MHz on the LPC1769, 100 MHz on the LPC1768 and LPC1752.
        qint32 cclkMax;
        const char *code;
    } cases[] = {
        {"LPC1768", "12000000", {}, "24000000", "48000000", 100000000,
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemClockSource(_OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemPLL(2, 1);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(1);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_1_CLOCK);"},
        // From the 4 MHz IRC: FCCO 25 times it, CCLK a quarter of that; only
        // the dividers not on entry 0 are written, in page order, after the
        // start-up call.
        {"LPC1768", "12000000",
         {{"PLLMUL", "25"}, {"PLLDIV", "2"}, {"CLKDIV", "3"}, {"CLKSRC", "0"}, {"OSCRANGE", "1"},
          {"OSCEN", "0"}, {"_PCLK_MCPWM", "4"}, {"_PCLK_UART0", "2"}, {"_PCLK_TMR0", "1"},
          {"_PCLK_QEI", "3"}, {"FLASHTIM", "4"}},
         "25000000", "100000000", 100000000,
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_15_25MHZ, _OSC_DISABLE);\r\n"
         "  SYSCFG_SetSystemClockSource(_OSC_INTERNAL_RC);\r\n"
         "  SYSCFG_SetSystemPLL(25, 2);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(3);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_TMR0, _PCLK_DIV4);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_UART0, _PCLK_DIV1);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_QEI, _PCLK_DIV2);\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_MCPWM, _PCLK_DIV8);\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_5_CLOCKS);"},
        // The 120 MHz limit on the part that allows it; the RTC source:
        // 32 768 Hz x 60 x 2 / 3.
        // The seventh flash entry has no constant: no flash statement.
        {"LPC1769", "12000000",
         {{"PLLMUL", "60"}, {"PLLDIV", "3"}, {"CLKDIV", "3"}, {"CLKSRC", "2"}, {"FLASHTIM", "6"}},
         "327680", "1310720", 120000000,
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemClockSource(_OSC_RTC);\r\n"
         "  SYSCFG_SetSystemPLL(60, 3);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(3);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Clocks are computed in 64 bits, quotients truncate.
        {"LPC1768", "12000000", {{"PLLMUL", "32768"}}, "393216000000", "786432000000", 100000000,
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemClockSource(_OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemPLL(32768, 1);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(1);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_1_CLOCK);"},
        {"LPC1752", "10000000", {{"PLLMUL", "7"}, {"PLLDIV", "3"}, {"CLKDIV", "2"}}, "15555555",
         "46666666", 100000000,
         "  SYSCFG_ConfigureMainOscillator(10000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemClockSource(_OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemPLL(7, 3);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(2);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_1_CLOCK);"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.device + std::string(" ") + k.cclk);
        Configured c(k.device, k.crystal, test::formerDefaults(k.device, k.values));
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.field("CCLK_INFO")->EditValue), k.cclk);
        // Truncation shows in the LPC1752 case: 10 MHz x 2 x 7 / 3 is 46666666, and a third of
        // that is 15555555.
        EXPECT_EQ(s(c.field("FCCO_INFO")->EditValue), k.fcco);
        EXPECT_EQ(c.field("CCLK_INFO")->InfoMax, k.cclkMax);
        EXPECT_EQ(c.field("CCLK_INFO")->Value, "0"); // only edit values are computed
        // The dividers are given out of page order in the second case, so the match also proves
        // that the output follows the page and not the order in which values were set.
        EXPECT_EQ(s(c.p.GenerateStartupCode(c.p)), k.code);
    }
}

// On this family the peripheral clock derives from the computed CCLK, not from the main clock
// output as on the LPC1300.
TEST(LPC1760Family, PeripheralClockCommentsAndLookup)
{
    // 12 MHz x 2 x 25 / 2 gives an FCCO of 300 MHz, and CLKDIV 3 divides that by 4.
    Configured c("LPC1768", "12000000", test::formerDefaults("LPC1768", {{"PLLMUL", "25"}, {"PLLDIV", "2"}, {"CLKDIV", "3"}}));
    c.p.ComputeInfo(c.p); // CCLK 75 MHz
    // The comment groups its digits with spaces for reading, while the look-up returns bare
    // digits. Entries 0 and 1 both divide by 4, so 75 MHz gives 18.75 MHz twice; entry 4 divides
    // by 8 and gives 9.375 MHz.
    const std::vector<DividerCase> cases = {
        {"0", "PCLK = 18 750 000 Hz", "18750000"}, {"1", "PCLK = 18 750 000 Hz", "18750000"},
        {"2", "PCLK = 75 000 000 Hz", "75000000"}, {"3", "PCLK = 37 500 000 Hz", "37500000"},
        {"4", "PCLK = 9 375 000 Hz", "9375000"},
    };
    expectDividerCases(c.p, c.field("_PCLK_UART2"), "UART2", cases);
    // The LPC1760 page has no divider field for this name, and the look-up answers "0" instead of
    // raising.
    EXPECT_EQ(c.p.GetPeripheralClock("USB", c.p), "0");
    // The clock of the look-up follows the computed core clock.
    c.field("CCLK_INFO")->EditValue = "not a number";
    EXPECT_EQ(c.p.GetPeripheralClock("UART2", c.p), "0");
}

// Covers unreadable text, a zero divisor, a product too large for 64 bits and a list position past
// the end. The first three surface in ComputeInfo, the last in the generator.
TEST(LPC1760Family, BadValuesRaiseOutOfTheComputation)
{
    Configured c("LPC1768", "12 MHz", test::formerDefaults("LPC1768", {}));
    EXPECT_THROW(c.p.ComputeInfo(c.p), core::EConvertError);
    // PLLDIV is a divisor in the FCCO formula, so a 0 has to be caught and raised as an exception
    // rather than reach the division.
    Configured zero("LPC1768", "12000000", test::formerDefaults("LPC1768", {{"PLLDIV", "0"}}));
    EXPECT_THROW(zero.p.ComputeInfo(zero.p), EFamilyArithmeticError);
    // Values each within 32 bits whose product is past 64 bits.
    Configured past64("LPC1788", "2147483647",
                      test::formerDefaults("LPC1788", {{"PLL0SRC", "1"}, {"PLL0MUL", "2147483647"}, {"PLL0DIV", "4"}}));
    // FCCO would be 2147483647 squared x 2 x 4, about 2 to the power 65. The overflow must raise,
    // because a wrapped result would look like an ordinary frequency.
    EXPECT_THROW(past64.p.ComputeInfo(past64.p), EFamilyArithmeticError);
    // A list index past the constants makes the generator fail.
    Configured past("LPC1768", "12000000", test::formerDefaults("LPC1768", {{"OSCRANGE", "2"}}));
    EXPECT_THROW(past.p.GenerateStartupCode(past.p), core::EListError);
}

// This family has two PLLs and one divider shared by the peripherals, so its peripheral page holds
// a single field where the LPC1760 has one per peripheral.
TEST(LPC1780Family, PagesFieldsAndQuickPage)
{
    Configured c("LPC1788", "12000000", test::formerDefaults("LPC1788", {}));
    TDeviceStartupProperties &p = c.p;
    EXPECT_EQ(fieldNames(p.MainClockPage),
              QStringList({"PLL0MUL", "PLL0DIV", "PLL0SRC", "PLL1MUL", "PLL1DIV", "PLL1SRC",
                           "OSCEN", "OSCRANGE", "MAINCLKSRC", "CLKDIV", "PWRBOOST", "CCLK_INFO",
                           "FCCO_INFO"}));
    EXPECT_EQ(fieldNames(p.QuickPage),
              QStringList({"PLL0MUL", "PLL0DIV", "CLKDIV", "CCLK_INFO", "FCCO_INFO"}));
    EXPECT_EQ(fieldNames(p.PeripheralClockPage), QStringList({"PCLKDIV"}));
    EXPECT_EQ(fieldNames(p.FlashPage), QStringList({"FLASHCFG"}));
    EXPECT_EQ(p.MemoryPage.Fields.size(), 6);
    // The items are the divider values themselves, so the field holds "8" for a division by 8 and
    // not the position 3.
    const TField *div = c.field("PLL0DIV");
    EXPECT_EQ(div->Kind, fkComboInt);
    EXPECT_EQ(div->DisplayItems, QStringList({"1", "2", "4", "8"}));
    EXPECT_EQ(c.field("PLL1SRC")->Value, "1");
    EXPECT_EQ(c.field("PLL1SRC")->DisplayItems.size(), 1);
    EXPECT_EQ(c.field("CLKDIV")->MinValue, 1); // 0 would stop the CPU clock
    EXPECT_EQ(c.field("CLKDIV")->MaxValue, 31);
    EXPECT_EQ(c.field("CCLK_INFO")->InfoMax, 120000000);
    EXPECT_EQ(c.field("FCCO_INFO")->InfoMin, 156000000);
    EXPECT_EQ(c.field("FCCO_INFO")->InfoMax, 320000000);
    TField *pclk = c.field("PCLKDIV");
    EXPECT_EQ(pclk->XMLGroup, "PCLK");
    // The provider is present but yields an empty comment, so no peripheral frequency is shown
    // beside this divider.
    EXPECT_EQ(pclk->CommentProvider(p, *pclk), "");
    // The default timing has no constant, which is why the cases below that leave FLASHCFG alone
    // end without a flash statement.
    EXPECT_EQ(c.field("FLASHCFG")->SysInitValues.first(), "");
    EXPECT_EQ(c.field("FLASHCFG")->DisplayItems.first(), "Default (Clock x 3)");
    for (TFields *page : p.configurationPages()) {
        for (const TField *f : page->Fields) {
            EXPECT_FALSE(f->GroupCaption.isEmpty()) << s(f->Name);
            if (!f->XMLName.isEmpty()) {
                EXPECT_FALSE(f->XMLGroup.isEmpty()) << s(f->Name);
            }
        }
    }
}

// FCCO is the PLL0 source x PLL0MUL x 2 x PLL0DIV, so 12 MHz x 10 x 2 x 2 is 480 MHz. CCLK is the
// selected clock divided by CLKDIV: the PLL0 input, or the input x PLL0MUL for the output. The PLL
// statements appear only when MAINCLKSRC selects the PLL0 output.
TEST(LPC1780Family, ComputedClocksAndGeneratedStatements)
{
    struct Case {
        const char *crystal;
        // PWRBOOST counts the other way round from what one may expect: 0 writes
        // _PWR_BOOST_ENABLED and 1 writes _PWR_BOOST_DISABLED. The PLL1 multiplier set in the
        // second case leaves no trace in the expected statements.
        Values values;
        const char *cclk;
        const char *fcco;
        const char *code;
    } cases[] = {
        // The CPU from PLL0's input, the crystal.
        {"12000000", {}, "12000000", "48000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemClockSource(_PLL0_INPUT_CLOCK);\r\n"
         "  SYSCFG_SetSystemClockDivider(1);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_DISABLED);\r\n"
         "  SYSCFG_SetPowerBoost(_PWR_BOOST_ENABLED);"},
        {"12000000",
         {{"PLL0MUL", "10"}, {"PLL0DIV", "2"}, {"PLL0SRC", "0"}, {"OSCEN", "0"}, {"OSCRANGE", "1"},
          {"MAINCLKSRC", "1"}, {"PWRBOOST", "1"}, {"PCLKDIV", "2"}, {"FLASHCFG", "2"},
          {"PLL1MUL", "30"}},
         "120000000", "480000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_15_25MHZ, _OSC_DISABLE);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_INTERNAL_RC);\r\n"
         "  SYSCFG_SetSystemPLL(10, 2);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockSource(_PLL0_OUTPUT_CLOCK);\r\n"
         "  SYSCFG_SetSystemClockDivider(1);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_DIV2);\r\n"
         "  SYSCFG_SetPowerBoost(_PWR_BOOST_DISABLED);\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_2_CLOCKS);"},
        // A divider of 0 leaves the system clock as it was.
        {"12000000", {{"CLKDIV", "0"}, {"PLL0MUL", "9"}, {"PLL0DIV", "8"}, {"FLASHCFG", "6"}},
         "123", "1728000000",
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemClockSource(_PLL0_INPUT_CLOCK);\r\n"
         "  SYSCFG_SetSystemClockDivider(0);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_DISABLED);\r\n"
         "  SYSCFG_SetPowerBoost(_PWR_BOOST_ENABLED);\r\n"
         "  SYSCFG_SetFlashAccelerator(_FLASH_ACCESS_6_CLOCKS);"},
        {"16000000", {{"PLL0MUL", "7"}, {"CLKDIV", "3"}}, "5333333", "224000000",
         "  SYSCFG_ConfigureMainOscillator(16000000, _OSC_RANGE_1_20MHZ, _OSC_ENABLE);\r\n"
         "  SYSCFG_SetSystemPLLClockSource(_OSC_SYSTEM);\r\n"
         "  SYSCFG_SetSystemClockSource(_PLL0_INPUT_CLOCK);\r\n"
         "  SYSCFG_SetSystemClockDivider(3);\r\n"
         "  SYSCFG_DeviceStartup;\r\n"
         "  SYSCFG_SetPeripheralClockDivider(_PCLK_DISABLED);\r\n"
         "  SYSCFG_SetPowerBoost(_PWR_BOOST_ENABLED);"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cclk);
        Configured c("LPC1788", k.crystal, test::formerDefaults("LPC1788", k.values));
        // Seeds the clock, so that the case with a divider of 0 can show that the old text
        // survives the computation.
        c.field("CCLK_INFO")->EditValue = "123";
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.field("CCLK_INFO")->EditValue), k.cclk);
        EXPECT_EQ(s(c.field("FCCO_INFO")->EditValue), k.fcco);
        // The peripheral divider and the power boost are written even on their entry 0. Only the
        // flash access time is left out there, for want of a constant.
        EXPECT_EQ(s(c.p.GenerateStartupCode(c.p)), k.code);
        // The look-up gives "0" for this peripheral in each case, even when PCLKDIV is set to 2.
        EXPECT_EQ(c.p.GetPeripheralClock("UART0", c.p), "0");
    }
}

// The four memory area fields can be edited in just one of the three link modes, and that state is
// refreshed by ComputeInfo. Code that changes the mode has to call it before it relies on the
// Enabled flags.
TEST(DeviceFamilies, MemoryAreasLockFollowsTheLinkMode)
{
    Configured c("LPC1768", "12000000", test::formerDefaults("LPC1768", {}));
    TField *mode = c.field("LINKER_SCRIPT");
    // The mode is stored as a position in this list, so the "1" that unlocks the fields is the
    // entry "Automatic".
    EXPECT_EQ(mode->DisplayItems, QStringList({"Disabled", "Automatic", "Manual management"}));
    const char *memory[] = {"IROM0_START", "IROM0_SIZE", "IRAM0_START", "IRAM0_SIZE"};
    // With the starting values the areas are locked before the test changes the mode.
    for (const char *name : memory)
        EXPECT_FALSE(c.field(name)->Enabled) << name;
    struct Case {
        const char *mode;
        bool enabled;
    } cases[] = {{"1", true}, {"2", false}, {"0", false}, {"1", true}};
    for (const Case &k : cases) {
        // One configuration goes through the whole series, so each step starts from the state that
        // the previous one left behind.
        mode->EditValue = k.mode;
        c.p.ComputeInfo(c.p);
        for (const char *name : memory)
            EXPECT_EQ(c.field(name)->Enabled, k.enabled) << name << " mode " << k.mode;
    }
}

/*
 * Checks the startup configuration of the SAM3S, SAM3X and SAM3A devices: the fields on each page,
 * the clocks computed from them and the startup statements generated from them. The tests build a
 * FamilyConfiguration from a device, a crystal text and optional field values, then work on its
 * properties object. ComputeInfo fills the edit values of CCLK_INFO and PLLA_INFO, so it runs
 * before these are read. Wrong input is met in two ways: ComputeInfo does not throw and may show a
 * guard value, while GenerateStartupCode throws.
 */
#include "core/base/Exceptions.h"
#include "core/xml/XMLParser.h"
#include "tests/toolchain/startup/FamilyTestSupport.h"
#include "toolchain/startup/DeviceFamilies.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;
using velmora::test::FamilyConfiguration;
using velmora::test::FieldRow;
using velmora::test::fieldNames;
using velmora::test::s;

namespace {

// Expected rows of the main clock page for one family. The defaults reach the family's highest
// master clock: 128 MHz / 2 = 64 MHz for SAM3S and 168 MHz / 2 = 84 MHz for SAM3X, because CLKDIV
// entry 1 halves the clock. PLLMUL holds one less than the factor, so 31 multiplies by 32 and 13
// by 14.
std::vector<FieldRow> mainClockRows(qint32 masterMax, qint32 pllaMin, qint32 pllaMax)
{
    // 12 MHz / 3 x 32 = 128 MHz (SAM3S), 12 MHz x 14 = 168 MHz (SAM3X).
    const bool sam3x = masterMax == 84000000;
    // The default of a list field is a zero-based index into the texts and constants separated by
    // bars, so both must keep the same order: CLKSRC 2 is PLLA Output Clock and _CLK_PLLA_OUTPUT.
    return {
        {"PLLMUL", 2, "Phase Locked Loop", "PLL Multiplier", sam3x ? "13" : "31", 0, 2047, "", "",
         "PLL/Multiplier/Value"},
        {"PLLDIV", 2, "Phase Locked Loop", "PLL Divider", sam3x ? "1" : "3", 0, 255, "", "", "PLL/Divider/Value"},
        {"PLLCOUNT", 2, "Phase Locked Loop", "PLL Lock Counter", "28", 0, 63, "", "", "PLL/LockCount/Value"},
        {"WDTDIS", 3, "Main Clock Settings", "Disable WatchDog", "1", 0, 0, "False|True", "", "WDT/Disabled/"},
        {"OSCSRC", 3, "Main Clock Settings", "Oscillator Source", "1", 0, 0,
         "Internal RC OScillator|External Oscillator", "_OSC_INTERNAL_RC|_OSC_EXTERNAL", "SETTINGS/OSCSRC/Value"},
        {"IRCOSC", 3, "Main Clock Settings", "Internal RC Oscillator Value", "2", 0, 0,
         "Fast 4 MHz RC Oscillator|Fast 8 MHz RC Oscillator|Fast 12 MHz RC Oscillator",
         "_OSC_INTERNAL_RC_4MHZ|_OSC_INTERNAL_RC_8MHZ|_OSC_INTERNAL_RC_12MHZ", "SETTINGS/IRCOSC/Value"},
        {"CLKSRC", 3, "Main Clock Settings", "Master Clock Source", "2", 0, 0,
         "Slow Clock|Main Clock (Oscillator)|PLLA Output Clock|USB PLL Output Clock",
         "_CLK_SLOW_CLOCK|_CLK_MAIN_CLOCK|_CLK_PLLA_OUTPUT|_CLK_UPLL_OUTPUT", "SETTINGS/CLK_SOURCE/Value"},
        {"CLKDIV", 3, "Main Clock Settings", "Master Clock Divider", "1", 0, 0,
         "No Divider|Clock / 2|Clock / 3|Clock / 4|Clock / 8|Clock / 16|Clock / 32|Clock / 64",
         "_CLK_DIV1|_CLK_DIV2|_CLK_DIV3|_CLK_DIV4|_CLK_DIV8|_CLK_DIV16|_CLK_DIV32|_CLK_DIV64",
         "SETTINGS/CLK_DIVIDER/Value"},
        {"CCLK_INFO", 6, "Informations", "Master Clock", "0", 0, masterMax, "", "", "", "Mater Clock MCK"},
        {"PLLA_INFO", 6, "Informations", "PLLA Output Clock", "0", pllaMin, pllaMax, "", "", ""},
    };
}

// Expected rows of the flash page, two for each controller; the default wait states depend on the
// number of controllers.
std::vector<FieldRow> flashRows(int controllers)
{
    // Four wait states serve the SAM3X's 84 MHz default.
    const char *fws = controllers == 2 ? "4" : "3";
    const FieldRow rows[] = {
        {"EFC0_FAM", 3, "Flash Controller 0  (EFC0)", "Flash Access Mode (FAM)", "0", 0, 0,
         "128-bit access in Read Mode|64-bit access in Read Mode",
         "_FLASH_READ_ACCESS_128BIT|_FLASH_READ_ACCESS_64BIT", "EFC0/FAM/Value"},
        {"EFC0_FWS", 2, "Flash Controller 0  (EFC0)", "Flash Wait State (FWS)", fws, 0, 15, "", "",
         "EFC0/FWS/Value"},
        {"EFC1_FAM", 3, "Flash Controller 1  (EFC1)", "Flash Access Mode (FAM)", "0", 0, 0,
         "128-bit access in Read Mode|64-bit access in Read Mode",
         "_FLASH_READ_ACCESS_128BIT|_FLASH_READ_ACCESS_64BIT", "EFC1/FAM/Value"},
        {"EFC1_FWS", 2, "Flash Controller 1  (EFC1)", "Flash Wait State (FWS)", fws, 0, 15, "", "",
         "EFC1/FWS/Value"},
    };
    // The rows are in controller order, so a count of 1 keeps the EFC0 pair and 2 keeps all four.
    // The array holds no more, so the count must not exceed 2.
    return std::vector<FieldRow>(rows, rows + 2 * controllers);
}

} // namespace

TEST(SAM3Families, PagesFieldsAndQuickPage)
{
    // Within a family the rows differ only in the startup resource; limits and number of flash
    // controllers are the same.
    struct Case {
        const char *device;
        const char *resource;
        qint32 masterMax, pllaMin, pllaMax;
        int flashControllers;
    } cases[] = {
        {"ATSAM3S4B", "STARTUP_ATSAM3SXB", 64000000, 60000000, 130000000, 1},
        {"ATSAM3S1A", "STARTUP_ATSAM3SXA", 64000000, 60000000, 130000000, 1},
        {"ATSAM3X8E", "STARTUP_ATSAM3XXE", 84000000, 84000000, 192000000, 2},
        {"ATSAM3X8H", "STARTUP_ATSAM3XXH", 84000000, 84000000, 192000000, 2},
        {"ATSAM3A8C", "STARTUP_ATSAM3AXC", 84000000, 84000000, 192000000, 2}, // the SAM3X family
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.device);
        FamilyConfiguration c(k.device, "12000000");
        TDeviceStartupProperties &p = c.p;
        EXPECT_EQ(p.StartupResource, k.resource);
        velmora::test::expectFields(p.MainClockPage, mainClockRows(k.masterMax, k.pllaMin, k.pllaMax));
        velmora::test::expectFields(p.FlashPage, flashRows(k.flashControllers));
        EXPECT_EQ(p.MainClockPage.Caption, "Main Clock Configuration");
        EXPECT_EQ(p.FlashPage.Caption, "Flash Controller Configuration");
        EXPECT_TRUE(p.MainClockPage.Enabled && p.FlashPage.Enabled && p.MemoryPage.Enabled);
        EXPECT_FALSE(p.PeripheralClockPage.Enabled);
        EXPECT_TRUE(p.PeripheralClockPage.Fields.isEmpty());
        EXPECT_FALSE(p.USBClockPage.Enabled);
        EXPECT_EQ(p.MemoryPage.Fields.size(), 6);
        EXPECT_EQ(fieldNames(p.QuickPage), QStringList({"PLLMUL", "PLLDIV", "CLKDIV", "CCLK_INFO", "PLLA_INFO"}));
        // Compares pointers: the quick page shows the very field objects of the main clock page,
        // so a value set through one is seen through the other. A copy with equal content would
        // fail here.
        for (const TField *f : p.QuickPage.Fields)
            EXPECT_EQ(f, TDeviceStartupProperties::FindField(p.MainClockPage, f->Name));
    }
}

TEST(SAM3Families, ComputedClocksAndGeneratedStatements)
{
    // PLLA is the selected oscillator / PLLDIV x (PLLMUL + 1), and the master clock is the
    // selected source / the CLKDIV divisor. Division comes first: 16 MHz / 3 x 25 gives 133333325,
    // where multiplying first would give 133333333. Rows with empty values rest on formerDefaults,
    // which must supply PLLMUL 25, PLLDIV 5 and three wait states instead of the page defaults.
    // The PLL statement and its lock loop are expected just in the rows where PLLA feeds the
    // master clock, yet PLLA_INFO is computed in the others too.
    struct Case {
        const char *device;
        const char *crystal;
        velmora::test::FieldValues values;
        const char *master;
        const char *plla;
        bool pllaInRange;
        const char *code;
    } cases[] = {
        // B = X / 5, PLLA = 26 B, MCK = PLLA / 2: inside the SAM3S range,
        // below the SAM3X one.
        {"ATSAM3S4B", "12000000", {}, "31200000", "62400000", true,
         "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_DisableWatchdog;\r\n"
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemPLL(25, 5);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(_CLK_DIV2);\r\n"
         "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
         "  SYSCFG_DeviceStartup;"},
        {"ATSAM3X8E", "12000000", {}, "31200000", "62400000", false,
         "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_InitializeFlashController1(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_DisableWatchdog;\r\n"
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemPLL(25, 5);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(_CLK_DIV2);\r\n"
         "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // The internal RC oscillator is named by its constant and feeds the
        // clocks: PLLA 8 MHz x 10, the master clock the main clock (8 MHz)
        // / 3. No watchdog statement.
        {"ATSAM3S4C", "12000000",
         {{"OSCSRC", "0"}, {"IRCOSC", "1"}, {"WDTDIS", "0"}, {"CLKDIV", "2"}, {"PLLMUL", "9"}, {"PLLDIV", "1"},
          {"EFC0_FAM", "1"}, {"EFC0_FWS", "2"}, {"CLKSRC", "1"}, {"PLLCOUNT", "5"}},
         "2666666", "80000000", true,
         "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_64BIT, 2);\r\n"
         "  SYSCFG_ConfigureMainOscillator(_OSC_INTERNAL_RC_8MHZ, _OSC_INTERNAL_RC);\r\n"
         "  SYSCFG_SetSystemClockDivider(_CLK_DIV3);\r\n"
         "  SYSCFG_SetSystemClockSource(_CLK_MAIN_CLOCK);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Entry 0 writes no divider statement; the USB PLL (40 x 12 MHz).
        {"ATSAM3A8C", "12000000",
         {{"PLLMUL", "13"}, {"PLLDIV", "1"}, {"CLKDIV", "0"}, {"CLKSRC", "3"}, {"EFC1_FAM", "1"},
          {"EFC1_FWS", "4"}, {"IRCOSC", "0"}},
         "480000000", "168000000", true,
         "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_InitializeFlashController1(_FLASH_READ_ACCESS_64BIT, 4);\r\n"
         "  SYSCFG_DisableWatchdog;\r\n"
         "  SYSCFG_ConfigureMainOscillator(12000000, _OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemClockSource(_CLK_UPLL_OUTPUT);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Entry 7 divides by 64; the 4 MHz RC feeds PLLA (4 MHz x 14, below
        // the SAM3X range); the slow clock: 32 768 Hz / 64.
        {"ATSAM3X4C", "12000000",
         {{"PLLMUL", "13"}, {"PLLDIV", "1"}, {"CLKDIV", "7"}, {"CLKSRC", "0"}, {"OSCSRC", "0"}, {"IRCOSC", "0"}},
         "512", "56000000", false,
         "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_InitializeFlashController1(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_DisableWatchdog;\r\n"
         "  SYSCFG_ConfigureMainOscillator(_OSC_INTERNAL_RC_4MHZ, _OSC_INTERNAL_RC);\r\n"
         "  SYSCFG_SetSystemClockDivider(_CLK_DIV64);\r\n"
         "  SYSCFG_SetSystemClockSource(_CLK_SLOW_CLOCK);\r\n"
         "  SYSCFG_DeviceStartup;"},
        // Quotients truncate: B = 16 MHz / 3 = 5 333 333; an entry outside
        // the list divides by 1.
        {"ATSAM3S2A", "16000000", {{"PLLMUL", "24"}, {"PLLDIV", "3"}, {"CLKDIV", "3"}}, "33333331", "133333325",
         false,
         "  SYSCFG_InitializeFlashController0(_FLASH_READ_ACCESS_128BIT, 3);\r\n"
         "  SYSCFG_DisableWatchdog;\r\n"
         "  SYSCFG_ConfigureMainOscillator(16000000, _OSC_EXTERNAL);\r\n"
         "  SYSCFG_SetSystemPLL(24, 3);\r\n"
         "  while not SYSCFG_IsSystemPLLLocked do;\r\n"
         "  SYSCFG_SetSystemClockDivider(_CLK_DIV4);\r\n"
         "  SYSCFG_SetSystemClockSource(_CLK_PLLA_OUTPUT);\r\n"
         "  SYSCFG_DeviceStartup;"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.master);
        FamilyConfiguration c(k.device, k.crystal, test::formerDefaults(k.device, k.values));
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.editValue("CCLK_INFO")), k.master);
        EXPECT_EQ(s(c.editValue("PLLA_INFO")), k.plla);
        const TField *plla = c.field("PLLA_INFO");
        const qint32 value = c.editValue("PLLA_INFO").toInt();
        // 62400000 lies within the SAM3S range of 60 to 130 MHz but below the SAM3X minimum of 84
        // MHz, so the same clock is in range for one family and not for the other.
        EXPECT_EQ(value >= plla->InfoMin && value <= plla->InfoMax, k.pllaInRange);
        // The computed clock goes to the edit value alone; the stored value keeps its default.
        EXPECT_EQ(c.field("CCLK_INFO")->Value, "0");
        // Compares the whole text, so order counts too: flash wait states come first, before the
        // clock can rise, and the source is switched after the PLL has locked and the divider is
        // set.
        EXPECT_EQ(s(c.p.GenerateStartupCode(c.p)), k.code);
        // Every peripheral runs on the master clock.
        EXPECT_EQ(s(c.p.GetPeripheralClock("USART0", c.p)), k.master);
    }
}

TEST(SAM3Families, DamagedValuesGiveTheGuardValueOrStopTheGenerator)
{
    // -999999 marks a master clock that could not be computed. PLLA_INFO is then left alone, even
    // when only CLKDIV is wrong and PLLA itself could be worked out. With PLLDIV -1 the crystal
    // -2147483648 becomes 2147483648, one more than a signed 32-bit number holds; x 26 gives
    // 55834574848, and / 2 gives the master clock. With PLLDIV 0 the master clock is 12 MHz / 2.
    struct Case {
        const char *crystal;
        velmora::test::FieldValues values;
        const char *master;
        const char *plla; // "777": kept from before
    } cases[] = {
        {"12 MHz", {}, "-999999", "777"},
        // DIVA 0 stops PLLA: the master clock stays on the main clock.
        {"12000000", {{"PLLDIV", "0"}}, "6000000", "0"},
        {"12000000", {{"CLKDIV", "x"}}, "-999999", "777"},
        {"12000000", {{"PLLMUL", ""}}, "-999999", "777"},
        // In 64 bits the one quotient that did not fit in 32 does.
        {"-2147483648", {{"PLLDIV", "-1"}}, "27917287424", "55834574848"},
        {"12000000", {{"CLKDIV", "9"}}, "62400000", "62400000"},  // outside the list: / 1
        {"12000000", {{"CLKDIV", "-1"}}, "62400000", "62400000"},
        // Clocks are computed in 64 bits: 2147483647 x 2048.
        {"2147483647", {{"PLLDIV", "1"}, {"PLLMUL", "2047"}}, "2199023254528", "4398046509056"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.crystal) + " " + k.master);
        FamilyConfiguration c("ATSAM3X8E", k.crystal, test::formerDefaults("ATSAM3X8E", k.values));
        // A marker that no calculation here yields, so that an untouched field can be told from a
        // computed one.
        c.field("PLLA_INFO")->EditValue = "777";
        // Gives ComputeInfo a memory field to enable. The check below covers the failing rows too,
        // so the lock must not depend on the clocks being computed.
        c.field("LINKER_SCRIPT")->EditValue = "1";
        EXPECT_NO_THROW(c.p.ComputeInfo(c.p));
        EXPECT_EQ(s(c.editValue("CCLK_INFO")), k.master);
        EXPECT_EQ(s(c.editValue("PLLA_INFO")), k.plla);
        EXPECT_TRUE(c.field("IROM0_START")->Enabled); // the memory lock is still updated
    }

    // listError tells the two failures apart: text that is no number gives EConvertError, a number
    // past the end of a list gives EListError. CLKDIV has entries 0 to 7, so 8 is refused here,
    // although ComputeInfo divides by 1 for an entry outside the list. IRCOSC 3 is paired with
    // OSCSRC 0, which selects the internal oscillator whose constant IRCOSC names.
    struct Generate {
        const char *crystal;
        velmora::test::FieldValues values;
        bool listError;
    } generate[] = {
        {"12 MHz", {}, false},
        {"12000000", {{"PLLMUL", "x"}}, false},
        {"12000000", {{"PLLDIV", ""}}, false},
        {"12000000", {{"EFC1_FWS", "three"}}, false},
        {"12000000", {{"EFC0_FAM", "2"}}, true},
        {"12000000", {{"CLKSRC", "4"}}, true},
        {"12000000", {{"CLKDIV", "8"}}, true},
        {"12000000", {{"OSCSRC", "0"}, {"IRCOSC", "3"}}, true},
        {"12000000", {{"OSCSRC", "?"}}, false},
    };
    for (const Generate &k : generate) {
        SCOPED_TRACE(k.crystal);
        FamilyConfiguration c("ATSAM3X8E", k.crystal, test::formerDefaults("ATSAM3X8E", k.values));
        if (k.listError)
            EXPECT_THROW(c.p.GenerateStartupCode(c.p), core::EListError);
        else
            EXPECT_THROW(c.p.GenerateStartupCode(c.p), core::EConvertError);
    }
    // The internal RC oscillator does not need the crystal.
    FamilyConfiguration rc("ATSAM3S4B", "12 MHz", test::formerDefaults("ATSAM3S4B", {{"OSCSRC", "0"}}));
    // The same crystal text stops the generator above, where the external oscillator is selected.
    // IRCOSC keeps 2, the third entry, hence the 12 MHz constant.
    EXPECT_NE(s(rc.p.GenerateStartupCode(rc.p))
                  .find("SYSCFG_ConfigureMainOscillator(_OSC_INTERNAL_RC_12MHZ, _OSC_INTERNAL_RC);"),
              std::string::npos);
}

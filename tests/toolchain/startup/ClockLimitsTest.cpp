// The start-up configuration against its family's limits: every family's
// shipped defaults (12 MHz crystal) pass; a setting past a limit is found on
// the field whose row shows it, with the limit and its source; the check of
// the committed values leaves the values being edited alone.

#include "tests/toolchain/startup/FamilyTestSupport.h"
#include "toolchain/startup/ClockLimits.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::toolchain;

namespace {

QString listed(const QList<TConfigurationProblem> &problems)
{
    QStringList out;
    for (const TConfigurationProblem &p : problems)
        out << p.Field + QStringLiteral(": ") + p.Text;
    return out.join('\n');
}

const char *const kDevices[] = {"LPC1311", "LPC1343", "LPC1347", "LPC1517", "LPC1549",
                                "LPC1751", "LPC1768", "LPC1769", "LPC1778", "LPC1788",
                                "ATSAM3S1A", "ATSAM3S4C", "ATSAM3X8E", "ATSAM3A8C"};

TEST(ClockLimits, EveryFamilysDefaultsPassTheChecks)
{
    for (const char *device : kDevices) {
        SCOPED_TRACE(device);
        FamilyConfiguration c(device, "12000000");
        const QList<TConfigurationProblem> problems = CheckCommittedConfiguration(c.p);
        EXPECT_TRUE(problems.isEmpty()) << s(listed(problems));
    }
}

struct ProblemCase
{
    const char *device;
    FieldValues values;
    const char *field; // the row that shows it
    const char *text;  // part of the reason
};

const ProblemCase kProblems[] = {
    // 12 MHz x 6 x 2 / 1 = 144 MHz, below the PLL0's range.
    {"LPC1768", {{"PLLMUL", "6"}, {"PLLDIV", "1"}, {"CLKDIV", "1"}}, "FCCO_INFO",
     "Current Controlled Clock 144 000 000 Hz: outside 275 000 000 to 550 000 000 Hz (UM10360, PLL0 FCCO)"},
    {"LPC1768", {{"PLLMUL", "5"}}, "PLLMUL", "PLL Multiplier 5: outside 6 to 512"},
    {"LPC1768", {{"PLLMUL", "25"}, {"PLLDIV", "2"}, {"CLKDIV", "1"}}, "CCLK_INFO",
     "Core Clock 150 000 000 Hz: above 100 000 000 Hz (UM10360, CPU clock)"},
    // 75 MHz with one flash clock: the part needs four.
    {"LPC1768", {{"PLLMUL", "25"}, {"PLLDIV", "2"}, {"CLKDIV", "3"}, {"FLASHTIM", "0"}}, "FLASHTIM",
     "Flash Acceleration Timing Access Clock x 1 at 75 000 000 Hz: needs 4 clocks or more (UM10360, FLASHCFG)"},
    {"LPC1769", {{"PLLMUL", "15"}, {"PLLDIV", "1"}, {"CLKDIV", "2"}, {"FLASHTIM", "3"}}, "FLASHTIM",
     "needs 5 clocks or more"},
    {"LPC1768", {{"FLASHTIM", "6"}}, "FLASHTIM", "Clock x 7: reserved"},
    {"LPC1768", {{"_PCLK_CAN1", "2"}}, "_PCLK_CAN2", "need the same divider"},
    {"LPC1768", {{"OSCRANGE", "1"}}, "OSCRANGE", "15 to 25 MHz: the crystal of 12 000 000 Hz is outside it"},
    {"LPC1768", {{"OSCEN", "0"}}, "OSCEN", "the PLL clock source is the main oscillator"},
    {"LPC1343", {{"CLKDIV", "0"}}, "CLKDIV", "System Clock Divider Disabled: stops the system clock"},
    {"LPC1343", {{"PLLMUL", "2"}, {"PLLDIV", "1"}}, "FCCO_INFO", "48 000 000 Hz: outside 156 000 000"},
    {"LPC1343", {{"PLLMUL", "6"}, {"PLLDIV", "2"}, {"CLKDIV", "1"}, {"FLASHCFG", "2"}}, "FLASHCFG",
     "Clock x 2 at 72 000 000 Hz: needs 3 clocks or more (UM10375, FLASHCFG)"},
    {"LPC1343", {{"PLLMUL", "9"}, {"PLLDIV", "1"}}, "CLKOUT_INFO", "108 000 000 Hz: above 100 000 000 Hz"},
    {"LPC1343", {{"_PCLK_UART0", "1"}, {"PLLMUL", "8"}, {"PLLDIV", "2"}, {"CLKDIV", "2"}}, "_PCLK_UART0",
     "UART0 Clock Divider 96 000 000 Hz: above 72 000 000 Hz"},
    {"LPC1549", {{"CLKDIV", "0"}}, "CLKDIV", "System Clock Divider 0: outside 1 to 255"},
    {"LPC1549", {{"PLLMUL", "6"}, {"PLLDIV", "2"}, {"CLKDIV", "1"}, {"FLASHCFG", "2"}}, "FLASHCFG",
     "needs 3 clocks or more (UM10736, FLASHCFG)"},
    {"LPC1788", {{"PCLKDIV", "0"}}, "PCLKDIV", "Peripheral Clock Divider Disabled: stops the peripheral clock"},
    {"LPC1788", {{"CLKDIV", "0"}}, "CLKDIV", "System Clock Divider 0: outside 1 to 31"},
    {"LPC1788", {{"PWRBOOST", "1"}}, "PWRBOOST", "the boost must be on"},
    {"LPC1788", {{"PLL0MUL", "2"}, {"PLL0DIV", "1"}}, "FCCO_INFO", "(UM10470, PLL0 FCCO)"},
    {"LPC1788", {{"FLASHCFG", "4"}}, "FLASHCFG", "Clock x 4 at 120 000 000 Hz: needs 5 clocks"},
    // The former SAM3 defaults: a 2.4 MHz PLL input.
    {"ATSAM3S4C", {{"PLLMUL", "25"}, {"PLLDIV", "5"}}, "PLLDIV",
     "PLL Divider 2 400 000 Hz: outside 3 500 000 to 20 000 000 Hz (SAM3S data sheet, PLLA input)"},
    {"ATSAM3S4C", {{"EFC0_FWS", "1"}}, "EFC0_FWS", "needs 3 clocks or more"},
    {"ATSAM3X8E", {{"PLLMUL", "25"}, {"PLLDIV", "5"}}, "PLLA_INFO", "(SAM3X data sheet, PLLA output)"},
    {"ATSAM3X8E", {{"EFC1_FWS", "3"}}, "EFC1_FWS", "Flash Wait State (FWS) 3 at 84 000 000 Hz: needs 5 clocks"},
    {"ATSAM3X8E", {{"CLKDIV", "0"}}, "CCLK_INFO", "Master Clock 168 000 000 Hz: above 84 000 000 Hz"},
    // A memory value of more than 32 bits while the IDE writes the script.
    {"LPC1768", {{"LINKER_SCRIPT", "1"}, {"IROM0_START", "$123456789"}}, "IROM0_START",
     "ROM Start $123456789: more than 32 bits"},
};

TEST(ClockLimits, ASettingPastALimitIsNamedOnItsRowWithTheLimit)
{
    for (const ProblemCase &pc : kProblems) {
        SCOPED_TRACE(std::string(pc.device) + " " + pc.field);
        FamilyConfiguration c(pc.device, "12000000", pc.values);
        const QList<TConfigurationProblem> problems = CheckCommittedConfiguration(c.p);
        bool found = false;
        for (const TConfigurationProblem &p : problems)
            found = found || (p.Field == QLatin1String(pc.field) && p.Text.contains(QLatin1String(pc.text)));
        EXPECT_TRUE(found) << s(listed(problems));
    }
}

// The clocks come from the source the registers select: a setting that
// runs the chip within its limits from another source passes.
TEST(ClockLimits, TheClocksFollowTheSourceTheySelect)
{
    const struct
    {
        const char *device;
        const char *crystal;
        FieldValues values;
        const char *field;
        const char *clock;
    } cases[] = {
        // The master clock the 12 MHz main clock, undivided.
        {"ATSAM3X8E", "12000000", {{"CLKSRC", "1"}, {"CLKDIV", "0"}}, "CCLK_INFO", "12000000"},
        // PLLA from the 12 MHz RC oscillator, not the 16 MHz crystal.
        {"ATSAM3S4C", "16000000", {{"OSCSRC", "0"}, {"PLLDIV", "3"}}, "PLLA_INFO", "128000000"},
        {"ATSAM3S4C", "12000000", {{"CLKSRC", "0"}}, "CCLK_INFO", "16384"},
        // The main clock the IRC, the PLL's input or the watchdog oscillator.
        {"LPC1343", "16000000", {{"PLLMUL", "4"}, {"MAINCLKSRC", "0"}}, "CCLK_INFO", "12000000"},
        {"LPC1343", "16000000", {{"PLLMUL", "4"}, {"MAINCLKSRC", "1"}}, "CLKOUT_INFO", "16000000"},
        {"LPC1343", "12000000", {{"MAINCLKSRC", "2"}}, "CCLK_INFO", "800000"},
        {"LPC1549", "16000000", {{"PLLSRC", "0"}}, "FCCO_INFO", "288000000"},
        {"LPC1549", "12000000", {{"MAINCLKSRC", "5"}}, "PCLK_INFO", "32768"},
        {"LPC1768", "12000000", {{"CLKSRC", "0"}, {"PLLMUL", "36"}}, "CCLK_INFO", "72000000"},
        {"LPC1768", "12000000", {{"CLKSRC", "2"}, {"PLLMUL", "4272"}}, "FCCO_INFO", "279969792"},
        // The CPU from PLL0's input; PLL0 from the IRC.
        {"LPC1788", "12000000", {{"MAINCLKSRC", "0"}}, "CCLK_INFO", "12000000"},
        {"LPC1788", "16000000", {{"PLL0SRC", "0"}}, "CCLK_INFO", "120000000"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.field + " " + k.clock);
        FamilyConfiguration c(k.device, k.crystal, k.values);
        const QList<TConfigurationProblem> problems = CheckCommittedConfiguration(c.p);
        EXPECT_TRUE(problems.isEmpty()) << s(listed(problems));
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.editValue(k.field)), k.clock);
    }
}

// A PLL that feeds no clock in use is not held against its limits (its
// oscillator row is shown grey), and the data sheet's "off" values pass:
// the legal set-ups build.
TEST(ClockLimits, ABlockThatFeedsNothingIsNotHeldAgainstItsLimits)
{
    const struct
    {
        const char *device;
        FieldValues values;
        const char *info;   // the unused block's information row
        const char *master; // the clock the chip runs
        const char *clock;
    } cases[] = {
        // The 4 MHz RC as the main clock, divided by 2; PLLA (4 MHz in,
        // 56 MHz out) feeds nothing.
        {"ATSAM3X8E", {{"OSCSRC", "0"}, {"IRCOSC", "0"}, {"CLKSRC", "1"}}, "PLLA_INFO", "CCLK_INFO", "2000000"},
        {"ATSAM3S4C", {{"OSCSRC", "0"}, {"IRCOSC", "0"}, {"CLKSRC", "1"}}, "PLLA_INFO", "CCLK_INFO", "2000000"},
        {"ATSAM3X8E", {{"CLKSRC", "0"}, {"PLLMUL", "2047"}}, "PLLA_INFO", "CCLK_INFO", "16384"},
        // MULA 0: PLLA off; the master clock stays on the 12 MHz main clock.
        {"ATSAM3X8E", {{"PLLMUL", "0"}}, "PLLA_INFO", "CCLK_INFO", "6000000"},
        {"ATSAM3S4C", {{"PLLMUL", "0"}}, "PLLA_INFO", "CCLK_INFO", "6000000"},
        // DIVA 0 stops it as well.
        {"ATSAM3X8E", {{"PLLDIV", "0"}}, "PLLA_INFO", "CCLK_INFO", "6000000"},
        {"ATSAM3S4C", {{"PLLDIV", "0"}, {"PLLMUL", "2047"}}, "PLLA_INFO", "CCLK_INFO", "6000000"},
        // The system PLL not selected: 12 MHz x 32 x 2 x 8 = 6.1 GHz FCCO.
        {"LPC1343", {{"MAINCLKSRC", "0"}, {"PLLMUL", "32"}, {"PLLDIV", "8"}}, "FCCO_INFO", "CCLK_INFO", "12000000"},
        {"LPC1343", {{"MAINCLKSRC", "1"}, {"PLLMUL", "32"}}, "FCCO_INFO", "CCLK_INFO", "12000000"},
        {"LPC1549", {{"MAINCLKSRC", "2"}, {"PLLMUL", "64"}, {"PLLDIV", "8"}}, "FCCO_INFO", "CCLK_INFO", "503000"},
        {"LPC1549", {{"MAINCLKSRC", "3"}, {"PLLSRC", "0"}, {"PLLMUL", "64"}}, "FCCO_INFO", "CCLK_INFO", "12000000"},
        // PLL0 unused: the CPU from its input.
        {"LPC1788", {{"MAINCLKSRC", "0"}, {"PLL0MUL", "32"}, {"PLL0DIV", "8"}}, "FCCO_INFO", "CCLK_INFO", "12000000"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.master + " " + k.clock);
        FamilyConfiguration c(k.device, "12000000", k.values);
        const QList<TConfigurationProblem> problems = CheckCommittedConfiguration(c.p);
        EXPECT_TRUE(problems.isEmpty()) << s(listed(problems));
        EXPECT_TRUE(CheckStartupConfiguration(c.p).isEmpty());
        EXPECT_EQ(s(c.editValue(k.master)), k.clock);
        EXPECT_FALSE(c.field(k.info)->Enabled);
    }
    // The same PLL in use again is held against its limits.
    FamilyConfiguration sam("ATSAM3X8E", "12000000", {{"OSCSRC", "0"}, {"IRCOSC", "0"}});
    EXPECT_EQ(s(listed(CheckCommittedConfiguration(sam.p))),
              "PLLDIV: PLL Divider 4 000 000 Hz: outside 8 000 000 to 32 000 000 Hz (SAM3X data sheet, PLLA input)\n"
              "PLLA_INFO: PLLA Output Clock 56 000 000 Hz: outside 84 000 000 to 192 000 000 Hz (SAM3X data sheet, "
              "PLLA output)");
    sam.p.ComputeInfo(sam.p);
    EXPECT_TRUE(sam.field("PLLA_INFO")->Enabled);
}

// Every clock source the configuration window offers, chosen from the shipped
// defaults, gives values that pass: the PLL and divider values that follow
// the source (those the user left as they were) take the ones that run the
// chip from it.
TEST(ClockLimits, EveryClockSourceChosenFromTheDefaultsPassesTheChecks)
{
    // The list fields that choose a clock source (the SAM3 fast RC's
    // frequency once the RC is the main clock's source).
    const char *const sources[] = {"PLLSRC", "MAINCLKSRC", "CLKSRC", "PLL0SRC", "OSCSRC", "IRCOSC"};
    for (const char *device : kDevices) {
        for (const char *source : sources) {
            FamilyConfiguration offered(device, "12000000");
            const TField *list = offered.field(source);
            for (int entry = 0; list && entry < list->DisplayItems.size(); ++entry) {
                SCOPED_TRACE(std::string(device) + " " + source + " " + std::to_string(entry));
                FamilyConfiguration c(device, "12000000");
                if (qstrcmp(source, "IRCOSC") == 0)
                    c.choose("OSCSRC", "0");
                c.choose(source, QByteArray::number(entry).constData());
                const QList<TConfigurationProblem> problems = CheckCommittedConfiguration(c.p);
                EXPECT_TRUE(problems.isEmpty()) << s(listed(problems));
            }
        }
    }

    // What the sources that the defaults' PLL values do not serve give.
    const struct
    {
        const char *device;
        FieldValues chosen; // in this order
        FieldValues values;
        const char *clock; // CCLK_INFO
    } cases[] = {
        // PLL0 at 288 MHz from the 4 MHz IRC and the 32 kHz RTC oscillator.
        {"LPC1768", {{"CLKSRC", "0"}}, {{"PLLMUL", "36"}, {"PLLDIV", "1"}}, "72000000"},
        {"LPC1768", {{"CLKSRC", "2"}}, {{"PLLMUL", "4395"}, {"PLLDIV", "1"}}, "72007680"},
        {"LPC1769", {{"CLKSRC", "2"}, {"CLKSRC", "1"}}, {{"PLLMUL", "12"}, {"PLLDIV", "1"}}, "72000000"},
        // PLLA at the shipped 128 MHz (SAM3S) and 168 MHz (SAM3X).
        {"ATSAM3S4C", {{"OSCSRC", "0"}, {"IRCOSC", "0"}}, {{"PLLDIV", "1"}, {"PLLMUL", "31"}}, "64000000"},
        {"ATSAM3S4C", {{"OSCSRC", "0"}, {"IRCOSC", "1"}}, {{"PLLDIV", "2"}, {"PLLMUL", "31"}}, "64000000"},
        {"ATSAM3X8E", {{"OSCSRC", "0"}, {"IRCOSC", "1"}}, {{"PLLDIV", "1"}, {"PLLMUL", "20"}}, "84000000"},
        // 4 MHz is below PLLA's input range: the main clock itself.
        {"ATSAM3X8E", {{"OSCSRC", "0"}, {"IRCOSC", "0"}}, {{"CLKSRC", "1"}, {"CLKDIV", "1"}}, "2000000"},
        {"ATSAM3X8E", {{"OSCSRC", "0"}, {"IRCOSC", "0"}, {"IRCOSC", "2"}, {"CLKSRC", "2"}},
         {{"PLLDIV", "1"}, {"PLLMUL", "13"}}, "84000000"},
        // The USB PLL's 480 MHz divided by 8, and back on PLLA by 2.
        {"ATSAM3X8E", {{"CLKSRC", "3"}}, {{"CLKDIV", "4"}}, "60000000"},
        {"ATSAM3A8C", {{"CLKSRC", "3"}, {"CLKSRC", "2"}}, {{"CLKDIV", "1"}}, "84000000"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.clock);
        FamilyConfiguration c(k.device, "12000000");
        for (const auto &[name, entry] : k.chosen)
            c.choose(name, entry);
        for (const auto &[name, value] : k.values)
            EXPECT_EQ(s(c.editValue(name)), value) << name;
        EXPECT_TRUE(CheckCommittedConfiguration(c.p).isEmpty()) << s(listed(CheckCommittedConfiguration(c.p)));
        c.p.ComputeInfo(c.p);
        EXPECT_EQ(s(c.editValue("CCLK_INFO")), k.clock);
    }
    // A multiplier and a divider the user set are not changed.
    FamilyConfiguration own("LPC1768", "12000000", {{"PLLMUL", "25"}, {"PLLDIV", "2"}});
    own.choose("CLKSRC", "0");
    EXPECT_EQ(s(own.editValue("PLLMUL")), "25");
    EXPECT_EQ(s(own.editValue("PLLDIV")), "2");
    FamilyConfiguration sam("ATSAM3X8E", "12000000", {{"CLKDIV", "2"}});
    sam.choose("OSCSRC", "0");
    sam.choose("IRCOSC", "1");
    EXPECT_EQ(s(sam.editValue("PLLMUL")), "20");
    EXPECT_EQ(s(sam.editValue("CLKDIV")), "2");
    sam.p.ComputeInfo(sam.p);
    EXPECT_EQ(s(sam.editValue("CCLK_INFO")), "56000000");
}

// A spin offers exactly what the check takes: its lowest and highest values
// pass, one below and one above are refused on its row.
TEST(ClockLimits, EverySpinOffersWhatTheCheckTakes)
{
    const struct
    {
        const char *device;
        FieldValues values;
        const char *field;
        int min;
        int max;
    } cases[] = {
        {"LPC1343", {}, "PLLMUL", 1, 32},  // MSEL
        {"LPC1347", {}, "PLLMUL", 1, 32},
        {"LPC1549", {}, "PLLMUL", 1, 64},
        {"LPC1549", {}, "CLKDIV", 1, 255}, // SYSAHBCLKDIV 0 stops the clock
        {"LPC1768", {}, "PLLMUL", 6, 512},
        {"LPC1768", {{"CLKSRC", "2"}}, "PLLMUL", 6, 32768}, // from the RTC oscillator
        {"LPC1768", {}, "PLLDIV", 1, 32},
        {"LPC1768", {}, "CLKDIV", 1, 255},
        {"LPC1788", {}, "PLL0MUL", 1, 32},
        {"LPC1788", {}, "PLL1MUL", 1, 32},
        {"LPC1788", {}, "CLKDIV", 1, 31},  // CCLKSEL 0 stops the CPU clock
        {"ATSAM3S4C", {}, "PLLMUL", 0, 2047}, // MULA 0: PLLA off
        {"ATSAM3X8E", {}, "PLLMUL", 0, 2047},
        {"ATSAM3S4C", {}, "PLLDIV", 0, 255}, // DIVA 0: PLLA off
        {"ATSAM3X8E", {}, "PLLDIV", 0, 255},
        {"ATSAM3X8E", {}, "PLLCOUNT", 0, 63},
        {"ATSAM3X8E", {}, "EFC0_FWS", 0, 15},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.field);
        FamilyConfiguration c(k.device, "12000000", k.values);
        c.p.ComputeInfo(c.p); // the range can follow the clock source
        EXPECT_EQ(c.field(k.field)->MinValue, k.min);
        EXPECT_EQ(c.field(k.field)->MaxValue, k.max);
        const QString caption = c.field(k.field)->Caption;
        for (int v : {k.min - 1, k.min, k.max, k.max + 1}) {
            c.field(k.field)->Value = QString::number(v);
            const QString own = caption + QLatin1Char(' ') + QString::number(v) + QStringLiteral(": ");
            bool refused = false;
            for (const TConfigurationProblem &p : CheckCommittedConfiguration(c.p))
                refused = refused || (p.Field == QLatin1String(k.field) && p.Text.startsWith(own));
            EXPECT_EQ(refused, v < k.min || v > k.max) << v;
        }
    }
}

// Clocks past the 32-bit range show their real value, in the window's row
// and in the reason under it.
TEST(ClockLimits, AClockPast32BitsShowsItsRealValue)
{
    FamilyConfiguration lpc("LPC1768", "999999999");
    EXPECT_EQ(s(lpc.editValue("CCLK_INFO")), "0"); // not computed yet
    const QString problems = listed(CheckCommittedConfiguration(lpc.p));
    lpc.p.ComputeInfo(lpc.p);
    EXPECT_EQ(s(lpc.editValue("CCLK_INFO")), "5999999994");
    EXPECT_TRUE(problems.contains("CCLK_INFO: Core Clock 5 999 999 994 Hz: above 100 000 000 Hz (UM10360, CPU clock)"))
        << s(problems);
    FamilyConfiguration sam("ATSAM3X8E", "12000000", {{"PLLMUL", "5000"}});
    sam.p.ComputeInfo(sam.p);
    EXPECT_EQ(s(sam.editValue("PLLA_INFO")), "60012000000");
    EXPECT_EQ(s(sam.editValue("CCLK_INFO")), "30006000000");
}

// A value the clocks are computed from that is none is named itself, and
// nothing is said of the clocks computed from it.
TEST(ClockLimits, ADamagedValueIsNamedInsteadOfTheClocks)
{
    const struct
    {
        const char *device;
        const char *crystal;
        FieldValues values;
        const char *problems; // every problem, "field: text" a line
    } cases[] = {
        {"ATSAM3S4C", "abc", {}, "XTAL: Crystal: not a frequency"},
        {"ATSAM3S4C", "12000000", {{"PLLDIV", "256"}}, "PLLDIV: PLL Divider 256: outside 0 to 255"},
        {"LPC1768", "-12000000", {}, "XTAL: Crystal: not a frequency"},
        {"LPC1768", "0", {}, "XTAL: Crystal: not a frequency"},
        {"LPC1343", "", {}, "XTAL: Crystal: not a frequency"},
        {"LPC1768", "12000000", {{"CLKDIV", "-1"}}, "CLKDIV: Core Clock Divider -1: outside 1 to 255"},
        {"LPC1788", "12000000", {{"PLL0MUL", "x"}}, "PLL0MUL: PLL0 Multiplier: not a number"},
        {"LPC1343", "12000000", {{"PLLDIV", "two"}}, "PLLDIV: PLL Divider: not an entry of its list"},
        {"ATSAM3X8E", "0", {{"PLLMUL", ""}},
         "XTAL: Crystal: not a frequency\nPLLMUL: PLL Multiplier: not a number"},
        // A crystal that is no frequency is named only when a clock in use
        // comes from it.
        {"LPC1343", "", {{"MAINCLKSRC", "0"}}, ""},
        {"LPC1343", "0", {{"PLLSRC", "0"}}, ""},
        {"LPC1343", "0", {{"MAINCLKSRC", "1"}}, "XTAL: Crystal: not a frequency"},
        {"LPC1549", "", {{"MAINCLKSRC", "5"}}, ""},
        {"LPC1549", "0", {{"PLLSRC", "0"}, {"MAINCLKSRC", "1"}}, "XTAL: Crystal: not a frequency"},
        {"LPC1768", "0", {{"CLKSRC", "0"}, {"PLLMUL", "36"}}, ""},
        {"LPC1768", "", {{"CLKSRC", "1"}}, "XTAL: Crystal: not a frequency"},
        {"LPC1788", "0", {{"PLL0SRC", "0"}}, ""},
        {"LPC1788", "0", {{"MAINCLKSRC", "0"}}, "XTAL: Crystal: not a frequency"},
        {"ATSAM3S4C", "", {{"OSCSRC", "0"}}, ""},
        {"ATSAM3S4C", "-1", {{"CLKSRC", "0"}}, ""}, // the slow clock
        {"ATSAM3X8E", "0", {{"OSCSRC", "0"}, {"CLKSRC", "3"}, {"CLKDIV", "4"}}, "XTAL: Crystal: not a frequency"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.crystal);
        FamilyConfiguration c(k.device, k.crystal, k.values);
        EXPECT_EQ(s(listed(CheckCommittedConfiguration(c.p))), k.problems);
        EXPECT_EQ(s(listed(CheckStartupConfiguration(c.p))), k.problems);
    }
}

TEST(ClockLimits, TheCrystalIsHeldAgainstTheOscillator)
{
    FamilyConfiguration lpc("LPC1768", "30000000");
    EXPECT_TRUE(listed(CheckCommittedConfiguration(lpc.p)).contains(
        "XTAL: Crystal 30 000 000 Hz: outside 1 000 000 to 25 000 000 Hz (UM10360, main oscillator)"));
    FamilyConfiguration sam("ATSAM3X8E", "2000000");
    EXPECT_TRUE(listed(CheckCommittedConfiguration(sam.p)).contains("XTAL: Crystal 2 000 000 Hz"));
}

TEST(ClockLimits, TheCommittedCheckLeavesTheEditValuesAlone)
{
    FamilyConfiguration c("LPC1768", "12000000");
    c.field("PLLMUL")->Value = QStringLiteral("2");
    c.field("PLLMUL")->EditValue = QStringLiteral("12");
    c.field("LINKER_SCRIPT")->Value = QStringLiteral("1");
    c.field("LINKER_SCRIPT")->EditValue = QStringLiteral("0");
    UpdateMemoryAreasLock(c.p);
    c.p.ComputeInfo(c.p);
    const QString fcco = c.editValue("FCCO_INFO");
    EXPECT_FALSE(CheckCommittedConfiguration(c.p).isEmpty());
    EXPECT_EQ(c.editValue("PLLMUL"), "12");
    EXPECT_EQ(c.editValue("FCCO_INFO"), fcco);
    EXPECT_FALSE(c.field("IROM0_START")->Enabled);
    // The edit values themselves pass.
    EXPECT_TRUE(CheckStartupConfiguration(c.p).isEmpty()) << s(listed(CheckStartupConfiguration(c.p)));
}

} // namespace

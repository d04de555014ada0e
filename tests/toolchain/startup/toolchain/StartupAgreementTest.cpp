// The chip runs at the speed the window shows: for one device of each family
// and several configurations (the defaults, the fastest the family allows,
// dividers at their limits, each clock source the registers can select),
// the project is built through the build job,
// run under gdb in cm3sim up to the main program, and the clock registers
// read there are held against the configuration: each register field as the
// configuration sets it, and the frequencies worked out from the registers
// with the parts' own formulas equal to the ones the configuration model
// computes. Every configuration also passes the checks the build makes.

#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "tests/toolchain/startup/FamilyTestSupport.h"
#include "tests/toolchain/CompilerTestSupport.h"
#include "tests/toolchain/GdbSession.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ClockLimits.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::toolchain;
using velmora::test::compiler::annotatedLine;
using velmora::test::compiler::gdbProgram;
using velmora::test::compiler::GdbSession;
using velmora::test::compiler::simulatorProgram;

namespace {

// Line 8 runs after the start-up unit's initialization.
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

using Values = std::vector<std::pair<const char *, const char *>>;

struct AgreementCase
{
    const char *device;
    const char *label;
    Values values; // changed from the defaults (12 MHz crystal; "XTAL" the crystal)
    Values chosen = {}; // then picked in the configuration window's lists, in order
};

const AgreementCase kCases[] = {
    {"LPC1343", "defaults", {}},
    {"LPC1343", "slowest_divider", {{"CLKDIV", "11"}, {"FLASHCFG", "1"}}},
    {"LPC1343", "post_divider_4", {{"PLLMUL", "2"}, {"PLLDIV", "4"}, {"FLASHCFG", "2"}}},
    // Each clock source (a 16 MHz crystal tells the crystal from the IRC).
    {"LPC1343", "pll_from_irc", {{"XTAL", "16000000"}, {"PLLSRC", "0"}}},
    {"LPC1343", "main_irc", {{"XTAL", "16000000"}, {"PLLMUL", "4"}, {"MAINCLKSRC", "0"}}},
    {"LPC1343", "main_pll_input", {{"XTAL", "16000000"}, {"PLLMUL", "4"}, {"MAINCLKSRC", "1"}}},
    {"LPC1343", "main_watchdog", {{"MAINCLKSRC", "2"}}},
    // The shipped defaults with each other source: a PLL that feeds nothing
    // is not held against its limits.
    {"LPC1343", "defaults_pll_from_irc", {{"PLLSRC", "0"}}},
    {"LPC1343", "defaults_main_irc", {{"MAINCLKSRC", "0"}}},
    {"LPC1343", "defaults_main_pll_input", {{"MAINCLKSRC", "1"}}},
    // No crystal: nothing runs from it.
    {"LPC1343", "main_irc_without_crystal", {{"XTAL", ""}, {"MAINCLKSRC", "0"}}},
    {"LPC1343", "main_watchdog_pll_out_of_range", {{"MAINCLKSRC", "2"}, {"PLLMUL", "32"}, {"PLLDIV", "8"}}},
    {"LPC1549", "defaults", {}},
    {"LPC1549", "divider_255", {{"CLKDIV", "255"}, {"FLASHCFG", "1"}}},
    {"LPC1549", "post_divider_4", {{"PLLMUL", "3"}, {"PLLDIV", "4"}, {"FLASHCFG", "2"}}},
    {"LPC1549", "pll_from_irc", {{"XTAL", "16000000"}, {"PLLSRC", "0"}}},
    {"LPC1549", "main_irc", {{"XTAL", "16000000"}, {"PLLMUL", "4"}, {"MAINCLKSRC", "0"}}},
    {"LPC1549", "main_oscillator", {{"XTAL", "16000000"}, {"PLLMUL", "4"}, {"MAINCLKSRC", "1"}}},
    {"LPC1549", "main_watchdog", {{"MAINCLKSRC", "2"}}},
    {"LPC1549", "main_pll_input", {{"XTAL", "16000000"}, {"PLLSRC", "0"}, {"MAINCLKSRC", "3"}}},
    {"LPC1549", "main_rtc", {{"MAINCLKSRC", "5"}}},
    {"LPC1549", "defaults_pll_from_irc", {{"PLLSRC", "0"}}},
    {"LPC1549", "defaults_main_irc", {{"MAINCLKSRC", "0"}}},
    {"LPC1549", "defaults_main_oscillator", {{"MAINCLKSRC", "1"}}},
    {"LPC1549", "defaults_main_pll_input", {{"MAINCLKSRC", "3"}}},
    {"LPC1768", "defaults", {}},
    {"LPC1768", "fastest", {{"PLLMUL", "25"}, {"PLLDIV", "2"}, {"CLKDIV", "2"}, {"FLASHTIM", "4"}}},
    // The largest N whose products the model still computes in 32 bits;
    // six flash clocks, more than 1.2 MHz needs.
    {"LPC1768", "dividers_at_limits", {{"PLLMUL", "88"}, {"PLLDIV", "7"}, {"CLKDIV", "255"}, {"FLASHTIM", "5"}}},
    {"LPC1768", "pll_from_irc", {{"CLKSRC", "0"}, {"PLLMUL", "36"}}},
    {"LPC1768", "pll_from_rtc", {{"CLKSRC", "2"}, {"PLLMUL", "4272"}}},
    // The shipped defaults with each clock source the window offers.
    {"LPC1768", "defaults_pll_from_irc", {}, {{"CLKSRC", "0"}}},
    {"LPC1768", "defaults_pll_from_rtc", {}, {{"CLKSRC", "2"}}},
    {"LPC1769", "defaults_pll_from_rtc_and_back", {}, {{"CLKSRC", "2"}, {"CLKSRC", "1"}}},
    {"LPC1788", "defaults", {}},
    {"LPC1788", "divider_31", {{"CLKDIV", "31"}, {"PCLKDIV", "4"}, {"FLASHCFG", "1"}}},
    {"LPC1788", "post_divider_8",
     {{"PLL0MUL", "1"}, {"PLL0DIV", "8"}, {"PWRBOOST", "1"}, {"PCLKDIV", "1"}, {"FLASHCFG", "1"}}},
    {"LPC1788", "pll_from_irc", {{"XTAL", "16000000"}, {"PLL0SRC", "0"}}},
    {"LPC1788", "cpu_from_pll_input", {{"MAINCLKSRC", "0"}}},
    {"LPC1788", "defaults_pll_from_irc", {{"PLL0SRC", "0"}}},
    // PLL0 feeds nothing: its multiplier may give an FCCO out of its range.
    {"LPC1788", "cpu_from_pll_input_pll_out_of_range", {{"MAINCLKSRC", "0"}, {"PLL0MUL", "32"}}},
    {"ATSAM3S4C", "defaults", {}},
    {"ATSAM3S4C", "divider_64", {{"CLKDIV", "7"}, {"EFC0_FWS", "0"}}},
    {"ATSAM3S4C", "divider_3", {{"PLLMUL", "29"}, {"CLKDIV", "2"}, {"EFC0_FWS", "1"}}},
    {"ATSAM3S4C", "rc_oscillator", {{"XTAL", "16000000"}, {"OSCSRC", "0"}, {"IRCOSC", "1"}, {"PLLDIV", "2"}}},
    {"ATSAM3S4C", "slow_clock", {{"CLKSRC", "0"}}},
    {"ATSAM3S4C", "main_clock", {{"CLKSRC", "1"}}},
    // The SAM3S has no USB PLL to run from: SysCfg keeps the main clock.
    {"ATSAM3S4C", "usb_pll", {{"CLKSRC", "3"}}},
    {"ATSAM3S4C", "defaults_rc_oscillator", {{"OSCSRC", "0"}}},
    {"ATSAM3S4C", "rc_4mhz_main_clock", {{"OSCSRC", "0"}, {"IRCOSC", "0"}, {"CLKSRC", "1"}}},
    // MULA 0: PLLA off, the master clock stays on the main clock.
    {"ATSAM3S4C", "plla_off", {{"PLLMUL", "0"}}},
    // DIVA 0 stops PLLA too.
    {"ATSAM3S4C", "plla_divider_off", {{"PLLDIV", "0"}}},
    {"ATSAM3S4C", "defaults_rc_4mhz", {}, {{"OSCSRC", "0"}, {"IRCOSC", "0"}}},
    {"ATSAM3S4C", "defaults_rc_8mhz", {}, {{"OSCSRC", "0"}, {"IRCOSC", "1"}}},
    {"ATSAM3X8E", "defaults", {}},
    {"ATSAM3X8E", "divider_64", {{"CLKDIV", "7"}, {"EFC0_FWS", "0"}, {"EFC1_FWS", "0"}}},
    {"ATSAM3X8E", "no_divider", {{"PLLMUL", "6"}, {"CLKDIV", "0"}}},
    {"ATSAM3X8E", "rc_oscillator", {{"XTAL", "16000000"}, {"OSCSRC", "0"}}},
    {"ATSAM3X8E", "slow_clock", {{"CLKSRC", "0"}}},
    {"ATSAM3X8E", "main_clock_no_divider", {{"CLKSRC", "1"}, {"CLKDIV", "0"}}},
    {"ATSAM3X8E", "usb_pll", {{"CLKSRC", "3"}, {"CLKDIV", "4"}}},
    {"ATSAM3X8E", "defaults_rc_oscillator", {{"OSCSRC", "0"}}},
    {"ATSAM3X8E", "defaults_main_clock", {{"CLKSRC", "1"}}},
    {"ATSAM3X8E", "rc_4mhz_main_clock", {{"OSCSRC", "0"}, {"IRCOSC", "0"}, {"CLKSRC", "1"}}},
    {"ATSAM3X8E", "rc_8mhz_main_clock", {{"OSCSRC", "0"}, {"IRCOSC", "1"}, {"CLKSRC", "1"}}},
    {"ATSAM3X8E", "plla_off", {{"PLLMUL", "0"}}},
    {"ATSAM3X8E", "plla_divider_off", {{"PLLDIV", "0"}}},
    {"ATSAM3X8E", "defaults_usb_pll", {}, {{"CLKSRC", "3"}}},
    {"ATSAM3X8E", "defaults_rc_4mhz", {}, {{"OSCSRC", "0"}, {"IRCOSC", "0"}}},
    {"ATSAM3X8E", "defaults_rc_8mhz", {}, {{"OSCSRC", "0"}, {"IRCOSC", "1"}}},
};

void PrintTo(const AgreementCase &c, std::ostream *os)
{
    *os << c.device << " " << c.label;
}

// What the configuration asks of one register field.
struct Expected
{
    const char *name;
    quint32 address;
    int shift;
    quint32 mask; // of the field, after the shift
    quint32 value;
};

// A clock the model computes and the same clock worked out from the registers.
struct Clock
{
    const char *field; // the model's information field
    qint64 fromRegisters;
};

using Registers = std::map<quint32, quint32>;

quint32 reg(const Registers &r, quint32 address)
{
    const auto it = r.find(address);
    return it == r.end() ? 0 : it->second;
}

int log2Of(int v)
{
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

class Model
{
public:
    explicit Model(TDeviceStartupProperties &p) : m_p(p) {}
    int value(const char *name) const
    {
        for (TFields *page : m_p.configurationPages())
            if (TField *f = TDeviceStartupProperties::FindField(*page, QLatin1String(name)))
                return f->Value.toInt();
        ADD_FAILURE() << "no field " << name;
        return 0;
    }
    qint64 info(const char *name) const
    {
        return TDeviceStartupProperties::FindField(m_p.MainClockPage, QLatin1String(name))->EditValue.toLongLong();
    }
    qint64 crystal() const { return m_p.Crystal.Value.toLongLong(); }

private:
    TDeviceStartupProperties &m_p;
};

const int kNxpDivisors[] = {0, 1, 2, 3, 4, 6, 8, 10, 16, 24, 32, 64};

// The parts' own oscillators, at the frequencies SysCfg counts with: the
// internal RC oscillators, the LPC15xx watchdog oscillator, the 32 kHz RTC
// oscillator and SAM3 slow clock, the SAM3 fast RC's MOSCRCF choices.
constexpr qint64 kIrc = 12000000, kLpc1760Irc = 4000000;
constexpr qint64 kLpc1500Watchdog = 503000;
// LPC13xx WDTOSCCTRL.FREQSEL: the analog clock of each setting (UM10375).
const qint64 kLpc1300WatchdogFreqsel[] = {0,       500000,  800000,  1100000, 1400000, 1600000,
                                          1800000, 2000000, 2200000, 2400000, 2600000, 2700000,
                                          2900000, 3100000, 3200000, 3400000};
constexpr qint64 kRtc = 32768;
const qint64 kSam3FastRc[] = {4000000, 8000000, 12000000, 4000000, 4000000, 4000000, 4000000, 4000000};

// Per family: the register fields the configuration sets, and the clocks.
struct FamilyView
{
    std::vector<Expected> expected;
    std::vector<quint32> read; // every address to read
    std::function<std::vector<Clock>(const Registers &, qint64 crystal)> clocks;
};

FamilyView lpc1343(const Model &m)
{
    const quint32 syscon = 0x40048000, flash = 0x4003C010;
    FamilyView v;
    v.expected = {
        {"SYSPLLCLKSEL", syscon + 0x040, 0, 0x3, quint32(m.value("PLLSRC"))},
        {"MAINCLKSEL", syscon + 0x070, 0, 0x3, quint32(m.value("MAINCLKSRC"))},
        {"SYSAHBCLKDIV", syscon + 0x078, 0, 0xFF, quint32(kNxpDivisors[m.value("CLKDIV")])},
    };
    // The system PLL runs only when the main clock is its output; otherwise
    // it stays powered down.
    const bool pll = m.value("MAINCLKSRC") == 3;
    if (pll) {
        v.expected.push_back({"SYSPLLCTRL.MSEL", syscon + 0x008, 0, 0x1F, quint32(m.value("PLLMUL") - 1)});
        v.expected.push_back({"SYSPLLCTRL.PSEL", syscon + 0x008, 5, 0x3, quint32(log2Of(m.value("PLLDIV")))});
    } else {
        v.expected.push_back({"PDRUNCFG.SYSPLL_PD", syscon + 0x238, 7, 0x1, 1});
    }
    if (m.value("FLASHCFG") != 0)
        v.expected.push_back({"FLASHCFG.FLASHTIM", flash, 0, 0x3, quint32(m.value("FLASHCFG") - 1)});
    // The watchdog oscillator as the main clock is powered (PDRUNCFG).
    if (m.value("MAINCLKSRC") == 2)
        v.expected.push_back({"PDRUNCFG.WDTOSC_PD", syscon + 0x238, 6, 0x1, 0});
    v.read = {syscon + 0x008, syscon + 0x024, syscon + 0x040, syscon + 0x070, syscon + 0x078, syscon + 0x238, flash};
    v.clocks = [syscon, pll](const Registers &r, qint64 x) {
        const quint32 pllctrl = reg(r, syscon + 0x008);
        const qint64 in = (reg(r, syscon + 0x040) & 3) == 1 ? x : kIrc;
        const qint64 out = in * ((pllctrl & 0x1F) + 1);
        const qint64 fcco = out * 2 * (1 << ((pllctrl >> 5) & 3));
        // WDTOSCCTRL: FREQSEL's clock / (2 x (1 + DIVSEL)).
        const quint32 wdt = reg(r, syscon + 0x024);
        const qint64 watchdog = kLpc1300WatchdogFreqsel[(wdt >> 5) & 0xF] / (2 * (1 + (wdt & 0x1F)));
        // MAINCLKSEL: IRC, PLL input, watchdog oscillator, PLL output.
        const qint64 sources[] = {kIrc, in, watchdog, out};
        const qint64 main = sources[reg(r, syscon + 0x070) & 3];
        const quint32 div = reg(r, syscon + 0x078) & 0xFF;
        std::vector<Clock> clocks{{"CLKOUT_INFO", main}, {"CCLK_INFO", div ? main / div : 0}};
        if (pll)
            clocks.push_back({"FCCO_INFO", fcco});
        return clocks;
    };
    return v;
}

FamilyView lpc1549(const Model &m)
{
    const quint32 syscon = 0x40074000;
    FamilyView v;
    // MAINCLKSRC entries 0 to 2 are MAINCLKSELA's sources (MAINCLKSELB 0),
    // 3 to 5 MAINCLKSELB's 1 to 3.
    const int source = m.value("MAINCLKSRC");
    const bool pll = source == 4;
    v.expected = {
        {"SYSPLLCLKSEL", syscon + 0x0A0, 0, 0x3, quint32(m.value("PLLSRC"))},
        {"MAINCLKSELB", syscon + 0x084, 0, 0x3, quint32(source < 3 ? 0 : source - 2)},
        {"SYSAHBCLKDIV", syscon + 0x0C0, 0, 0xFF, quint32(m.value("CLKDIV"))},
    };
    if (source < 3)
        v.expected.push_back({"MAINCLKSELA", syscon + 0x080, 0, 0x3, quint32(source)});
    // The system PLL runs only when the main clock is its output.
    if (pll) {
        v.expected.push_back({"SYSPLLCTRL.MSEL", syscon + 0x198, 0, 0x3F, quint32(m.value("PLLMUL") - 1)});
        v.expected.push_back({"SYSPLLCTRL.PSEL", syscon + 0x198, 6, 0x3, quint32(log2Of(m.value("PLLDIV")))});
    } else {
        v.expected.push_back({"PDRUNCFG.SYSPLL_PD", syscon + 0x208, 22, 0x1, 1});
    }
    if (m.value("FLASHCFG") != 0)
        v.expected.push_back({"FLASHCFG.FLASHTIM", syscon + 0x124, 12, 0x3, quint32(m.value("FLASHCFG") - 1)});
    // The watchdog oscillator as the main clock is powered (PDRUNCFG).
    if (source == 2)
        v.expected.push_back({"PDRUNCFG.WDTOSC_PD", syscon + 0x208, 20, 0x1, 0});
    v.read = {syscon + 0x198, syscon + 0x0A0, syscon + 0x080, syscon + 0x084, syscon + 0x0C0, syscon + 0x124,
              syscon + 0x208};
    v.clocks = [syscon, pll](const Registers &r, qint64 x) {
        const quint32 pllctrl = reg(r, syscon + 0x198);
        const qint64 in = (reg(r, syscon + 0x0A0) & 3) == 1 ? x : kIrc;
        const qint64 out = in * ((pllctrl & 0x3F) + 1);
        const qint64 fcco = out * 2 * (1 << ((pllctrl >> 6) & 3));
        // MAINCLKSELA: IRC, system oscillator, watchdog oscillator;
        // MAINCLKSELB: selector A, PLL input, PLL output, RTC oscillator.
        const qint64 a[] = {kIrc, x, kLpc1500Watchdog, 0};
        const qint64 b[] = {a[reg(r, syscon + 0x080) & 3], in, out, kRtc};
        const qint64 main = b[reg(r, syscon + 0x084) & 3];
        const quint32 div = reg(r, syscon + 0x0C0) & 0xFF;
        std::vector<Clock> clocks{{"CLKOUT_INFO", main}, {"CCLK_INFO", div ? main / div : 0}};
        if (pll)
            clocks.push_back({"FCCO_INFO", fcco});
        return clocks;
    };
    return v;
}

FamilyView lpc1768(const Model &m)
{
    const quint32 sc = 0x400FC000;
    FamilyView v;
    v.expected = {
        {"PLL0CFG.MSEL", sc + 0x084, 0, 0x7FFF, quint32(m.value("PLLMUL") - 1)},
        {"PLL0CFG.NSEL", sc + 0x084, 16, 0xFF, quint32(m.value("PLLDIV") - 1)},
        {"CCLKCFG", sc + 0x104, 0, 0xFF, quint32(m.value("CLKDIV"))},
        {"CLKSRCSEL", sc + 0x10C, 0, 0x3, quint32(m.value("CLKSRC"))},
        {"FLASHCFG.FLASHTIM", sc + 0x000, 12, 0xF, quint32(m.value("FLASHTIM"))},
    };
    v.read = {sc + 0x084, sc + 0x104, sc + 0x10C, sc + 0x000};
    v.clocks = [sc](const Registers &r, qint64 x) {
        const quint32 cfg = reg(r, sc + 0x084);
        // CLKSRCSEL: IRC, main oscillator, RTC oscillator.
        const qint64 sources[] = {kLpc1760Irc, x, kRtc, 0};
        const qint64 in = sources[reg(r, sc + 0x10C) & 3];
        const qint64 fcco = 2 * in * ((cfg & 0x7FFF) + 1) / (((cfg >> 16) & 0xFF) + 1);
        return std::vector<Clock>{{"FCCO_INFO", fcco}, {"CCLK_INFO", fcco / ((reg(r, sc + 0x104) & 0xFF) + 1)}};
    };
    return v;
}

FamilyView lpc1788(const Model &m)
{
    const quint32 sc = 0x400FC000;
    FamilyView v;
    // PLL0 runs only when the CPU runs from it.
    const bool pll = m.value("MAINCLKSRC") == 1;
    v.expected = {
        {"CLKSRCSEL", sc + 0x10C, 0, 0x1, quint32(m.value("PLL0SRC"))},
        {"CCLKSEL.CCLKDIV", sc + 0x104, 0, 0x1F, quint32(m.value("CLKDIV"))},
        {"CCLKSEL.CCLKSEL", sc + 0x104, 8, 0x1, quint32(m.value("MAINCLKSRC"))},
        {"PCLKSEL", sc + 0x1A8, 0, 0x1F, quint32(m.value("PCLKDIV"))},
        {"PBOOST", sc + 0x1B0, 0, 0x3, m.value("PWRBOOST") == 0 ? 3u : 0u},
    };
    if (m.value("FLASHCFG") != 0)
        v.expected.push_back({"FLASHCFG.FLASHTIM", sc + 0x000, 12, 0xF, quint32(m.value("FLASHCFG") - 1)});
    if (pll) {
        v.expected.push_back({"PLL0CFG.MSEL", sc + 0x084, 0, 0x1F, quint32(m.value("PLL0MUL") - 1)});
        v.expected.push_back({"PLL0CFG.PSEL", sc + 0x084, 5, 0x3, quint32(log2Of(m.value("PLL0DIV")))});
    } else {
        v.expected.push_back({"PLL0CON.PLLE", sc + 0x080, 0, 0x1, 0});
    }
    v.read = {sc + 0x080, sc + 0x084, sc + 0x10C, sc + 0x104, sc + 0x1A8, sc + 0x1B0, sc + 0x000};
    v.clocks = [sc, pll](const Registers &r, qint64 x) {
        const quint32 cfg = reg(r, sc + 0x084);
        // CLKSRCSEL: IRC or main oscillator; CCLKSEL bit 8: PLL0's output
        // instead of its input.
        const qint64 in = (reg(r, sc + 0x10C) & 1) ? x : kIrc;
        const qint64 out = in * ((cfg & 0x1F) + 1);
        const qint64 fcco = out * 2 * (1 << ((cfg >> 5) & 3));
        const quint32 cclksel = reg(r, sc + 0x104);
        const quint32 div = cclksel & 0x1F;
        const qint64 clock = (cclksel >> 8) & 1 ? out : in;
        std::vector<Clock> clocks{{"CCLK_INFO", div ? clock / div : 0}};
        if (pll)
            clocks.push_back({"FCCO_INFO", fcco});
        return clocks;
    };
    return v;
}

FamilyView sam3(const Model &m, bool sam3x)
{
    const quint32 pmc = sam3x ? 0x400E0600 : 0x400E0400;
    // PMC_MCKR.PRES of each divider entry, and the divisor of each PRES.
    static const quint32 kPres[] = {0, 1, 7, 2, 3, 4, 5, 6};
    // The master clock source SysCfg sets: a SAM3S has no USB PLL, and a
    // stopped PLLA is not taken; both leave the main clock.
    int source = m.value("CLKSRC");
    if ((source == 3 && !sam3x) || (source == 2 && (m.value("PLLMUL") == 0 || m.value("PLLDIV") == 0)))
        source = 1;
    // PLLA runs only when the master clock is its output; otherwise it
    // stays off (MULA 0).
    const bool pll = m.value("CLKSRC") == 2;
    FamilyView v;
    v.expected = {
        {"CKGR_PLLAR.MULA", pmc + 0x28, 16, 0x7FF, pll ? quint32(m.value("PLLMUL")) : 0u},
        {"CKGR_MOR.MOSCSEL", pmc + 0x20, 24, 0x1, quint32(m.value("OSCSRC"))},
        {"PMC_MCKR.CSS", pmc + 0x30, 0, 0x3, quint32(source)},
        {"PMC_MCKR.PRES", pmc + 0x30, 4, 0x7, kPres[m.value("CLKDIV")]},
        {"EEFC0_FMR.FWS", 0x400E0A00, 8, 0xF, quint32(m.value("EFC0_FWS"))},
    };
    if (pll)
        v.expected.push_back({"CKGR_PLLAR.DIVA", pmc + 0x28, 0, 0xFF, quint32(m.value("PLLDIV"))});
    if (m.value("OSCSRC") == 0)
        v.expected.push_back({"CKGR_MOR.MOSCRCF", pmc + 0x20, 4, 0x7, quint32(m.value("IRCOSC"))});
    if (sam3x)
        v.expected.push_back({"EEFC1_FMR.FWS", 0x400E0C00, 8, 0xF, quint32(m.value("EFC1_FWS"))});
    v.read = {pmc + 0x20, pmc + 0x28, pmc + 0x30, 0x400E0A00, 0x400E0C00};
    v.clocks = [pmc, pll](const Registers &r, qint64 x) {
        static const int kDivisor[] = {1, 2, 4, 8, 16, 32, 64, 3};
        // CKGR_MOR: the crystal (MOSCSEL) or the fast RC at MOSCRCF's frequency.
        const quint32 mor = reg(r, pmc + 0x20);
        const qint64 main = (mor >> 24) & 1 ? x : kSam3FastRc[(mor >> 4) & 7];
        const quint32 pllar = reg(r, pmc + 0x28);
        const quint32 mula = (pllar >> 16) & 0x7FF;
        const quint32 diva = pllar & 0xFF;
        const qint64 plla = mula == 0 || diva == 0 ? 0 : main / diva * (mula + 1);
        // PMC_MCKR.CSS: slow clock, main clock, PLLA, UTMI PLL (480 MHz).
        const quint32 mckr = reg(r, pmc + 0x30);
        const qint64 sources[] = {kRtc, main, plla, 40 * x};
        const qint64 mck = sources[mckr & 3] / kDivisor[(mckr >> 4) & 7];
        std::vector<Clock> clocks{{"CCLK_INFO", mck}};
        if (pll)
            clocks.push_back({"PLLA_INFO", plla});
        return clocks;
    };
    return v;
}

FamilyView viewOf(const QString &device, const Model &m)
{
    if (device.startsWith(QLatin1String("LPC13")))
        return lpc1343(m);
    if (device.startsWith(QLatin1String("LPC15")))
        return lpc1549(m);
    if (device.startsWith(QLatin1String("LPC176")))
        return lpc1768(m);
    if (device.startsWith(QLatin1String("LPC178")))
        return lpc1788(m);
    return sam3(m, device.startsWith(QLatin1String("ATSAM3X")));
}

class StartupAgreement : public ::testing::TestWithParam<AgreementCase>
{
protected:
    test::ToolchainTree programTree;
    test::ToolchainModels models;

    void SetUp() override
    {
        const QString tree = QStringLiteral(VELMORA_INSTALL_TREE);
        if (!QFileInfo::exists(tree + QStringLiteral("/Bin/fpcvexa")))
            GTEST_SKIP() << "no compiler in " << tree.toStdString();
        ASSERT_FALSE(gdbProgram().isEmpty()) << "gdb-multiarch is missing";
    }

    QString rows() const
    {
        QStringList out;
        for (const TMessageRow &r : models.messages.rows())
            out << r.Text;
        return out.join('\n');
    }
};

} // namespace

TEST_P(StartupAgreement, RegistersAtMainAreWhatTheConfigurationShows)
{
    const AgreementCase &c = GetParam();
    const QString device = QLatin1String(c.device);
    QTemporaryDir projectDir;
    const QString folder = QDir::cleanPath(projectDir.path()) + '/';
    auto project = std::make_unique<core::TIDEProject>();
    project->SetDevice(device);
    TARMPlatform *platform = TARMPlatform::of(project.get());
    platform->SelectDevice(device);
    TDeviceStartupProperties &p = platform->Properties();
    for (const auto &[name, value] : c.values) {
        if (qstrcmp(name, "XTAL") == 0) {
            p.Crystal.Value = p.Crystal.EditValue = QLatin1String(value);
            continue;
        }
        TField *f = nullptr;
        for (TFields *page : p.configurationPages())
            if (!f)
                f = TDeviceStartupProperties::FindField(*page, QLatin1String(name));
        ASSERT_NE(f, nullptr) << name;
        f->Value = f->EditValue = QLatin1String(value);
    }
    for (const auto &[name, entry] : c.chosen) {
        TField *f = nullptr;
        for (TFields *page : p.configurationPages())
            if (!f)
                f = TDeviceStartupProperties::FindField(*page, QLatin1String(name));
        ASSERT_NE(f, nullptr) << name;
        test::chooseEntry(p, *f, QLatin1String(entry));
    }
    if (!c.chosen.empty())
        platform->CommitEditValues(); // the window's Ok
    // The configuration is one the checks let through (the window shows no
    // red row, the build goes on).
    const QList<TConfigurationProblem> problems = CheckCommittedConfiguration(p);
    for (const TConfigurationProblem &problem : problems)
        ADD_FAILURE() << problem.Text.toStdString();
    // What the window shows.
    p.ComputeInfo(p);
    project->SetFileName(folder + "Main.kvproj");
    project->SaveToFile(project->FileName());
    const QString source = folder + "Main.tps";
    test::writeFile(source, kProgram);

    TBuildJob job(project.get());
    ASSERT_TRUE(job.BuildProject(bmSimulatorDebug)) << rows().toStdString();

    GdbSession gdb(folder + "Main.elf");
    QString out = gdb.command(QStringLiteral("target remote | ") + simulatorProgram() + QStringLiteral(" --device ") +
                              device);
    ASSERT_TRUE(out.contains(QLatin1String("Remote debugging using"))) << out.toStdString();
    out = gdb.command(QStringLiteral("load"));
    ASSERT_TRUE(out.contains(QLatin1String("Transfer rate"))) << out.toStdString();
    gdb.command(QStringLiteral("break Main.tps:%1").arg(kMainLine));
    out = gdb.command(QStringLiteral("continue"));
    ASSERT_EQ(annotatedLine(out, source), kMainLine) << out.toStdString();

    const Model model(p);
    const FamilyView view = viewOf(device, model);
    Registers registers;
    for (const quint32 address : view.read) {
        out = gdb.command(QStringLiteral("x/1xw 0x%1").arg(address, 0, 16));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("0x%1:\\s+0x([0-9a-f]+)").arg(address, 0, 16)).match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        registers[address] = m.captured(1).toUInt(nullptr, 16);
    }
    for (const Expected &e : view.expected)
        EXPECT_EQ((reg(registers, e.address) >> e.shift) & e.mask, e.value)
            << e.name << " = 0x" << std::hex << reg(registers, e.address);
    for (const Clock &clock : view.clocks(registers, model.crystal()))
        EXPECT_EQ(clock.fromRegisters, model.info(clock.field)) << clock.field;

    gdb.command(QStringLiteral("kill"));
    gdb.command(QStringLiteral("quit"));
    EXPECT_TRUE(gdb.finish());
}

INSTANTIATE_TEST_SUITE_P(Families, StartupAgreement, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.device) + "_" + info.param.label; });

// The start-up code the platform generates for a configuration, with the
// SysCfg units, leaves the clock, PLL and flash registers set the way the
// parts' user manuals ask for. A program built with the generated start-up
// unit runs from its reset vector on a Cortex-M3 core (Unicorn); the
// peripheral space is a register file whose status registers report ready,
// and the registers' last written values are checked.

#include "tests/toolchain/CompilerTestSupport.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "platform/InstallPaths.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <map>
#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

constexpr quint32 kPeripherals = 0x40000000;
constexpr quint32 kPeripheralSize = 0x00100000;

struct Reg
{
    quint32 address;
    quint32 value; // reset value, or expected value
    quint32 mask = 0xFFFFFFFF;
};

struct RunCase
{
    const char *device;
    quint32 flashBase;
    quint32 ramBase;
    quint32 ramSize;
    // The configuration the start-up unit is generated from (crystal
    // 12 MHz): the values changed from the defaults.
    std::vector<std::pair<const char *, const char *>> values;
    bool defaults; // the defaults of a device that also has a changed case
    std::vector<Reg> resets;   // registers that do not reset to 0
    std::vector<Reg> status;   // bits that always read as set (ready, locked)
    std::vector<Reg> expected; // after start-up: (value & mask) == expected
};

const RunCase kCases[] = {
    {"LPC1769", 0x00000000, 0x10000000, 0x8000,
     {{"PLLMUL", "25"}, {"PLLDIV", "2"}, {"CLKDIV", "2"}, {"_PCLK_UART0", "2"}, {"_PCLK_SSP0", "4"},
      {"FLASHTIM", "4"}},
     false,
     {{0x400FC000, 0x303A}},
     {{0x400FC088, 0x07000000}, {0x400FC1A0, 0x40}},
     {
         {0x400FC1A0, 0x20, 0x30},      // SCS: oscillator on, range 1-20 MHz
         {0x400FC10C, 1},               // CLKSRCSEL: main oscillator
         {0x400FC084, 0x00010018},      // PLL0CFG: M 25, N 2 (300 MHz)
         {0x400FC104, 2},               // CCLKCFG: 300 / 3 = 100 MHz
         {0x400FC080, 3},               // PLL0CON: enabled and connected
         {0x400FC000, 0x403A},          // FLASHCFG: 5 clocks up to 100 MHz, low bits kept
         {0x400FC1A8, 0x40, 0xC0},      // PCLKSEL0: UART0 = CCLK
         {0x400FC1AC, 0x3u << 10, 0x3u << 10}, // PCLKSEL1: SSP0 = CCLK / 8
     }},
    {"LPC1343", 0x00000000, 0x10000000, 0x2000,
     {{"PLLMUL", "6"}, {"CLKDIV", "1"}, {"_PCLK_SSP0", "5"}, {"_PCLK_WDT", "11"}}, false,
     {{0x40048238, 0xEDF0}, {0x40048078, 1}},
     {{0x4004800C, 1}},
     {
         {0x40048238, 0, 0xA0},         // PDRUNCFG: system oscillator and PLL powered
         {0x40048020, 0},               // SYSOSCCTRL: 1-20 MHz, not bypassed
         {0x40048040, 1},               // SYSPLLCLKSEL: system oscillator
         {0x40048008, 0x25},            // SYSPLLCTRL: M 6, P 2 (FCCO 288 MHz)
         {0x40048070, 3},               // MAINCLKSEL: PLL output
         {0x40048078, 1},               // SYSAHBCLKDIV
         {0x4003C010, 2, 3},            // FLASHCFG: 3 clocks at 72 MHz
         {0x40048094, 6},               // SSP0CLKDIV
         {0x400480D8, 64},              // WDTCLKDIV
     }},
    // The defaults: 12 MHz x 6 from the PLL, P 2, the system clock divider
    // on 1 (72 MHz).
    {"LPC1343", 0x00000000, 0x10000000, 0x2000, {}, true,
     {{0x40048238, 0xEDF0}, {0x40048078, 1}},
     {{0x4004800C, 1}},
     {
         {0x40048238, 0, 0xA0},         // PDRUNCFG: system oscillator and PLL powered
         {0x40048020, 0},               // SYSOSCCTRL: 1-20 MHz, not bypassed
         {0x40048040, 1},               // SYSPLLCLKSEL: system oscillator
         {0x40048008, 0x25},            // SYSPLLCTRL: M 6, P 2 (FCCO 288 MHz)
         {0x40048070, 3},               // MAINCLKSEL: PLL output
         {0x40048078, 1},               // SYSAHBCLKDIV: 72 MHz
         {0x4003C010, 2, 3},            // FLASHCFG: 3 clocks at 72 MHz
         {0x40048094, 0},               // SSP0CLKDIV: not written
         {0x400480D8, 0},               // WDTCLKDIV: not written
     }},
    {"LPC1347", 0x00000000, 0x10000000, 0x2000,
     {{"OSCRANGE", "1"}, {"PLLSRC", "0"}, {"_PCLK_SSP1", "2"}}, false,
     {{0x40048238, 0xEDF0}, {0x40048078, 1}},
     {{0x4004800C, 1}},
     {
         {0x40048020, 2},               // SYSOSCCTRL: 15-25 MHz
         {0x40048040, 0},               // SYSPLLCLKSEL: internal RC
         {0x40048008, 0x25},            // SYSPLLCTRL: M 6, P 2
         {0x40048078, 1},               // SYSAHBCLKDIV
         {0x4003C010, 2, 3},            // FLASHCFG: 3 clocks at 72 MHz
         {0x4004809C, 2},               // SSP1CLKDIV
     }},
    // The flash access time the project asks for comes after the one the
    // start-up call chose.
    {"LPC1311", 0x00000000, 0x10000000, 0x2000, {{"FLASHCFG", "3"}, {"_PCLK_UART0", "3"}}, false,
     {{0x40048238, 0xEDF0}, {0x40048078, 1}},
     {{0x4004800C, 1}},
     {
         {0x40048008, 0x25},            // SYSPLLCTRL: M 6, P 2
         {0x4003C010, 2, 3},            // FLASHCFG: 3 clocks
         {0x40048098, 3},               // UARTCLKDIV
     }},
    {"LPC1549", 0x00000000, 0x02000000, 0x9000,
     {{"PLLMUL", "6"}, {"PLLDIV", "2"}, {"MAINCLKSRC", "4"}, {"CLKDIV", "0"}, {"_PCLK_UART", "2"}}, false,
     {{0x40074208, 0x00FFFFF8}, {0x400740C0, 1}, {0x40074124, 0x001A}},
     {{0x4007419C, 1}},
     {
         {0x40074208, 0, 0x00600000},   // PDRUNCFG: system oscillator and PLL powered
         {0x400740A0, 1},               // SYSPLLCLKSEL: system oscillator
         {0x40074198, 0x45},            // SYSPLLCTRL: M 6, P 2
         {0x40074084, 2},               // MAINCLKSELB: PLL output
         {0x400740C0, 1},               // divider 0 keeps the core running
         {0x400740D0, 2},               // UARTCLKDIV
         {0x40074124, 0x201A},          // FLASHCFG: 3 clocks at 72 MHz, other bits kept
     }},
    // The defaults: 12 MHz x 6 from the PLL output (selector B), P 2.
    {"LPC1549", 0x00000000, 0x02000000, 0x9000, {}, true,
     {{0x40074208, 0x00FFFFF8}, {0x400740C0, 1}, {0x40074124, 0x001A}, {0x40074080, 3}, {0x40074084, 3}},
     {{0x4007419C, 1}},
     {
         {0x40074208, 0, 0x00600000},   // PDRUNCFG: system oscillator and PLL powered
         {0x400740A0, 1},               // SYSPLLCLKSEL: system oscillator
         {0x40074198, 0x45},            // SYSPLLCTRL: M 6, P 2 (FCCO 288 MHz)
         {0x40074084, 2},               // MAINCLKSELB: PLL output
         {0x400740C0, 1},               // SYSAHBCLKDIV
         {0x400740D0, 0},               // UARTCLKDIV: not written
         {0x40074124, 0x201A},          // FLASHCFG: 3 clocks at 72 MHz, other bits kept
     }},
    {"LPC1788", 0x00000000, 0x10000000, 0x10000,
     {{"PLL0MUL", "10"}, {"MAINCLKSRC", "1"}, {"PCLKDIV", "2"}}, false,
     {{0x400FC000, 0x303A}, {0x400FC104, 1}, {0x400FC1A8, 0x10}},
     {{0x400FC088, 0x400}, {0x400FC1A0, 0x40}},
     {
         {0x400FC1A0, 0x20, 0x30},      // SCS: oscillator on, range 1-20 MHz
         {0x400FC10C, 1},               // CLKSRCSEL: main oscillator
         {0x400FC084, 0x09},            // PLL0CFG: M 10, P 1 (FCCO 240 MHz)
         {0x400FC080, 1},               // PLL0CON: enabled
         {0x400FC104, 0x101},           // CCLKSEL: PLL0, divide by 1 (120 MHz)
         {0x400FC1A8, 2},               // PCLKSEL
         {0x400FC1B0, 3},               // PBOOST on at 120 MHz
         {0x400FC000, 0x403A},          // FLASHCFG: the 5 clocks the project asks for
     }},
    {"ATSAM3X8E", 0x00080000, 0x20000000, 0x10000,
     {{"EFC0_FAM", "1"}, {"EFC0_FWS", "4"}, {"EFC1_FWS", "4"}, {"PLLMUL", "13"}, {"PLLDIV", "1"}}, false,
     {{0x400E0620, 0x00000008}, {0x400E0630, 1}},
     {{0x400E0668, 0xFFFFFFFF}},
     {
         {0x400E0A00, 0x01000400},      // EEFC0_FMR: 64-bit access, FWS 4
         {0x400E0C00, 0x00000400},      // EEFC1_FMR: 128-bit access, FWS 4
         {0x400E1A54, 0x8000},          // WDT_MR: disabled
         {0x400E0620, 0x01370009, 0x01FF0009}, // CKGR_MOR: key, crystal on and selected, RC on
         {0x400E0628, 0x200D3F01},      // CKGR_PLLAR: ONE, MULA 13, count 63, DIVA 1
         {0x400E0630, 0x12},            // PMC_MCKR: prescaler 2, PLLA
     }},
    // The defaults: PLLA = 12 MHz x 14, MCK = PLLA / 2.
    {"ATSAM3X8E", 0x00080000, 0x20000000, 0x10000, {}, true,
     {{0x400E0620, 0x00000008}, {0x400E0630, 1}},
     {{0x400E0668, 0xFFFFFFFF}},
     {
         {0x400E0A00, 0x00000400},      // EEFC0_FMR: 128-bit access, FWS 4
         {0x400E0C00, 0x00000400},      // EEFC1_FMR: 128-bit access, FWS 4
         {0x400E1A54, 0x8000},          // WDT_MR: disabled
         {0x400E0620, 0x01370009, 0x01FF0009}, // CKGR_MOR: key, crystal on and selected, RC on
         {0x400E0628, 0x200D3F01},      // CKGR_PLLAR: ONE, MULA 13, count 63, DIVA 1
         {0x400E0630, 0x12},            // PMC_MCKR: prescaler 2, PLLA
     }},
    {"ATSAM3S4C", 0x00400000, 0x20000000, 0xC000,
     {{"OSCSRC", "0"}, {"IRCOSC", "1"}, {"WDTDIS", "0"}, {"CLKDIV", "2"}}, false,
     {{0x400E0420, 0x00000008}, {0x400E0430, 1}},
     {{0x400E0468, 0xFFFFFFFF}},
     {
         {0x400E0A00, 0x00000300},      // EEFC_FMR: FWS 3
         {0x400E1454, 0, 0x8000},       // WDT_MR: not written
         {0x400E0420, 0x00370018, 0x01FF0079}, // CKGR_MOR: key, RC on at 8 MHz, RC selected
         {0x400E0428, 0x201F3F03},      // CKGR_PLLAR: ONE, MULA 31, count 63, DIVA 3
         {0x400E0430, 0x72},            // PMC_MCKR: prescaler 3, PLLA
     }},
    // The defaults: the crystal, the watchdog disabled, MCK = PLLA / 2
    // (12 MHz / 3 x 32 = 128 MHz).
    {"ATSAM3S4C", 0x00400000, 0x20000000, 0xC000, {}, true,
     {{0x400E0420, 0x00000008}, {0x400E0430, 1}},
     {{0x400E0468, 0xFFFFFFFF}},
     {
         {0x400E0A00, 0x00000300},      // EEFC_FMR: 128-bit access, FWS 3
         {0x400E1454, 0x8000},          // WDT_MR: disabled
         {0x400E0420, 0x01370009, 0x01FF0009}, // CKGR_MOR: key, crystal on and selected, RC on
         {0x400E0428, 0x201F3F03},      // CKGR_PLLAR: ONE, MULA 31, count 63, DIVA 3
         {0x400E0430, 0x12},            // PMC_MCKR: prescaler 2, PLLA
     }},
};

// The peripheral space: a register file with reset values and status bits.
struct Registers
{
    std::map<quint32, quint32> values;
    std::map<quint32, quint32> status;
};

uint64_t readRegister(uc_engine *, uint64_t offset, unsigned, void *user)
{
    auto *regs = static_cast<Registers *>(user);
    const quint32 address = kPeripherals + quint32(offset & ~3u);
    quint32 value = regs->values.count(address) ? regs->values[address] : 0;
    if (regs->status.count(address))
        value |= regs->status[address];
    return value;
}

void writeRegister(uc_engine *, uint64_t offset, unsigned, uint64_t value, void *user)
{
    auto *regs = static_cast<Registers *>(user);
    regs->values[kPeripherals + quint32(offset & ~3u)] = quint32(value);
}

std::string caseName(const RunCase &c)
{
    return std::string(c.device) + (c.defaults ? "_Defaults" : "");
}

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << caseName(c);
}

// The start-up unit the platform generates for the configuration, from the
// installed templates, without its header lines: what the build hands to
// the compiler.
QByteArray generatedStartupUnit(const RunCase &c, const QString &folder)
{
    struct ProgramDir {
        ProgramDir() { platform::setProgramDirOverride(installTree()); }
        ~ProgramDir() { platform::setProgramDirOverride(QString()); }
    } programDir;
    toolchain::TARMPlatform platform;
    platform.SelectDevice(QLatin1String(c.device));
    toolchain::TDeviceStartupProperties &p = platform.Properties();
    p.Crystal.Value = QStringLiteral("12000000");
    for (const auto &[name, value] : c.values) {
        toolchain::TField *field = nullptr;
        for (toolchain::TFields *page : p.configurationPages())
            if (!field)
                field = toolchain::TDeviceStartupProperties::FindField(*page, QLatin1String(name));
        if (!field)
            return "no field " + QByteArray(name);
        field->Value = QLatin1String(value);
    }
    const QString projectFile = folder + QStringLiteral("/app.kvproj");
    const core::TGenerationStatus status = platform.GenerateSysInit(projectFile);
    if (status.code != 0)
        return "generation code " + QByteArray::number(status.code);
    QStringList lines = QString::fromLatin1(readFile(folder + QStringLiteral("/app.sysinit")))
                            .split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    if (!core::HasSysInitHeader(lines))
        return "no header";
    core::StripSysInitHeader(lines);
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

class CompilerSysCfgRun : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(CompilerSysCfgRun, StartupLeavesTheRegistersTheManualAsksFor)
{
    const RunCase c = GetParam();
    const QString device = QLatin1String(c.device);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QDir().mkpath(libs);
    unpackRtl(libs, device);
    ASSERT_TRUE(unpackSysCfg(libs, device, QStringLiteral("RELEASE_SHORT")));
    QDir().mkpath(project);
    const QByteArray unit = generatedStartupUnit(c, project);
    ASSERT_TRUE(unit.startsWith("unit SysInit;")) << unit.toStdString();
    writeFile(project + QStringLiteral("/SysInit.tps"), unit);
    writeFile(project + QStringLiteral("/app.tps"), "program app;\r\n\r\nuses\r\n  SysInit;\r\n\r\nbegin\r\nend.\r\n");
    const ToolRun r = compileForDevice(device, libs, project, project + QStringLiteral("/app.tps"));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QByteArray image = readFile(project + QStringLiteral("/app.bin"));
    const qint64 halt = symbol(project + QStringLiteral("/app.elf"), QStringLiteral("_haltproc"));
    ASSERT_GT(halt, 0);

    uc_engine *uc = nullptr;
    ASSERT_EQ(uc_open(UC_ARCH_ARM, uc_mode(UC_MODE_THUMB | UC_MODE_MCLASS), &uc), UC_ERR_OK);
    ASSERT_EQ(uc_ctl_set_cpu_model(uc, UC_CPU_ARM_CORTEX_M3), UC_ERR_OK);
    Registers regs;
    for (const Reg &reg : c.resets)
        regs.values[reg.address] = reg.value;
    for (const Reg &reg : c.status)
        regs.status[reg.address] = reg.value;
    const quint32 flashSize = (quint32(image.size()) + 0xFFF) & ~0xFFFu;
    ASSERT_EQ(uc_mem_map(uc, c.flashBase, flashSize, UC_PROT_ALL), UC_ERR_OK);
    ASSERT_EQ(uc_mem_write(uc, c.flashBase, image.constData(), size_t(image.size())), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc, c.ramBase, c.ramSize, UC_PROT_ALL), UC_ERR_OK);
    ASSERT_EQ(uc_mmio_map(uc, kPeripherals, kPeripheralSize, readRegister, &regs, writeRegister, &regs), UC_ERR_OK);

    quint32 sp = qFromLittleEndian<quint32>(image.constData());
    const quint32 reset = qFromLittleEndian<quint32>(image.constData() + 4);
    uc_reg_write(uc, UC_ARM_REG_SP, &sp);
    const quint32 stop = quint32(halt) & ~1u;
    const uc_err err = uc_emu_start(uc, reset | 1u, stop, 0, 2000000);
    quint32 pc = 0;
    uc_reg_read(uc, UC_ARM_REG_PC, &pc);
    uc_close(uc);
    ASSERT_EQ(err, UC_ERR_OK) << uc_strerror(err) << " at " << std::hex << pc;
    ASSERT_EQ(pc, stop) << "start-up did not finish (waiting at " << std::hex << pc << ")";

    for (const Reg &e : c.expected) {
        const quint32 value = regs.values.count(e.address) ? regs.values[e.address] : 0;
        EXPECT_EQ(value & e.mask, e.value) << "register " << std::hex << e.address << " = " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CompilerSysCfgRun, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return caseName(info.param); });

} // namespace

#include "toolchain/startup/SAM3Families.h"

#include "toolchain/startup/ClockLimits.h"

#include <algorithm>

namespace velmora::toolchain {

namespace {

using P = TDeviceStartupProperties;

enum class Family { SAM3S, SAM3X };

const QString kMainClockSettings = QStringLiteral("Main Clock Settings");
const QString kInformations = QStringLiteral("Informations");

// The divisor of each master clock divider entry.
const qint64 kClockDivisors[] = {1, 2, 3, 4, 8, 16, 32, 64};
constexpr int kClockDividerCount = int(sizeof kClockDivisors / sizeof kClockDivisors[0]);

// The shipped PLLA set-up (MULA, DIVA) with the 12 MHz crystal: SAM3S
// 12 / 3 x 32 = 128 MHz, SAM3X 12 / 1 x 14 = 168 MHz; and the shipped
// master clock divider entry ("Clock / 2").
struct TPllaSetting
{
    qint64 mula;
    qint64 diva;
};
constexpr TPllaSetting kShippedPlla[] = {{31, 3}, {13, 1}}; // by Family
constexpr qint64 kShippedCrystal = 12000000;
constexpr int kShippedDivider = 1;

TDeviceFamilyId familyId(Family family)
{
    return family == Family::SAM3X ? TDeviceFamilyId::SAM3X : TDeviceFamilyId::SAM3S;
}

// The value ComputeInfo shows when the clocks cannot be computed.
constexpr qint32 kNoClock = -999999;

// One embedded flash controller: its access mode and wait states.
void addFlashController(P &p, int controller, bool sam3x)
{
    const QString efc = QStringLiteral("EFC%1").arg(controller);
    const QString group = QStringLiteral("Flash Controller %1  (%2)").arg(controller).arg(efc);
    p.AddComboStrField(p.FlashPage, efc + QStringLiteral("_FAM"), true, group,
                       QStringLiteral("Flash Access Mode (FAM)"), {}, {}, {},
                       QStringLiteral("_FLASH_READ_ACCESS_128BIT,_FLASH_READ_ACCESS_64BIT"),
                       QStringLiteral("\"128-bit access in Read Mode\",\"64-bit access in Read Mode\""),
                       QStringLiteral("0"), efc, QStringLiteral("FAM"), QStringLiteral("Value"));
    p.AddSpinField(p.FlashPage, efc + QStringLiteral("_FWS"), true, group,
                   QStringLiteral("Flash Wait State (FWS)"), {}, {}, {}, 0, 15, 1,
                   QString::fromLatin1(sam3x ? "4" : "3"), efc, QStringLiteral("FWS"), QStringLiteral("Value"));
}

void buildPages(P &p, Family family)
{
    const bool sam3x = family == Family::SAM3X;
    TFields &main = p.MainClockPage;
    main.Enabled = true;
    main.Caption = QStringLiteral("Main Clock Configuration");
    const QString pll = QStringLiteral("Phase Locked Loop");
    const TPllaSetting &shipped = kShippedPlla[int(family)];
    p.AddSpinField(main, QStringLiteral("PLLMUL"), true, pll, QStringLiteral("PLL Multiplier"), {},
                   {}, {}, 0, 2047, 1, QString::number(shipped.mula), QStringLiteral("PLL"),
                   QStringLiteral("Multiplier"), QStringLiteral("Value"));
    p.AddSpinField(main, QStringLiteral("PLLDIV"), true, pll, QStringLiteral("PLL Divider"), {}, {},
                   {}, 0, 255, 1, QString::number(shipped.diva), QStringLiteral("PLL"),
                   QStringLiteral("Divider"), QStringLiteral("Value"));
    p.AddSpinField(main, QStringLiteral("PLLCOUNT"), true, pll, QStringLiteral("PLL Lock Counter"),
                   {}, {}, {}, 0, 63, 1, QStringLiteral("28"), QStringLiteral("PLL"),
                   QStringLiteral("LockCount"), QStringLiteral("Value"));
    // Saved as the attribute "Disabled" of the element WDT; no constants.
    p.AddComboStrField(main, QStringLiteral("WDTDIS"), true, kMainClockSettings,
                       QStringLiteral("Disable WatchDog"), {}, {}, {}, QString(),
                       QStringLiteral("False,True"), QStringLiteral("1"), QStringLiteral("WDT"),
                       QStringLiteral("Disabled"), QString());
    p.AddComboStrField(main, QStringLiteral("OSCSRC"), true, kMainClockSettings,
                       QStringLiteral("Oscillator Source"), {}, {}, {},
                       QStringLiteral("_OSC_INTERNAL_RC,_OSC_EXTERNAL"),
                       QStringLiteral("\"Internal RC OScillator\",\"External Oscillator\""),
                       QStringLiteral("1"), QStringLiteral("SETTINGS"), QStringLiteral("OSCSRC"),
                       QStringLiteral("Value"));
    p.AddComboStrField(main, QStringLiteral("IRCOSC"), true, kMainClockSettings,
                       QStringLiteral("Internal RC Oscillator Value"), {}, {}, {},
                       QStringLiteral("_OSC_INTERNAL_RC_4MHZ,_OSC_INTERNAL_RC_8MHZ,"
                                      "_OSC_INTERNAL_RC_12MHZ"),
                       QStringLiteral("\"Fast 4 MHz RC Oscillator\",\"Fast 8 MHz RC Oscillator\","
                                      "\"Fast 12 MHz RC Oscillator\""),
                       QStringLiteral("2"), QStringLiteral("SETTINGS"), QStringLiteral("IRCOSC"),
                       QStringLiteral("Value"));
    p.AddComboStrField(main, QStringLiteral("CLKSRC"), true, kMainClockSettings,
                       QStringLiteral("Master Clock Source"), {}, {}, {},
                       QStringLiteral("_CLK_SLOW_CLOCK,_CLK_MAIN_CLOCK,_CLK_PLLA_OUTPUT,"
                                      "_CLK_UPLL_OUTPUT"),
                       QStringLiteral("\"Slow Clock\",\"Main Clock (Oscillator)\","
                                      "\"PLLA Output Clock\",\"USB PLL Output Clock\""),
                       QStringLiteral("2"), QStringLiteral("SETTINGS"),
                       QStringLiteral("CLK_SOURCE"), QStringLiteral("Value"));
    p.AddComboStrField(main, QStringLiteral("CLKDIV"), true, kMainClockSettings,
                       QStringLiteral("Master Clock Divider"), {}, {}, {},
                       QStringLiteral("_CLK_DIV1,_CLK_DIV2,_CLK_DIV3,_CLK_DIV4,_CLK_DIV8,"
                                      "_CLK_DIV16,_CLK_DIV32,_CLK_DIV64"),
                       QStringLiteral("\"No Divider\",\"Clock / 2\",\"Clock / 3\",\"Clock / 4\","
                                      "\"Clock / 8\",\"Clock / 16\",\"Clock / 32\",\"Clock / 64\""),
                       QString::number(kShippedDivider), QStringLiteral("SETTINGS"),
                       QStringLiteral("CLK_DIVIDER"), QStringLiteral("Value"));
    p.AddCalcField(main, QStringLiteral("CCLK_INFO"), true, kInformations,
                   QStringLiteral("Master Clock"), {}, QStringLiteral("Mater Clock MCK"), {}, 0,
                   sam3x ? 84000000 : 64000000);
    const TClockLimit &plla = clockLimits(familyId(family)).pllOscillator;
    p.AddCalcField(main, QStringLiteral("PLLA_INFO"), true, kInformations,
                   QStringLiteral("PLLA Output Clock"), {}, {}, {}, qint64(plla.min), qint64(plla.max));

    TFields &flash = p.FlashPage;
    flash.Enabled = true;
    flash.Caption = QStringLiteral("Flash Controller Configuration");
    addFlashController(p, 0, sam3x);
    if (sam3x)
        addFlashController(p, 1, sam3x);

    AddMemoryAreasPage(p);
    addQuickPageFields(p, {"PLLMUL", "PLLDIV", "CLKDIV", "CCLK_INFO", "PLLA_INFO"});
}

// The UTMI (USB) PLL runs at 40 times the 12 MHz crystal.
constexpr qint64 kUtmiMultiplier = 40;

// The main clock (CKGR_MOR.MOSCSEL): the crystal, or the fast RC oscillator
// at the frequency IRCOSC chooses.
qint64 mainClock(P &p)
{
    const TFields &main = p.MainClockPage;
    if (familyInt(familyEditValue(main, "OSCSRC")) == 1)
        return familyCrystal(p);
    return sam3RcClock(familyInt(familyEditValue(main, "IRCOSC")));
}

// PLLA: main clock / DIVA x (MULA + 1); MULA 0 or DIVA 0 stops it.
qint64 pllaClock(qint64 main, qint64 m, qint64 n)
{
    return m == 0 || n == 0 ? 0 : familyMul(familyDiv(main, n), familyAdd(m, 1));
}

// The master clock's source (PMC_MCKR.CSS) as SysCfg sets it: a stopped
// PLLA, and the USB PLL of a SAM3S, leave the main clock.
qint64 masterSource(P &p, Family family, qint64 plla)
{
    const qint64 source = familyInt(familyEditValue(p.MainClockPage, "CLKSRC"));
    if ((source == 2 && plla == 0) || (source == 3 && family == Family::SAM3S))
        return 1;
    return source;
}

// The clock of that source, before the master clock divider.
qint64 masterSourceClock(P &p, qint64 source, qint64 main, qint64 plla)
{
    switch (source) {
    case 0:
        return kRtcClock;
    case 2:
        return plla;
    case 3:
        return familyMul(familyCrystal(p), kUtmiMultiplier);
    default:
        return main;
    }
}

void computeInfo(P &p, Family family)
{
    const TFields &main = p.MainClockPage;
    try {
        const qint64 entry = familyInt(familyEditValue(main, "CLKDIV"));
        const qint64 divisor = entry >= 0 && entry < kClockDividerCount ? kClockDivisors[entry] : 1;
        const qint64 clock = mainClock(p);
        const qint64 plla = pllaClock(clock, familyInt(familyEditValue(main, "PLLMUL")),
                                      familyInt(familyEditValue(main, "PLLDIV")));
        const qint64 source = masterSource(p, family, plla);
        setFamilyEditValue(main, "CCLK_INFO", familyDiv(masterSourceClock(p, source, clock, plla), divisor));
        setFamilyEditValue(main, "PLLA_INFO", plla);
        // PLLA's output is shown grey while the master clock does not come from it.
        familyField(main, QStringLiteral("PLLA_INFO")).Enabled = source == 2;
    } catch (const core::EVelmoraException &) {
        // A damaged value or a zero divider: the window shows the guard value.
        setFamilyEditValue(main, "CCLK_INFO", kNoClock);
    }
    UpdateMemoryAreasLock(p);
}

// What the chosen sources need: PLLA runs the shipped PLLA clock from the
// main clock, DIVA bringing it to the shipped PLLA input (SAM3S 4 MHz, SAM3X
// 12 MHz) or to itself when it is slower, MULA the rest; the master clock
// divider is the shipped "Clock / 2", or the first after it that keeps the
// master clock within its limit (the SAM3X USB PLL's 480 MHz: "Clock / 8").
TSourceValues sourceValues(P &p, Family family)
{
    const qint64 clock = mainClock(p);
    if (clock <= 0)
        return {};
    const TPllaSetting &shipped = kShippedPlla[int(family)];
    const qint64 input = kShippedCrystal / shipped.diva;
    const qint64 n = std::clamp<qint64>(clock / input, 1, 255);
    const qint64 m = std::clamp<qint64>(input * (shipped.mula + 1) / (clock / n) - 1, 1, 2047);
    const qint64 plla = pllaClock(clock, m, n);
    const qint64 undivided = masterSourceClock(p, masterSource(p, family, plla), clock, plla);
    const qint64 limit = clockLimits(familyId(family)).coreClock.max;
    int entry = kShippedDivider;
    while (entry < kClockDividerCount - 1 && undivided / kClockDivisors[entry] > limit)
        ++entry;
    return {{"PLLDIV", QString::number(n)}, {"PLLMUL", QString::number(m)}, {"CLKDIV", QString::number(entry)}};
}

void clockSourceChosen(P &p, Family family, TField &source, const QString &previous)
{
    if (source.Name != QLatin1String("OSCSRC") && source.Name != QLatin1String("IRCOSC") &&
        source.Name != QLatin1String("CLKSRC"))
        return;
    const auto values = [family](P &q) { return sourceValues(q, family); };
    followClockSource(p, source, previous, values);
    // A main clock below PLLA's lowest input cannot feed it at any divider
    // (the SAM3X from the 4 MHz fast RC): the master clock runs from the
    // main clock itself.
    TField &master = familyField(p.MainClockPage, QStringLiteral("CLKSRC"));
    if (&source == &master || master.EditValue != QLatin1String("2"))
        return;
    try {
        if (mainClock(p) >= clockLimits(familyId(family)).pllInput.min)
            return;
    } catch (const core::EVelmoraException &) {
        return;
    }
    master.EditValue = QStringLiteral("1");
    followClockSource(p, master, QStringLiteral("2"), values);
}

QString getPeripheralClock(const QString &, P &p)
{
    return familyEditValue(p.MainClockPage, "CCLK_INFO");
}

QString generateStartupCode(P &p, Family family)
{
    const TFields &main = p.MainClockPage;
    const TFields &flash = p.FlashPage;
    QString code;
    auto after = [&code](const QString &statement) {
        appendStatement(code, statement, TStatementBreak::After);
    };
    after(QStringLiteral("  SYSCFG_InitializeFlashController0(") + familyConstant(flash, "EFC0_FAM") +
          QStringLiteral(", ") + familyNumber(familyValue(flash, "EFC0_FWS")) + QStringLiteral(");"));
    if (family == Family::SAM3X)
        after(QStringLiteral("  SYSCFG_InitializeFlashController1(") +
              familyConstant(flash, "EFC1_FAM") + QStringLiteral(", ") +
              familyNumber(familyValue(flash, "EFC1_FWS")) + QStringLiteral(");"));
    if (familyValue(main, "WDTDIS") == QLatin1String("1"))
        after(QStringLiteral("  SYSCFG_DisableWatchdog;"));
    // The internal RC oscillator is named by its frequency constant.
    const QString oscillator = familyValue(main, "OSCSRC") == QLatin1String("0")
                                   ? familyConstant(main, "IRCOSC")
                                   : familyCrystalArgument(p);
    after(QStringLiteral("  SYSCFG_ConfigureMainOscillator(") + oscillator + QStringLiteral(", ") +
          familyConstant(main, "OSCSRC") + QStringLiteral(");"));
    // PLLA is set up and waited for only when the master clock is its output.
    if (familyValue(main, "CLKSRC") == QLatin1String("2")) {
        after(QStringLiteral("  SYSCFG_SetSystemPLL(") + familyNumber(familyValue(main, "PLLMUL")) +
              QStringLiteral(", ") + familyNumber(familyValue(main, "PLLDIV")) + QStringLiteral(");"));
        after(QStringLiteral("  while not SYSCFG_IsSystemPLLLocked do;"));
    }
    if (familyValue(main, "CLKDIV") != QLatin1String("0"))
        after(QStringLiteral("  SYSCFG_SetSystemClockDivider(") + familyConstant(main, "CLKDIV") +
              QStringLiteral(");"));
    after(QStringLiteral("  SYSCFG_SetSystemClockSource(") + familyConstant(main, "CLKSRC") +
          QStringLiteral(");"));
    appendStatement(code, QStringLiteral("  SYSCFG_DeviceStartup;"), TStatementBreak::None);
    return code;
}

} // namespace

TDeviceFamilyRoutines SAM3SFamilyRoutines()
{
    return {[](P &p) { buildPages(p, Family::SAM3S); }, [](P &p) { computeInfo(p, Family::SAM3S); },
            getPeripheralClock,
            [](P &p) { return generateStartupCode(p, Family::SAM3S); }, nullptr,
            [](P &p, TField &source, const QString &previous) {
                clockSourceChosen(p, Family::SAM3S, source, previous);
            }};
}

TDeviceFamilyRoutines SAM3XFamilyRoutines()
{
    return {[](P &p) { buildPages(p, Family::SAM3X); }, [](P &p) { computeInfo(p, Family::SAM3X); },
            getPeripheralClock,
            [](P &p) { return generateStartupCode(p, Family::SAM3X); }, nullptr,
            [](P &p, TField &source, const QString &previous) {
                clockSourceChosen(p, Family::SAM3X, source, previous);
            }};
}

} // namespace velmora::toolchain

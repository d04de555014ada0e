/*
 * Models the clock tree of two chip families: it builds their settings pages, works out the
 * resulting clocks and writes the start-up statements. The page builder creates fields by name and
 * the other routines look them up by those names, so the pages must exist before anything else
 * runs. The compute routines turn edit values into the read-only INFO fields, and the peripheral
 * clock queries read those fields, so a query is as fresh as the last computation. Most logic is
 * shared and takes a Family argument, because the same entry number can mean different sources in
 * the two families.
 */
#include "toolchain/startup/LPC13xxFamilies.h"

#include "toolchain/startup/ClockLimits.h"

#include "core/data/TovalekUtils.h"
#include "core/xml/XMLParser.h"

namespace velmora::toolchain {

namespace {

using P = TDeviceStartupProperties;

// Lists both families use (constants first, then the entries shown).
const QString kOscillatorConstants = QStringLiteral("_OSC_INTERNAL_RC,_OSC_SYSTEM");
// Paired by position with kOscillatorConstants. Entry 1 is the one pllInputClock tests for, so the
// order of both lists matters to the calculation too.
const QString kOscillatorEntries =
    QStringLiteral("\"Internal RC Oscillator\",\"System Oscillator(External)\"");
// Twelve entries, matched by position with both constant lists below and with kDividerDivisors. A
// new or moved entry has to be changed in all four places, or the clock shown and the constant
// written will disagree.
const QString kDividerEntries = QStringLiteral(
    "Disabled,\"Main Clock / 1\",\"Main Clock / 2\",\"Main Clock / 3\",\"Main Clock / 4\","
    "\"Main Clock / 6\",\"Main Clock / 8\",\"Main Clock / 10\",\"Main Clock / 16\","
    "\"Main Clock / 24\",\"Main Clock / 32\",\"Main Clock / 64\"");
const QString kPeripheralDividerConstants = QStringLiteral(
    "_PCLK_DISABLED,_PCLK_DIV1,_PCLK_DIV2,_PCLK_DIV3,_PCLK_DIV4,_PCLK_DIV6,_PCLK_DIV8,"
    "_PCLK_DIV10,_PCLK_DIV16,_PCLK_DIV24,_PCLK_DIV32,_PCLK_DIV64");
// Used for the LPC13xx system divider. The LPC15xx takes a plain number there and needs no such
// list.
const QString kSystemDividerConstants = QStringLiteral(
    "_SYSCLK_DISABLED,_SYSCLK_DIV1,_SYSCLK_DIV2,_SYSCLK_DIV3,_SYSCLK_DIV4,_SYSCLK_DIV6,"
    "_SYSCLK_DIV8,_SYSCLK_DIV10,_SYSCLK_DIV16,_SYSCLK_DIV24,_SYSCLK_DIV32,_SYSCLK_DIV64");
// The divisor of each divider entry; entry 0 (disabled) has none.
const qint64 kDividerDivisors[] = {0, 1, 2, 3, 4, 6, 8, 10, 16, 24, 32, 64};
// Taken from the array, so the range checks in entryDivisor and lpc1300ComputeInfo follow the
// table when it grows.
constexpr int kDividerEntryCount = int(sizeof kDividerDivisors / sizeof kDividerDivisors[0]);

const QString kMainClockSettings = QStringLiteral("Main Clock Settings");
const QString kInformations = QStringLiteral("Informations");
const QString kPeripheralClock = QStringLiteral("Peripheral Clock");

// Decides how MAINCLKSRC is read: entry 3 is the PLL's output on the LPC1300 but the PLL's input
// on the LPC1500, whose PLL output is entry 4.
enum class Family { LPC1300, LPC1500 };

// The divisor of a divider entry that has one (1 to 11), 0 otherwise.
qint64 entryDivisor(const QString &entry)
{
    // The fallback -1 fails the range test below and so ends as 0, like the disabled entry.
    // Callers must test for 0 before dividing. An entry is a position, not a divisor: entry 7
    // gives 10.
    const qint64 index = familyIntDef(entry, -1);
    return index >= 1 && index < kDividerEntryCount ? kDividerDivisors[index] : 0;
}

// The clock entering the system PLL (SYSPLLCLKSEL): the system oscillator
// (the crystal) for entry 1, the IRC otherwise.
qint64 pllInputClock(P &p)
{
    if (familyInt(familyEditValue(p.MainClockPage, "PLLSRC")) == 1)
        return familyCrystal(p);
    return kLpcIrcClock;
}

// The PLL's output: its input times M.
qint64 pllOutputClock(P &p)
{
    // PLLDIV has no part in this product; it only enters the oscillator frequency in
    // computeOutputs. With a 12 MHz crystal and the default multiplier 6 the output is 72 MHz.
    return familyMul(pllInputClock(p), familyInt(familyEditValue(p.MainClockPage, "PLLMUL")));
}

// The main clock, from the source MAINCLKSRC selects (MAINCLKSEL on the
// LPC13xx, MAINCLKSELA and MAINCLKSELB on the LPC15xx).
qint64 mainClock(P &p, Family family)
{
    // The PLL output has no case of its own in either switch. It is the default, so an entry
    // number outside the list is also treated as the PLL output.
    const qint64 source = familyInt(familyEditValue(p.MainClockPage, "MAINCLKSRC"));
    if (family == Family::LPC1300) {
        switch (source) {
        case 0:
            return kLpcIrcClock;
        // This entry follows PLLSRC: with PLLSRC at 0 the result is the IRC clock, with 1 the
        // crystal.
        case 1: // the PLL's input
            return pllInputClock(p);
        case 2:
            return kLpc1300WatchdogClock;
        default:
            return pllOutputClock(p);
        }
    }
    switch (source) {
    case 0:
        return kLpcIrcClock;
    case 1:
        return familyCrystal(p);
    case 2:
        return kLpc1500WatchdogClock;
    // Unlike entry 1, which takes the crystal directly, this one depends on PLLSRC.
    case 3:
        return pllInputClock(p);
    case 5:
        return kRtcClock;
    default:
        return pllOutputClock(p);
    }
}

// The peripheral clock of a divider row: the main clock through its divisor.
TCommentProvider peripheralComment(Family family)
{
    // The family is captured by value because the returned function outlives this call. It
    // recalculates from the edit values instead of reading CLKOUT_INFO, so its text does not
    // depend on the compute routine having run first.
    return [family](P &p, TField &field) {
        const qint64 divisor = entryDivisor(field.EditValue);
        if (divisor == 0)
            return QString();
        // The system clock divider is left out on purpose of the formula: the divisor applies to
        // the main clock. A main clock of 72 MHz with entry 2 gives 36000000 before the digits are
        // grouped.
        return QStringLiteral("PCLK = ") +
               core::GroupDigits(QString::number(familyDiv(mainClock(p, family), divisor))) +
               QStringLiteral(" Hz");
    };
}

// Adds one LPC13xx divider row. The field's name carries a leading underscore because
// lpc1300GenerateStartupCode prints that name unchanged as the first argument of its statement;
// the element name goes without it.
void addDivider(P &p, const char *peripheral)
{
    const QString element = QStringLiteral("PCLK_") + QLatin1String(peripheral);
    // The default entry 0 means disabled, for which the comment is empty and no statement is
    // generated.
    p.AddComboStrField(p.PeripheralClockPage, QLatin1Char('_') + element, true, kPeripheralClock,
                       QLatin1String(peripheral) + QStringLiteral(" Clock Divider"), {}, {},
                       peripheralComment(Family::LPC1300), kPeripheralDividerConstants, kDividerEntries,
                       QStringLiteral("0"), element, QStringLiteral("Divider"), QString());
}

// Creates the fields of both families. The PLL, flash and INFO fields have the same names in each,
// which is what lets computeOutputs and clockStatements serve both; the main clock list, the
// system divider and the peripheral rows differ.
void buildPages(P &p, Family family)
{
    TFields &main = p.MainClockPage;
    main.Enabled = true;
    main.Caption = QStringLiteral("Main Clock Configuration");
    const QString pll = QStringLiteral("Phase Locked Loop");
    const QString dividers = QStringLiteral("1,2,4,8");
    // The spins offer what the part takes (MSEL; SYSAHBCLKDIV 0 would stop the clock).
    const TClockLimits &limits =
        clockLimits(family == Family::LPC1300 ? TDeviceFamilyId::LPC1300 : TDeviceFamilyId::LPC1500);
    // With a 12 MHz crystal the defaults (multiplier 6, divider 2) give 72 MHz out and 72 x 2 x 2
    // = 288 MHz for the PLL's oscillator, inside the bounds of FCCO_INFO.
    p.AddSpinField(main, QStringLiteral("PLLMUL"), true, pll, QStringLiteral("PLL Multiplier"), {},
                   {}, {}, qint32(limits.multiplier.min), qint32(limits.multiplier.max), 1, QStringLiteral("6"), QStringLiteral("PLL"),
                   QStringLiteral("Multiplier"), QStringLiteral("Value"));
    // The same list serves as values and as shown texts, so the edit value is the divider itself
    // and not an entry number. computeOutputs multiplies by it directly.
    p.AddComboIntField(main, QStringLiteral("PLLDIV"), true, pll, QStringLiteral("PLL Divider"), {},
                       {}, {}, dividers, dividers, QStringLiteral("2"), QStringLiteral("PLL"),
                       QStringLiteral("Divider"), QStringLiteral("Value"));
    p.AddComboStrField(main, QStringLiteral("PLLSRC"), true, pll,
                       QStringLiteral("PLL Clock Source"), {}, {}, {}, kOscillatorConstants,
                       kOscillatorEntries, QStringLiteral("1"), QStringLiteral("PLL"),
                       QStringLiteral("Source"), QStringLiteral("Value"));
    addOscillatorRangeField(p);
    if (family == Family::LPC1300) {
        // The order of these entries is fixed by the LPC1300 switch in mainClock, and entry 3, the
        // PLL output, is also tested by number in computeOutputs and clockStatements.
        p.AddComboStrField(main, QStringLiteral("MAINCLKSRC"), true, kMainClockSettings,
                           QStringLiteral("Main Clock Source"), {}, {}, {},
                           QStringLiteral("_MAINCLK_INTERNAL_RC,_MAINCLK_SYSTEM_OSC,"
                                          "_MAINCLK_WATCHDOG_OSC,_MAINCLK_PLL_OUTPUT"),
                           QStringLiteral("\"Internal RC Oscillator\",\"System Oscillator(External)\","
                                          "\"Watchdog Oscillator\",\"PLL Output Clock\""),
                           QStringLiteral("3"), QStringLiteral("SETTINGS"),
                           QStringLiteral("MAIN_CLK_SOURCE"), QStringLiteral("Value"));
        // Here CLKDIV holds a position in the divider list: entry 5 stands for a division by 6.
        // The LPC15xx field of the same name holds the divisor itself.
        p.AddComboStrField(main, QStringLiteral("CLKDIV"), true, kMainClockSettings,
                           QStringLiteral("System Clock Divider"), {}, {}, {},
                           kSystemDividerConstants, kDividerEntries, QStringLiteral("1"),
                           QStringLiteral("SETTINGS"), QStringLiteral("CLK_DIVIDER"),
                           QStringLiteral("Value"));
    } else {
        // The PLL output is entry 4 and the RTC oscillator entry 5; mainClock and the two tests
        // for a running PLL rely on these positions.
        p.AddComboStrField(
            main, QStringLiteral("MAINCLKSRC"), true, kMainClockSettings,
            QStringLiteral("Main Clock Source"), {}, {}, {},
            QStringLiteral("_MAINCLK_INTERNAL_RC_MAINCLKSELA,_MAINCLK_SYSTEM_MAINCLKSELA,"
                           "_MAINCLK_WATCHDOG_MAINCLKSELA,_MAINCLK_PLL_INPUT,_MAINCLK_PLL_OUTPUT,"
                           "_MAINCLK_RTC_OSC"),
            QStringLiteral("\"Internal RC Oscillator (MAINCLKSELA)\","
                           "\"System Oscillator(External)(MAINCLKSELA)\","
                           "\"Watchdog Oscillator (MAINCLKSELA)\",\"PLL Input Clock\","
                           "\"PLL Output Clock\",\"RTC Oscillator\""),
            QStringLiteral("4"), QStringLiteral("SETTINGS"), QStringLiteral("MAIN_CLK_SOURCE"),
            QStringLiteral("Value"));
        // A plain divisor from 1 to 255, which lpc1500ComputeInfo divides by and the generator
        // prints as a number.
        p.AddSpinField(main, QStringLiteral("CLKDIV"), true, kMainClockSettings,
                       QStringLiteral("System Clock Divider"), {}, {}, {}, 1, 255, 1,
                       QStringLiteral("1"), QStringLiteral("SETTINGS"),
                       QStringLiteral("CLK_DIVIDER"), QStringLiteral("Value"));
    }
    p.AddCalcField(main, QStringLiteral("CCLK_INFO"), true, kInformations,
                   QStringLiteral("System Clock"), {},
                   QStringLiteral("CPU Clock, Peripherals Clock"), {}, 0, 72000000);
    // The main clock is taken ahead of the system divider, so its upper bound may lie above that
    // of CCLK_INFO.
    p.AddCalcField(main, QStringLiteral("CLKOUT_INFO"), true, kInformations,
                   QStringLiteral("Main Clock Output"), {}, {}, {}, 0, 100000000);
    p.AddCalcField(main, QStringLiteral("FCCO_INFO"), true, kInformations,
                   QStringLiteral("Current Controlled Clock"), {},
                   QStringLiteral("Current Controlled Clock FCCO"), {}, 156000000, 320000000);

    TFields &peripheral = p.PeripheralClockPage;
    peripheral.Enabled = true;
    peripheral.Caption = QStringLiteral("Peripheral Clock Configuration");
    if (family == Family::LPC1300) {
        addDivider(p, "SSP0");
        // The template name decides whether there is a second SSP row, so StartupResource has to
        // be set before the pages are built.
        if (p.StartupResource == QLatin1String("STARTUP_LPC13U00"))
            addDivider(p, "SSP1");
        addDivider(p, "UART0");
        addDivider(p, "WDT");
    } else {
        // Filled by lpc1500ComputeInfo and returned as it stands by lpc1500GetPeripheralClock.
        p.AddCalcField(peripheral, QStringLiteral("PCLK_INFO"), true, kPeripheralClock,
                       kPeripheralClock, {}, {}, {}, 0,
                       qint64(clockLimits(TDeviceFamilyId::LPC1500).peripheralClock.max));
        p.AddComboStrField(peripheral, QStringLiteral("_PCLK_UART"), true, kPeripheralClock,
                           QStringLiteral("UART Clock Divider"), {}, {}, peripheralComment(Family::LPC1500),
                           kPeripheralDividerConstants, kDividerEntries, QStringLiteral("0"),
                           QStringLiteral("PCLK_UART"), QStringLiteral("Divider"), QString());
    }

    TFields &flash = p.FlashPage;
    flash.Enabled = true;
    flash.Caption = QStringLiteral("Flash Acceleration Settings");
    // The constant list starts with a comma, so entry 0, the default, pairs with an empty
    // constant. appendFlashStatement leaves that entry out, which keeps an empty argument from
    // being printed.
    p.AddComboStrField(flash, QStringLiteral("FLASHCFG"), true, QStringLiteral("Flash Acceleration"),
                       QStringLiteral("Flash Acceleration Timing Access"), {}, {}, {},
                       QStringLiteral(",_FLASH_ACCESS_1_CLOCK,_FLASH_ACCESS_2_CLOCKS,"
                                      "_FLASH_ACCESS_3_CLOCKS"),
                       QStringLiteral("\"Default (Clock x 3)\",\"Clock x 1\",\"Clock x 2\","
                                      "\"Clock x 3\""),
                       QStringLiteral("0"), QStringLiteral("FLASH_ACCEL"), QStringLiteral("Timing"),
                       QStringLiteral("Value"));

    AddMemoryAreasPage(p);
    // Both families have all six of these fields, so one list of names is enough; the call follows
    // the code that adds them.
    addQuickPageFields(p, {"PLLMUL", "PLLDIV", "CLKDIV", "CCLK_INFO", "CLKOUT_INFO", "FCCO_INFO"});
}

// CLKOUT_INFO (the main clock) and FCCO_INFO (the PLL's oscillator, 2 x P
// times its output), the part both families compute alike; the main clock.
qint64 computeOutputs(P &p, Family family)
{
    // The const covers the page, not the fields reached through it: their edit values and Enabled
    // flags are still changed below.
    const TFields &main = p.MainClockPage;
    const qint64 clock = mainClock(p, family);
    setFamilyEditValue(main, "CLKOUT_INFO", clock);
    // The PLL's oscillator is shown grey while the main clock does not come
    // through the PLL: its range does not matter then.
    const qint64 source = familyInt(familyEditValue(main, "MAINCLKSRC"));
    familyField(main, QStringLiteral("FCCO_INFO")).Enabled = source == (family == Family::LPC1300 ? 3 : 4);
    const qint64 postDivider = familyInt(familyEditValue(main, "PLLDIV"));
    // Worked out even while the PLL is not in use; the field is then merely greyed. An output of
    // 72 MHz with divider 2 gives 288 MHz.
    setFamilyEditValue(main, "FCCO_INFO", familyMul(familyMul(pllOutputClock(p), 2), postDivider));
    return clock;
}

void lpc1300ComputeInfo(P &p)
{
    const TFields &main = p.MainClockPage;
    // This also refreshes CLKOUT_INFO and FCCO_INFO, which therefore are up to date even when the
    // divider below is disabled or rejected.
    const qint64 clock = computeOutputs(p, Family::LPC1300);
    // A disabled divider (entry 0) leaves the system clock as it was.
    const QString &d = familyEditValue(main, "CLKDIV");
    if (d != QLatin1String("0")) {
        const qint64 index = familyInt(d);
        // Guards the table access: entries 0 to 11 exist, and a number outside them raises a list
        // error before CCLK_INFO is touched.
        if (index < 0 || index >= kDividerEntryCount)
            throw core::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        // Entry 5 looks up the divisor 6, so a 72 MHz main clock gives a 12 MHz system clock.
        setFamilyEditValue(main, "CCLK_INFO", familyDiv(clock, kDividerDivisors[index]));
    }
    UpdateMemoryAreasLock(p);
}

void lpc1500ComputeInfo(P &p)
{
    const TFields &main = p.MainClockPage;
    // This local hides the function mainClock for the rest of the body.
    const qint64 mainClock = computeOutputs(p, Family::LPC1500);
    const QString &d = familyEditValue(main, "CLKDIV");
    // At "0" both the system clock and the peripheral clock keep their earlier values, and no
    // division by zero is attempted.
    if (d != QLatin1String("0")) {
        const qint64 clock = familyDiv(mainClock, familyInt(d));
        setFamilyEditValue(main, "CCLK_INFO", clock);
        // The peripherals share the system clock here, so the same figure goes into both fields.
        setFamilyEditValue(p.PeripheralClockPage, "PCLK_INFO", clock);
    }
    UpdateMemoryAreasLock(p);
}

// Gives three kinds of answer: "0" for a peripheral without a divider row, an empty text for a
// disabled or unreadable divider, and otherwise the clock in Hz.
QString lpc1300GetPeripheralClock(const QString &peripheral, P &p)
{
    const TField *field = findPeripheralDivider(p, peripheral);
    if (field == nullptr)
        return QStringLiteral("0");
    const qint64 divisor = entryDivisor(field->EditValue);
    if (divisor == 0)
        return QString();
    // Reads the result of lpc1300ComputeInfo instead of recalculating, so that routine must have
    // run since the last edit. 72 MHz with entry 3 gives "24000000".
    const qint64 output = familyEditValue(p.MainClockPage, "CLKOUT_INFO").toLongLong();
    return QString::number(familyDiv(output, divisor));
}

// The peripheral's name is ignored, since one clock applies whichever is asked for.
QString lpc1500GetPeripheralClock(const QString &, P &p)
{
    return familyEditValue(p.PeripheralClockPage, "PCLK_INFO");
}

// Statements 1 to 5, alike in both families. The PLL is set up and waited
// for only when the main clock is its output: a PLL that feeds nothing stays
// powered down (its settings need not be in its range, nor would it lock).
QString clockStatements(P &p, Family family)
{
    const TFields &main = p.MainClockPage;
    QString code;
    auto after = [&code](const QString &statement) {
        appendStatement(code, statement, TStatementBreak::After);
    };
    // The statement order follows the hardware: the oscillator is configured before it feeds the
    // PLL, and the PLL has to be locked before the main clock is switched over to it.
    after(QStringLiteral("  SYSCFG_ConfigureMainOscillator(") + familyCrystalArgument(p) +
          QStringLiteral(", ") + familyConstant(main, "OSCRANGE") + QStringLiteral(");"));
    after(QStringLiteral("  SYSCFG_SetSystemPLLClockSource(") + familyConstant(main, "PLLSRC") +
          QStringLiteral(");"));
    // The entry number must agree with the default case of mainClock, or the code would wait for a
    // PLL the calculation takes as unused, or the reverse.
    if (familyValue(main, "MAINCLKSRC") == QLatin1String(family == Family::LPC1300 ? "3" : "4")) {
        after(QStringLiteral("  SYSCFG_SetSystemPLL(") + familyNumber(familyValue(main, "PLLMUL")) +
              QStringLiteral(", ") + familyNumber(familyValue(main, "PLLDIV")) + QStringLiteral(");"));
        after(QStringLiteral("  while not SYSCFG_IsSystemPLLLocked do;"));
    }
    after(QStringLiteral("  SYSCFG_SetMainClockSource(") + familyConstant(main, "MAINCLKSRC") +
          QStringLiteral(");"));
    return code;
}

// The break goes before the statement because both callers end their text with
// SYSCFG_DeviceStartup and no break.
void appendFlashStatement(QString &code, P &p)
{
    if (familyValue(p.FlashPage, "FLASHCFG") != QLatin1String("0"))
        appendStatement(code,
                        QStringLiteral("  SYSCFG_SetFlashAccelerator(") +
                            familyConstant(p.FlashPage, "FLASHCFG") + QStringLiteral(");"),
                        TStatementBreak::Before);
}

QString lpc1300GenerateStartupCode(P &p)
{
    QString code = clockStatements(p, Family::LPC1300);
    appendStatement(code,
                    QStringLiteral("  SYSCFG_SetSystemClockDivider(") +
                        familyConstant(p.MainClockPage, "CLKDIV") + QStringLiteral(");"),
                    TStatementBreak::After);
    // No break is added here, as the statements that may follow are optional and each brings its
    // own; with none of them the text ends cleanly.
    appendStatement(code, QStringLiteral("  SYSCFG_DeviceStartup;"), TStatementBreak::None);
    for (const TField *field : p.PeripheralClockPage.Fields) {
        if (field->Value == QLatin1String("0"))
            continue;
        // For UART0 at entry 1 this writes the arguments _PCLK_UART0 and _PCLK_DIV1: the first is
        // the field's name, the second its list constant.
        appendStatement(code,
                        QStringLiteral("  SYSCFG_SetPeripheralClockDivider(") + field->Name +
                            QStringLiteral(", ") + familyConstant(*field) + QStringLiteral(");"),
                        TStatementBreak::Before);
    }
    appendFlashStatement(code, p);
    return code;
}

QString lpc1500GenerateStartupCode(P &p)
{
    QString code = clockStatements(p, Family::LPC1500);
    appendStatement(code,
                    QStringLiteral("  SYSCFG_SetSystemClockDivider(") +
                        familyNumber(familyValue(p.MainClockPage, "CLKDIV")) + QStringLiteral(");"),
                    TStatementBreak::After);
    // The field is named directly instead of looping over the page, because the page also holds
    // PCLK_INFO, which is not a divider. The statement comes ahead of SYSCFG_DeviceStartup and so
    // needs its break after it.
    if (familyValue(p.PeripheralClockPage, "_PCLK_UART") != QLatin1String("0"))
        appendStatement(code,
                        QStringLiteral("  SYSCFG_SetPeripheralClockDivider(_PCLK_UART, ") +
                            familyConstant(p.PeripheralClockPage, "_PCLK_UART") + QStringLiteral(");"),
                        TStatementBreak::After);
    appendStatement(code, QStringLiteral("  SYSCFG_DeviceStartup;"), TStatementBreak::None);
    appendFlashStatement(code, p);
    return code;
}

} // namespace

// The lambda fixes the family for the shared page builder; the other routines already belong to
// one family.
TDeviceFamilyRoutines LPC1300FamilyRoutines()
{
    return {[](P &p) { buildPages(p, Family::LPC1300); }, lpc1300ComputeInfo,
            lpc1300GetPeripheralClock, lpc1300GenerateStartupCode, nullptr};
}

TDeviceFamilyRoutines LPC1500FamilyRoutines()
{
    return {[](P &p) { buildPages(p, Family::LPC1500); }, lpc1500ComputeInfo,
            lpc1500GetPeripheralClock, lpc1500GenerateStartupCode, nullptr};
}

} // namespace velmora::toolchain

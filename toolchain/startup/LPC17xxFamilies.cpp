/*
 * Provides the settings pages, clock calculation, peripheral clock query and start-up statements
 * of two related chip families, each with its own set of functions. In both, the page builder
 * creates named fields, the compute routine turns their edit values into the INFO fields, and the
 * generator prints the chosen settings as statements in the order the hardware needs them. The
 * first family always derives its core clock from PLL0 and refits the multiplier when another
 * source is chosen. The second can bypass PLL0, so its calculation and its statements both depend
 * on MAINCLKSRC.
 */
#include "toolchain/startup/LPC17xxFamilies.h"

#include "core/data/TovalekUtils.h"
#include "toolchain/startup/ClockLimits.h"

#include <algorithm>

namespace velmora::toolchain {

namespace {

using P = TDeviceStartupProperties;

// Entry 0 is disable and entry 1 enable, matching the False and True of the list below by
// position.
const QString kEnableConstants = QStringLiteral("_OSC_DISABLE,_OSC_ENABLE");
const QString kEnableEntries = QStringLiteral("False,True");

const QString kMainClockSettings = QStringLiteral("Main Clock Settings");
const QString kInformations = QStringLiteral("Informations");

// A list field's constant as it is held; unlike familyConstant an entry
// without one gives an empty text here.
QString siv(const TFields &page, const char *name)
{
    // The generators use this for list fields, and familyValue where the number itself is the
    // argument.
    return familyField(page, QLatin1String(name)).GetSysInitValue();
}

// --- LPC175x/176x -----------------------------------------------------------

struct PeripheralDivider
{
    // The element name without a leading underscore; the field made from it gets one in front, as
    // the generated statement needs.
    const char *element;
    // The words shown to the user, to which " Clock Divider" is appended.
    const char *text;
};

// The rows shown under "Peripheral Clock 0". The table only names the rows: the choices and the
// default are the same for each and are set in lpc1760BuildPages.
const PeripheralDivider kLpc1760Clock0[] = {
    {"PCLK_WDT", "WDT"},     {"PCLK_TMR0", "TIMER0"}, {"PCLK_TMR1", "TIMER1"},
    {"PCLK_UART0", "UART0"}, {"PCLK_UART1", "UART1"}, {"PCLK_PWM1", "PWM1"},
    {"PCLK_I2C0", "I2C0"},   {"PCLK_SPI0", "SPI0"},   {"PCLK_RTC", "RTC"},
    {"PCLK_SSP1", "SSP1"},   {"PCLK_DAC", "DAC"},     {"PCLK_ADC", "ADC"},
    {"PCLK_CAN1", "CAN1"},   {"PCLK_CAN2", "CAN2"},   {"PCLK_ACF", "ACF"},
};

// The rows shown under "Peripheral Clock 1". Text and element may differ, as with PCLK_TMR2, which
// is shown as TIMER2.
const PeripheralDivider kLpc1760Clock1[] = {
    {"PCLK_QEI", "Quadrature Encoder"}, {"PCLK_GPIO", "GPIO"},     {"PCLK_PCB", "PCB"},
    {"PCLK_I2C1", "I2C1"},              {"PCLK_SSP0", "SSP0"},     {"PCLK_TMR2", "TIMER2"},
    {"PCLK_TMR3", "TIMER3"},            {"PCLK_UART2", "UART2"},   {"PCLK_UART3", "UART3"},
    {"PCLK_I2C2", "I2C2"},              {"PCLK_I2S", "I2S"},       {"PCLK_RIT", "RIT"},
    {"PCLK_SYSCON", "SYSCON"},          {"PCLK_MCPWM", "MCPWM"},
};

// The divisor of a peripheral divider entry.
qint64 lpc1760Divisor(const QString &entry)
{
    // An entry is a list position, not a divisor: "2" is CCLK itself, "3" a half and "4" an
    // eighth. Entries "0" (default) and "1" both mean a quarter, as does any other text, so the
    // result is never 0 and callers can divide by it without a test.
    if (entry == QLatin1String("2"))
        return 1;
    if (entry == QLatin1String("3"))
        return 2;
    if (entry == QLatin1String("4"))
        return 8;
    return 4;
}

// The clock PLL0 is fed from (CLKSRCSEL): the IRC (entry 0), the main
// oscillator's crystal (entry 1) or the RTC oscillator (entry 2).
qint64 lpc1760PllInput(P &p)
{
    // An entry number other than 1 or 2 counts as the IRC. This family has an IRC constant of its
    // own, separate from the kLpcIrcClock used for the LPC177x/178x.
    switch (familyInt(familyEditValue(p.MainClockPage, "CLKSRC"))) {
    case 1:
        return familyCrystal(p);
    case 2:
        return kRtcClock;
    default:
        return kLpc1760IrcClock;
    }
}

// F = input * M * 2 / N from the edit values.
qint64 lpc1760Fcco(P &p)
{
    const qint64 x = lpc1760PllInput(p);
    const qint64 m = familyInt(familyEditValue(p.MainClockPage, "PLLMUL"));
    const qint64 n = familyInt(familyEditValue(p.MainClockPage, "PLLDIV"));
    // Both multiplications come before the division, so a remainder is dropped once at most and
    // not scaled up afterwards.
    return familyDiv(familyMul(familyMul(x, m), 2), n);
}

// CLKDIV holds one less than the divisor, hence the added 1: the default 3 divides by 4 and turns
// 288 MHz into 72 MHz. The caller passes FCCO in, so that a single value can serve both INFO
// fields.
qint64 lpc1760CoreClock(P &p, qint64 fcco)
{
    const qint64 d = familyInt(familyEditValue(p.MainClockPage, "CLKDIV"));
    return familyDiv(fcco, familyAdd(d, 1));
}

// Starts from the edit values and not from CCLK_INFO, so the text is right even before
// lpc1760ComputeInfo has run. A 72 MHz core clock with the default entry gives 18000000 before
// grouping.
QString lpc1760PeripheralComment(P &p, TField &field)
{
    const qint64 clock = lpc1760CoreClock(p, lpc1760Fcco(p));
    const qint64 pclk = familyDiv(clock, lpc1760Divisor(field.EditValue));
    return QStringLiteral("PCLK = ") + core::GroupDigits(QString::number(pclk)) + QStringLiteral(" Hz");
}

// Creates the fields the other lpc1760 functions look up by name. The defaults belong together:
// changing one of them also affects kLpc1760ShippedFcco, which repeats the frequency they produce
// from a 12 MHz crystal.
void lpc1760BuildPages(P &p)
{
    TFields &main = p.MainClockPage;
    main.Enabled = true;
    main.Caption = QStringLiteral("Main Clock Configuration");
    const QString pll = QStringLiteral("Phase Locked Loop");
    // The spins offer what PLL0 takes (the multiplier's top follows the
    // clock source, lpc1760ComputeInfo).
    const TClockLimits &limits = clockLimits(TDeviceFamilyId::LPC1760);
    // The upper limit given here is a starting value for the crystal and the IRC;
    // lpc1760ComputeInfo replaces it on each run according to CLKSRC.
    p.AddSpinField(main, QStringLiteral("PLLMUL"), true, pll, QStringLiteral("PLL Multiplier"), {},
                   {}, {}, qint32(limits.multiplier.min), qint32(limits.multiplier.max), 1,
                   QStringLiteral("12"), QStringLiteral("PLL"),
                   QStringLiteral("Multiplier"), QStringLiteral("Value"));
    p.AddSpinField(main, QStringLiteral("PLLDIV"), true, pll, QStringLiteral("PLL Divider"), {}, {},
                   {}, qint32(limits.divider.min), qint32(limits.divider.max), 1, QStringLiteral("1"), QStringLiteral("PLL"),
                   QStringLiteral("Divider"), QStringLiteral("Value"));
    // The positions are used as numbers elsewhere: lpc1760PllInput picks the frequency by them,
    // and entry 2, the RTC oscillator, selects the wider multiplier range.
    p.AddComboStrField(main, QStringLiteral("CLKSRC"), true, kMainClockSettings,
                       QStringLiteral("PLL Clock Source"), {}, {}, {},
                       QStringLiteral("_OSC_INTERNAL_RC,_OSC_EXTERNAL,_OSC_RTC"),
                       QStringLiteral("\"Internal RC Oscillator\",\"External Oscillator\","
                                      "\"RTC Oscillator\""),
                       QStringLiteral("1"), QStringLiteral("SETTINGS"),
                       QStringLiteral("CLK_SOURCE"), QStringLiteral("Value"));
    p.AddComboStrField(main, QStringLiteral("OSCEN"), true, kMainClockSettings,
                       QStringLiteral("Enable Main Oscillator"), {}, {}, {}, kEnableConstants,
                       kEnableEntries, QStringLiteral("1"), QStringLiteral("SETTINGS"),
                       QStringLiteral("OSC_ENABLE"), QStringLiteral("Value"));
    addOscillatorRangeField(p);
    // Starting at 1 with a step of 2 gives odd values, and since the divisor is one more than the
    // value, the stepping yields even divisors: 1, 3 and 5 stand for 2, 4 and 6.
    p.AddSpinField(main, QStringLiteral("CLKDIV"), true, kMainClockSettings,
                   QStringLiteral("Core Clock Divider"), {}, {}, {}, 1, 255, 2,
                   QStringLiteral("3"), QStringLiteral("SETTINGS"), QStringLiteral("CLK_DIVIDER"),
                   QStringLiteral("Value"));
    // The upper bound depends on the part: a device with the 120MHZ define may reach 120 MHz,
    // others 100 MHz. The defines must therefore be known before the pages are built.
    p.AddCalcField(main, QStringLiteral("CCLK_INFO"), true, kInformations,
                   QStringLiteral("Core Clock"), {}, QStringLiteral("Core Clock CCLK"), {}, 0,
                   p.HasDefine(QStringLiteral("120MHZ")) ? 120000000 : 100000000);
    // The default settings with a 12 MHz crystal give 288 MHz, near the lower end of these bounds.
    p.AddCalcField(main, QStringLiteral("FCCO_INFO"), true, kInformations,
                   QStringLiteral("Current Controlled Clock"), {},
                   QStringLiteral("Current Controlled Clock FCCO"), {}, 275000000, 550000000);

    TFields &peripheral = p.PeripheralClockPage;
    peripheral.Enabled = true;
    peripheral.Caption = QStringLiteral("Peripheral Clock Configuration");
    // The leading comma leaves entry 0 without a constant, which is why the generator skips it.
    // The order (4, 1, 2, 8) has to match lpc1760Divisor.
    const QString constants = QStringLiteral(",_PCLK_DIV4,_PCLK_DIV1,_PCLK_DIV2,_PCLK_DIV8");
    // The digit inside a text is not the entry number: the one starting with 0 is entry 1, because
    // the default comes first.
    const QString entries = QStringLiteral("\"Default (CCLK / 4)\",\"0 (CCLK / 4)\",\"1 (=CCLK)\","
                                           "\"2 (CCLK / 2)\",\"3 (CCLK / 8)\"");
    // The table is taken as a reference to an array of whatever length, so the loop can walk
    // tables of different sizes without a count or an end marker.
    auto addDividers = [&](const QString &group, const auto &dividers) {
        for (const PeripheralDivider &d : dividers) {
            const QString element = QLatin1String(d.element);
            // The underscore makes the field's name usable as the first argument of the generated
            // divider statement.
            p.AddComboStrField(peripheral, QLatin1Char('_') + element, true, group,
                               QLatin1String(d.text) + QStringLiteral(" Clock Divider"), {},
                               QStringLiteral("PCLK = CCLK / 4 (Default)"),
                               lpc1760PeripheralComment, constants, entries, QStringLiteral("0"),
                               element, QStringLiteral("Divider"), QString());
        }
    };
    addDividers(QStringLiteral("Peripheral Clock 0"), kLpc1760Clock0);
    addDividers(QStringLiteral("Peripheral Clock 1"), kLpc1760Clock1);

    TFields &flash = p.FlashPage;
    flash.Enabled = true;
    flash.Caption = QStringLiteral("Flash Acceleration Settings");
    // Entries count from 0 and there is no default entry in front, so the default "3" means four
    // clocks. In the FLASHCFG list of the LPC177x/178x the same number means three.
    p.AddComboStrField(flash, QStringLiteral("FLASHTIM"), true, QStringLiteral("Flash Acceleration"),
                       QStringLiteral("Flash Acceleration Timing Access"), {}, {}, {},
                       QStringLiteral("_FLASH_ACCESS_1_CLOCK,_FLASH_ACCESS_2_CLOCKS,"
                                      "_FLASH_ACCESS_3_CLOCKS,_FLASH_ACCESS_4_CLOCKS,"
                                      "_FLASH_ACCESS_5_CLOCKS,_FLASH_ACCESS_6_CLOCKS,"),
                       QStringLiteral("\"Clock x 1\",\"Clock x 2\",\"Clock x 3\",\"Clock x 4\","
                                      "\"Clock x 5\",\"Clock x 6\",\"Clock x 7\""),
                       QStringLiteral("3"), QStringLiteral("FLASH_ACCEL"), QStringLiteral("Timing"),
                       QStringLiteral("Value"));

    AddMemoryAreasPage(p);
    // The names refer to fields added above, so this comes after them.
    addQuickPageFields(p, {"PLLMUL", "PLLDIV", "CLKDIV", "CCLK_INFO", "FCCO_INFO"});
}

// Refreshes the multiplier's limit first and then the two INFO fields, which
// lpc1760GetPeripheralClock relies on.
void lpc1760ComputeInfo(P &p)
{
    // From the 32 kHz RTC oscillator PLL0 takes multipliers up to 32768.
    const TClockLimits &limits = clockLimits(TDeviceFamilyId::LPC1760);
    // The fallback 1 stands for the crystal, so a choice that cannot be read keeps the ordinary
    // multiplier limit.
    const bool rtc = familyIntDef(familyEditValue(p.MainClockPage, "CLKSRC"), 1) == 2;
    // This moves the limit of the spin; a multiplier that suits a newly chosen source comes from
    // lpc1760SourceValues.
    familyField(p.MainClockPage, QStringLiteral("PLLMUL")).MaxValue =
        qint32(rtc ? limits.multiplierFromRtc.max : limits.multiplier.max);
    const qint64 fcco = lpc1760Fcco(p);
    // The frequency is worked out once and handed on, so CCLK_INFO and FCCO_INFO agree with each
    // other.
    setFamilyEditValue(p.MainClockPage, "CCLK_INFO", lpc1760CoreClock(p, fcco));
    setFamilyEditValue(p.MainClockPage, "FCCO_INFO", fcco);
    UpdateMemoryAreasLock(p);
}

// The PLL0 oscillator of the shipped defaults: 12 MHz x 12 x 2 / 1.
constexpr qint64 kLpc1760ShippedFcco = 288000000;

// What the chosen PLL0 source needs: N 1 and the multiplier that brings
// FCCO nearest the shipped defaults' (IRC 36, the 12 MHz crystal 12, the RTC
// oscillator 4395), within the source's range, so that the core clock and
// the flash time the defaults set stay right.
TSourceValues lpc1760SourceValues(P &p)
{
    const qint64 input = lpc1760PllInput(p);
    // Without a usable input frequency there is nothing to aim for, and a zero would end up as the
    // divisor below. The empty result proposes no values.
    if (input <= 0)
        return {};
    const TClockLimits &limits = clockLimits(TDeviceFamilyId::LPC1760);
    const bool rtc = familyInt(familyEditValue(p.MainClockPage, "CLKSRC")) == 2;
    // Has to be the same choice of range as in lpc1760ComputeInfo, or the proposed multiplier
    // could exceed the limit of the spin.
    const TClockLimit &range = rtc ? limits.multiplierFromRtc : limits.multiplier;
    // Adding the input, half of the divisor 2 x input, rounds to the nearest whole multiplier
    // instead of down. A 25 MHz crystal would need 5.76 and gets (288 + 25) / 50 = 6, which gives
    // 300 MHz. The clamp needs a range whose minimum does not exceed its maximum.
    const qint64 m = std::clamp((kLpc1760ShippedFcco + input) / (2 * input), range.min, range.max);
    // The keys are field names of the main clock page. The divider is set back to 1 because the
    // multiplier was worked out for that value.
    return {{"PLLMUL", QString::number(m)}, {"PLLDIV", QStringLiteral("1")}};
}

void lpc1760ClockSourceChosen(P &p, TField &source, const QString &previous)
{
    // Other lists have no dependent values here, so a choice in them is ignored. The function is
    // passed on, not its result, which leaves the time of the calculation to followClockSource.
    if (source.Name == QLatin1String("CLKSRC"))
        followClockSource(p, source, previous, lpc1760SourceValues);
}

QString lpc1760GetPeripheralClock(const QString &peripheral, P &p)
{
    const TField *field = findPeripheralDivider(p, peripheral);
    // "0" marks a peripheral without a divider row. There is no empty answer for a disabled
    // divider, since every entry of this family has a divisor.
    if (field == nullptr)
        return QStringLiteral("0");
    // Takes the core clock that lpc1760ComputeInfo stored, so that routine must have run after the
    // last change. 72 MHz with the default entry gives "18000000".
    const qint64 clock = familyEditValue(p.MainClockPage, "CCLK_INFO").toLongLong();
    return QString::number(familyDiv(clock, lpc1760Divisor(field->EditValue)));
}

// Writes the statements in dependency order: oscillator, PLL source, PLL values, the wait for
// lock, then the core divider. Moving the wait ahead of SYSCFG_SetSystemPLL would make it test a
// PLL that has not been set up yet.
QString lpc1760GenerateStartupCode(P &p)
{
    const TFields &main = p.MainClockPage;
    QString code;
    appendStatement(code,
                    QStringLiteral("  SYSCFG_ConfigureMainOscillator(") + familyCrystalArgument(p) +
                        QStringLiteral(", ") + siv(main, "OSCRANGE") + QStringLiteral(", ") +
                        siv(main, "OSCEN") + QStringLiteral(");"),
                    TStatementBreak::After);
    appendStatement(code,
                    QStringLiteral("  SYSCFG_SetSystemClockSource(") + siv(main, "CLKSRC") +
                        QStringLiteral(");"),
                    TStatementBreak::After);
    // Written without a condition, unlike in the LPC177x/178x, because the core clock of this
    // family is calculated from PLL0 whichever source is chosen.
    appendStatement(code,
                    QStringLiteral("  SYSCFG_SetSystemPLL(") + familyValue(main, "PLLMUL") +
                        QStringLiteral(", ") + familyValue(main, "PLLDIV") + QStringLiteral(");"),
                    TStatementBreak::After);
    appendStatement(code, QStringLiteral("  while not SYSCFG_IsSystemPLLLocked do;"),
                    TStatementBreak::After);
    // The number is passed as it is held, one less than the divisor; the 1 is added only in the
    // calculation.
    appendStatement(code,
                    QStringLiteral("  SYSCFG_SetSystemClockDivider(") +
                        familyValue(main, "CLKDIV") + QStringLiteral(");"),
                    TStatementBreak::After);
    // Has no break, since the divider and flash statements after it are optional and each puts a
    // break before itself.
    appendStatement(code, QStringLiteral("  SYSCFG_DeviceStartup;"), TStatementBreak::None);
    for (const TField *field : p.PeripheralClockPage.Fields) {
        // Entry 0 has no constant, so writing it would leave the second argument empty. Skipping
        // it leaves the divider at its default.
        if (field->Value == QLatin1String("0"))
            continue;
        appendStatement(code,
                        QStringLiteral("  SYSCFG_SetPeripheralClockDivider(") + field->Name +
                            QStringLiteral(", ") + field->GetSysInitValue() + QStringLiteral(");"),
                        TStatementBreak::Before);
    }
    // The flash access time the window shows (SYSCFG_DeviceStartup only
    // picks a safe one for the clock while the PLL connects).
    const QString flash = siv(p.FlashPage, "FLASHTIM");
    // An entry without a constant gives an empty text, and then no statement is written, as it
    // would have no argument.
    if (!flash.isEmpty())
        appendStatement(code, QStringLiteral("  SYSCFG_SetFlashAccelerator(") + flash + QStringLiteral(");"),
                        TStatementBreak::Before);
    return code;
}

// --- LPC177x/178x -----------------------------------------------------------

void lpc1780BuildPages(P &p)
{
    // All settings of this family are set up with fixed limits, in contrast to the LPC175x/176x,
    // whose PLL limits come from clockLimits.
    TFields &main = p.MainClockPage;
    main.Enabled = true;
    main.Caption = QStringLiteral("Main Clock Configuration");
    // Used both as values and as texts, so the edit value is the divider itself and
    // lpc1780ComputeInfo can multiply by it.
    const QString dividers = QStringLiteral("1,2,4,8");
    const QString pll0 = QStringLiteral("Phase Locked Loop 0");
    // The default 10 with a 12 MHz crystal gives 120 MHz, exactly the upper bound of CCLK_INFO,
    // and 240 MHz for PLL0's oscillator with divider 1.
    p.AddSpinField(main, QStringLiteral("PLL0MUL"), true, pll0, QStringLiteral("PLL0 Multiplier"),
                   {}, {}, {}, 1, 32, 1, QStringLiteral("10"), QStringLiteral("PLL0"),
                   QStringLiteral("Multiplier"), QStringLiteral("Value"));
    p.AddComboIntField(main, QStringLiteral("PLL0DIV"), true, pll0, QStringLiteral("PLL0 Divider"),
                       {}, {}, {}, dividers, dividers, QStringLiteral("1"), QStringLiteral("PLL0"),
                       QStringLiteral("Divider"), QStringLiteral("Value"));
    // Entry 1, the external oscillator, is the one lpc1780ComputeInfo tests for; another number
    // counts as the IRC.
    p.AddComboStrField(main, QStringLiteral("PLL0SRC"), true, pll0,
                       QStringLiteral("PLL0 Clock Source"), {}, {}, {},
                       QStringLiteral("_OSC_INTERNAL_RC,_OSC_SYSTEM"),
                       QStringLiteral("\"Internal RC Oscillator\",\"System Oscillator(External)\""),
                       QStringLiteral("1"), QStringLiteral("PLL0"), QStringLiteral("Source"),
                       QStringLiteral("Value"));
    const QString pll1 = QStringLiteral("Phase Locked Loop 1");
    p.AddSpinField(main, QStringLiteral("PLL1MUL"), true, pll1, QStringLiteral("PLL1 Multiplier"),
                   {}, {}, {}, 1, 32, 1, QStringLiteral("2"), QStringLiteral("PLL1"),
                   QStringLiteral("Multiplier"), QStringLiteral("Value"));
    p.AddComboIntField(main, QStringLiteral("PLL1DIV"), true, pll1, QStringLiteral("PLL1 Divider"),
                       {}, {}, {}, dividers, dividers, QStringLiteral("1"), QStringLiteral("PLL1"),
                       QStringLiteral("Divider"), QStringLiteral("Value"));
    // The default "1" lies past the single entry: the list shows no choice
    // until one is picked.
    p.AddComboStrField(main, QStringLiteral("PLL1SRC"), true, pll1,
                       QStringLiteral("PLL1 Clock Source"), {}, {}, {},
                       QStringLiteral("_OSC_SYSTEM"),
                       QStringLiteral("\"System Oscillator(External)\""), QStringLiteral("1"),
                       QStringLiteral("PLL1"), QStringLiteral("Source"), QStringLiteral("Value"));
    p.AddComboStrField(main, QStringLiteral("OSCEN"), true, kMainClockSettings,
                       QStringLiteral("Enable Main Oscillator"), {}, {}, {}, kEnableConstants,
                       kEnableEntries, QStringLiteral("1"), QStringLiteral("SETTINGS"),
                       QStringLiteral("OSC_ENABLE"), QStringLiteral("Value"));
    addOscillatorRangeField(p);
    // Entry 1 switches PLL0 in. The compute routine and the generator both test for that number,
    // so the order of the two entries must stay.
    p.AddComboStrField(main, QStringLiteral("MAINCLKSRC"), true, kMainClockSettings,
                       QStringLiteral("System Clock Source"), {}, {}, {},
                       QStringLiteral("_PLL0_INPUT_CLOCK,_PLL0_OUTPUT_CLOCK"),
                       QStringLiteral("\"PLL0 Input Clock\",\"PLL0 Output Clock\""),
                       QStringLiteral("1"), QStringLiteral("SETTINGS"),
                       QStringLiteral("CLK_SOURCE"), QStringLiteral("Value"));
    // The value is the divisor itself, while the field of the same name in the LPC175x/176x holds
    // one less.
    p.AddSpinField(main, QStringLiteral("CLKDIV"), true, kMainClockSettings,
                   QStringLiteral("System Clock Divider"), {}, {}, {}, 1, 31, 1,
                   QStringLiteral("1"), QStringLiteral("SETTINGS"), QStringLiteral("CLK_DIVIDER"),
                   QStringLiteral("Value"));
    // Enabled comes first here, so entry 0 switches the boost on, the reverse of the order in the
    // OSCEN list.
    p.AddComboStrField(main, QStringLiteral("PWRBOOST"), true, kMainClockSettings,
                       QStringLiteral("Power Boost"), {}, {}, {},
                       QStringLiteral("_PWR_BOOST_ENABLED,_PWR_BOOST_DISABLED"),
                       QStringLiteral("Enabled,Disabled"), QStringLiteral("0"),
                       QStringLiteral("SETTINGS"), QStringLiteral("PWRBOOST"),
                       QStringLiteral("Value"));
    p.AddCalcField(main, QStringLiteral("CCLK_INFO"), true, kInformations,
                   QStringLiteral("System Clock"), {},
                   QStringLiteral("CPU Clock, Peripherals Clock"), {}, 0, 120000000);
    p.AddCalcField(main, QStringLiteral("FCCO_INFO"), true, kInformations,
                   QStringLiteral("Current Controlled Clock"), {},
                   QStringLiteral("Current Controlled Clock FCCO"), {}, 156000000, 320000000);

    TFields &peripheral = p.PeripheralClockPage;
    peripheral.Enabled = true;
    peripheral.Caption = QStringLiteral("Peripheral Clock Configuration");
    // Entry numbers and divisors coincide in this list: the default 2 is CCLK / 2, and 0 is
    // disabled. Entry 0 has a constant too, so the generator can write a statement for each
    // choice. The row's comment is left empty.
    p.AddComboStrField(peripheral, QStringLiteral("PCLKDIV"), true,
                       QStringLiteral("Peripheral Clock"), QStringLiteral("Peripheral Clock Divider"),
                       {}, {}, [](P &, TField &) { return QString(); },
                       QStringLiteral("_PCLK_DISABLED,_PCLK_DIV1,_PCLK_DIV2,_PCLK_DIV3,_PCLK_DIV4"),
                       QStringLiteral("Disabled,\"1 (=CCLK)\",\"2 (CCLK / 2)\",\"3 (CCLK / 3)\","
                                      "\"4 (CCLK / 4)\""),
                       QStringLiteral("2"), QStringLiteral("PCLK"), QStringLiteral("Divider"),
                       QString());

    TFields &flash = p.FlashPage;
    flash.Enabled = true;
    flash.Caption = QStringLiteral("Flash Acceleration Settings");
    // The leading comma gives the default entry an empty constant, and the generator leaves that
    // entry out. From 1 on, entry number and clock count are equal, so the default "5" means five
    // clocks.
    p.AddComboStrField(flash, QStringLiteral("FLASHCFG"), true, QStringLiteral("Flash Acceleration"),
                       QStringLiteral("Flash Acceleration Timing Access"), {}, {}, {},
                       QStringLiteral(",_FLASH_ACCESS_1_CLOCK,_FLASH_ACCESS_2_CLOCKS,"
                                      "_FLASH_ACCESS_3_CLOCKS,_FLASH_ACCESS_4_CLOCKS,"
                                      "_FLASH_ACCESS_5_CLOCKS,_FLASH_ACCESS_6_CLOCKS"),
                       QStringLiteral("\"Default (Clock x 3)\",\"Clock x 1\",\"Clock x 2\","
                                      "\"Clock x 3\",\"Clock x 4\",\"Clock x 5\",\"Clock x 6\""),
                       QStringLiteral("5"), QStringLiteral("FLASH_ACCEL"), QStringLiteral("Timing"),
                       QStringLiteral("Value"));

    AddMemoryAreasPage(p);
    addQuickPageFields(p, {"PLL0MUL", "PLL0DIV", "CLKDIV", "CCLK_INFO", "FCCO_INFO"});
}

// Works out the input and output of PLL0 once and derives both INFO fields from them.
void lpc1780ComputeInfo(P &p)
{
    const TFields &main = p.MainClockPage;
    // The system clock (CLKSRCSEL): the main oscillator's crystal or the IRC.
    const qint64 input = familyInt(familyEditValue(main, "PLL0SRC")) == 1 ? familyCrystal(p)
                                                                           : kLpcIrcClock;
    const qint64 m = familyInt(familyEditValue(main, "PLL0MUL"));
    const qint64 output = familyMul(input, m);
    // The CPU runs from PLL0's output (CCLKSEL entry 1) or from its input.
    const bool pll = familyInt(familyEditValue(main, "MAINCLKSRC")) == 1;
    const QString &d = familyEditValue(main, "CLKDIV");
    // At "0" the last shown clock stays, and no division by zero is attempted. With the defaults
    // and a 12 MHz crystal this gives 120 MHz; with the PLL0 input chosen it gives 12 MHz.
    if (d != QLatin1String("0"))
        setFamilyEditValue(main, "CCLK_INFO", familyDiv(pll ? output : input, familyInt(d)));
    const qint64 pllDivider = familyInt(familyEditValue(main, "PLL0DIV"));
    // Calculated whether or not the CPU runs from PLL0: 120 MHz x 2 x 1 = 240 MHz with the
    // defaults and a 12 MHz crystal.
    setFamilyEditValue(main, "FCCO_INFO", familyMul(familyMul(output, 2), pllDivider));
    // PLL0's oscillator is shown grey while the CPU does not run from it.
    familyField(main, QStringLiteral("FCCO_INFO")).Enabled = pll;
    UpdateMemoryAreasLock(p);
}

QString lpc1780GetPeripheralClock(const QString &, P &)
{
    // The answer is the same for each peripheral and does not depend on PCLKDIV.
    return QStringLiteral("0");
}

// Emits the clock source switch after the wait for lock, so that the CPU does not move to PLL0
// while its output is still unstable.
QString lpc1780GenerateStartupCode(P &p)
{
    const TFields &main = p.MainClockPage;
    QString code;
    // Captures the text by reference, so each call extends the same string, and gives each
    // statement a break after it.
    auto after = [&code](const QString &statement) {
        appendStatement(code, statement, TStatementBreak::After);
    };
    after(QStringLiteral("  SYSCFG_ConfigureMainOscillator(") + familyCrystalArgument(p) +
          QStringLiteral(", ") + siv(main, "OSCRANGE") + QStringLiteral(", ") + siv(main, "OSCEN") +
          QStringLiteral(");"));
    after(QStringLiteral("  SYSCFG_SetSystemPLLClockSource(") + siv(main, "PLL0SRC") +
          QStringLiteral(");"));
    // PLL0 is set up and waited for only when the CPU runs from it.
    if (familyValue(main, "MAINCLKSRC") == QLatin1String("1")) {
        after(QStringLiteral("  SYSCFG_SetSystemPLL(") + familyValue(main, "PLL0MUL") +
              QStringLiteral(", ") + familyValue(main, "PLL0DIV") + QStringLiteral(");"));
        after(QStringLiteral("  while not SYSCFG_IsSystemPLLLocked do;"));
    }
    after(QStringLiteral("  SYSCFG_SetSystemClockSource(") + siv(main, "MAINCLKSRC") +
          QStringLiteral(");"));
    after(QStringLiteral("  SYSCFG_SetSystemClockDivider(") + familyValue(main, "CLKDIV") +
          QStringLiteral(");"));
    // Takes a break after it, unlike in the LPC175x/176x, because the peripheral divider and power
    // boost statements follow in every case.
    after(QStringLiteral("  SYSCFG_DeviceStartup;"));
    after(QStringLiteral("  SYSCFG_SetPeripheralClockDivider(") +
          siv(p.PeripheralClockPage, "PCLKDIV") + QStringLiteral(");"));
    // The last statement that is sure to be written, so it has no break; the optional flash
    // statement supplies one before itself.
    appendStatement(code,
                    QStringLiteral("  SYSCFG_SetPowerBoost(") + siv(main, "PWRBOOST") +
                        QStringLiteral(");"),
                    TStatementBreak::None);
    if (familyValue(p.FlashPage, "FLASHCFG") != QLatin1String("0"))
        appendStatement(code,
                        QStringLiteral("  SYSCFG_SetFlashAccelerator(") + siv(p.FlashPage, "FLASHCFG") +
                            QStringLiteral(");"),
                        TStatementBreak::Before);
    return code;
}

} // namespace

// The sixth routine is the hook for a newly chosen clock source, which refits the PLL values.
TDeviceFamilyRoutines LPC1760FamilyRoutines()
{
    return {lpc1760BuildPages,          lpc1760ComputeInfo, lpc1760GetPeripheralClock,
            lpc1760GenerateStartupCode, nullptr,            lpc1760ClockSourceChosen};
}

// Gives no clock source hook: the list stops after the fifth member, so choosing another PLL0
// source does not refit the multiplier.
TDeviceFamilyRoutines LPC1780FamilyRoutines()
{
    return {lpc1780BuildPages, lpc1780ComputeInfo, lpc1780GetPeripheralClock,
            lpc1780GenerateStartupCode, nullptr};
}

} // namespace velmora::toolchain

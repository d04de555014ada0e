#pragma once

// What every device family provides to the start-up configuration: the four
// routines SelectFamily installs, the arithmetic and statement layout all
// families share, and the memory areas page every family adds the same way.

#include "core/base/Exceptions.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace velmora::toolchain {

// An integer division by zero in a family computation.
class EFamilyArithmeticError : public core::EVelmoraException
{
public:
    using core::EVelmoraException::EVelmoraException;
};

enum class TDeviceFamilyId { LPC1300, LPC1500, LPC1760, LPC1780, SAM3S, SAM3X };

struct TDeviceFamilyRoutines
{
    TDeviceStartupProperties::TBuildPagesProc BuildPages;
    TDeviceStartupProperties::TComputeInfoProc ComputeInfo;
    TDeviceStartupProperties::TGetPeripheralClockProc GetPeripheralClock;
    TDeviceStartupProperties::TGenerateStartupCodeProc GenerateStartupCode;
    TDeviceStartupProperties::TCheckClocksProc CheckClocks;
    TDeviceStartupProperties::TClockSourceChosenProc ClockSourceChosen;
    TDeviceStartupProperties::TCrystalInUseProc CrystalInUse;
};

// The clocks of the parts' own oscillators, as the SysCfg units count them:
// the internal RC oscillators (IRC), the watchdog oscillators after reset,
// the 32 kHz RTC and slow clocks.
constexpr qint32 kLpcIrcClock = 12000000; // LPC13xx, LPC15xx, LPC177x/8x
constexpr qint32 kLpc1760IrcClock = 4000000;
// LPC13xx: WDTOSCCTRL as SysCfg sets it (its reset value, FREQSEL 1.6 MHz
// and DIVSEL 0), which divides by 2.
constexpr qint32 kLpc1300WatchdogClock = 800000;
constexpr qint32 kLpc1500WatchdogClock = 503000;
constexpr qint32 kRtcClock = 32768; // also the SAM3 slow clock
// The SAM3 fast RC oscillator at the frequency of an IRCOSC entry (0: 4 MHz,
// 1: 8 MHz, 2: 12 MHz; SysCfg takes 4 MHz for any other).
qint32 sam3RcClock(qint32 entry);

// The values a family gives the fields that follow the clock sources, for
// the sources the edit values choose (field name and edit value).
using TSourceValues = std::vector<std::pair<const char *, QString>>;
using TSourceValuesProc = std::function<TSourceValues(TDeviceStartupProperties &)>;

// The ClockSourceChosen of a family whose `values` give what its sources
// need: each field that still holds what the previous entry of `source`
// gave takes what the new entry gives (and is valid). Values that cannot
// be worked out (a crystal that is no number) change nothing.
void followClockSource(TDeviceStartupProperties &properties, TField &source, const QString &previous,
                       const TSourceValuesProc &values);

// The routines of a family.
TDeviceFamilyRoutines deviceFamilyRoutines(TDeviceFamilyId family);

// Family arithmetic: values are read as decimal 32-bit signed integers
// (core::EConvertError otherwise) and clocks are computed in 64 bits, so a
// clock past the 32-bit range shows its real value; quotients truncate toward
// zero. A division by zero, or a result past 64 bits, raises
// EFamilyArithmeticError.
qint32 familyInt(const QString &text);
qint64 familyAdd(qint64 a, qint64 b);
qint64 familyMul(qint64 a, qint64 b);
qint64 familyDiv(qint64 a, qint64 b);
// familyInt, giving fallback for a text that is not a number.
qint32 familyIntDef(const QString &text, qint32 fallback);

// The field of the page the family built; a missing one raises
// core::EVelmoraException naming it.
TField &familyField(const TFields &page, const QString &name);

// Short forms the family files share: a field's committed and edit values,
// an edit value set from a number, and the main clock fields the quick page
// lists.
const QString &familyValue(const TFields &page, const char *name);
const QString &familyEditValue(const TFields &page, const char *name);
void setFamilyEditValue(const TFields &page, const char *name, qint64 value);
void addQuickPageFields(TDeviceStartupProperties &properties,
                        std::initializer_list<const char *> mainClockFields);

// The main oscillator range field of the main clock page, alike in the LPC
// families.
void addOscillatorRangeField(TDeviceStartupProperties &properties);

// The divider field "_PCLK_<peripheral>" of the peripheral clock page, or
// nullptr where the family has none for the peripheral.
const TField *findPeripheralDivider(const TDeviceStartupProperties &properties,
                                    const QString &peripheral);

// What a statement is given, checked so that a damaged value stops the
// generation (core::EConvertError) instead of writing a start-up unit that
// does not compile: a number as it is held, and the constant of a list
// field's entry (an index past the constants raises core::EListError).
const QString &familyNumber(const QString &text);
QString familyConstant(const TField &field);

// The crystal's frequency (Crystal.Value) as the families count with it; a
// crystal that is no frequency counts 0 while no clock in use comes from it
// (the check names it otherwise, and the number raises core::EConvertError
// here). The argument the start-up code passes is the same number, checked.
qint64 familyCrystal(TDeviceStartupProperties &properties);
QString familyCrystalArgument(TDeviceStartupProperties &properties);
QString familyConstant(const TFields &page, const char *name);

// Statement layout of the generated start-up code.
enum class TStatementBreak { None, After, Before };
void appendStatement(QString &code, const QString &statement, TStatementBreak lineBreak);

// The memory areas page: four memory fields from the device's memory map,
// the link mode and the reset button.
void AddMemoryAreasPage(TDeviceStartupProperties &properties);
// The memory fields are enabled exactly in the automatic link mode.
void UpdateMemoryAreasLock(TDeviceStartupProperties &properties);
// Asks, then puts the device's memory map back into the memory edit values.
void ResetMemoryAreas(TDeviceStartupProperties &properties);

} // namespace velmora::toolchain

/*
 * Picks the routine table for a device family and adds the clock check and crystal test to it,
 * then supplies the helpers for family code: field lookup by name, checked numbers and arithmetic,
 * and text for generated statements. The helpers work on pages held in TDeviceStartupProperties,
 * so a field must be added before it is addressed by name. Changes made here go to a field's
 * EditValue, while the crystal helpers read the committed Value. The memory page is filled from
 * the device's memory map, locked or opened by the linker script mode, and refilled from the same
 * map on reset.
 */
#include "toolchain/startup/DeviceFamilies.h"

#include "core/base/Prompter.h"
#include "core/xml/XMLUtils.h"
#include "toolchain/startup/ClockLimits.h"
#include "toolchain/devices/DeviceDefinitionUnit.h"
#include "toolchain/startup/LPC13xxFamilies.h"
#include "toolchain/startup/LPC17xxFamilies.h"
#include "toolchain/startup/SAM3Families.h"

#include <algorithm>
#include <limits>


namespace velmora::toolchain {

namespace {

TDeviceFamilyRoutines familyRoutines(TDeviceFamilyId family)
{
    switch (family) {
    case TDeviceFamilyId::LPC1760:
        return LPC1760FamilyRoutines();
    case TDeviceFamilyId::LPC1780:
        return LPC1780FamilyRoutines();
    case TDeviceFamilyId::LPC1300:
        return LPC1300FamilyRoutines();
    case TDeviceFamilyId::LPC1500:
        return LPC1500FamilyRoutines();
    case TDeviceFamilyId::SAM3S:
        return SAM3SFamilyRoutines();
    case TDeviceFamilyId::SAM3X:
        return SAM3XFamilyRoutines();
    }
    // Reached for a value outside the cases above; the caller then gets an empty table, to which
    // deviceFamilyRoutines still adds its two hooks.
    return {};
}

} // namespace

TDeviceFamilyRoutines deviceFamilyRoutines(TDeviceFamilyId family)
{
    TDeviceFamilyRoutines routines = familyRoutines(family);
    // The lambdas capture the family by value, so they stay usable after this call returns. These
    // assignments replace whatever the family's own table held in the two members.
    routines.CheckClocks = [family](TDeviceStartupProperties &p, QList<TConfigurationProblem> &out) {
        CheckFamilyClocks(family, p, out);
    };
    routines.CrystalInUse = [family](TDeviceStartupProperties &p) { return FamilyCrystalInUse(family, p); };
    return routines;
}

// Moves dependent main clock fields to the defaults of a newly chosen source without losing what
// the user typed. It computes the defaults twice, under the previous and the chosen source, and
// changes a field only if it still holds the previous default. If that was "12" and the new one is
// "16", a field at "12" becomes "16" but one at "14" stays.
void followClockSource(TDeviceStartupProperties &properties, TField &source, const QString &previous,
                       const TSourceValuesProc &values)
{
    // A copy is needed because the field itself is set to the previous source while the old
    // defaults are computed.
    const QString chosen = source.EditValue;
    TSourceValues before;
    TSourceValues after;
    try {
        source.EditValue = previous;
        before = values(properties);
    } catch (const core::EVelmoraException &) {
        before.clear(); // nothing to compare with: every value follows
    }
    // Restored before the second computation, so the user's choice also stands when that one fails
    // and the function returns with the dependent fields untouched.
    source.EditValue = chosen;
    try {
        after = values(properties);
    } catch (const core::EVelmoraException &) {
        return;
    }
    for (const auto &[name, value] : after) {
        TField *field = TDeviceStartupProperties::FindField(properties.MainClockPage, QLatin1String(name));
        if (field == nullptr)
            continue;
        // qstrcmp compares the characters; comparing the two const char pointers could miss equal
        // names stored at different addresses. A name without an old default counts as following
        // the source.
        const auto was = std::find_if(before.begin(), before.end(),
                                      [name = name](const auto &v) { return qstrcmp(v.first, name) == 0; });
        if (was != before.end() && field->EditValue != was->second)
            continue; // the user's own value stays
        field->EditValue = value;
        // The new default replaces the old text, so an error state left from that text must not
        // remain.
        field->State = fsValid;
    }
}

// Entry 1 gives 8 MHz, entry 2 gives 12 MHz, and 0 or any other number gives 4 MHz.
qint32 sam3RcClock(qint32 entry)
{
    return entry == 1 ? 8000000 : entry == 2 ? 12000000 : 4000000;
}

qint32 familyInt(const QString &text)
{
    return core::StrToInt(text);
}

qint32 familyIntDef(const QString &text, qint32 fallback)
{
    return core::StrToIntDef(text, fallback);
}

namespace {
[[noreturn]] void familyOverflow()
{
    throw EFamilyArithmeticError(QStringLiteral("Arithmetic overflow"));
}
} // namespace

// Signed overflow is undefined in C++, so the builtin detects it and the caller gets an exception
// rather than a wrapped clock value.
qint64 familyAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        familyOverflow();
    return sum;
}

qint64 familyMul(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        familyOverflow();
    return product;
}

qint64 familyDiv(qint64 a, qint64 b)
{
    if (b == 0)
        throw EFamilyArithmeticError(QStringLiteral("Division by zero"));
    // The one quotient that does not fit: the negated minimum is 2^63, one more than qint64 can
    // hold.
    if (b == -1 && a == std::numeric_limits<qint64>::min())
        familyOverflow();
    // Truncates toward zero, so 7 / 2 gives 3 and -7 / 2 gives -3.
    return a / b;
}

// Turns a missing field into an exception that names it, so callers can use the reference without
// a null test.
TField &familyField(const TFields &page, const QString &name)
{
    TField *field = TDeviceStartupProperties::FindField(page, name);
    if (field == nullptr)
        throw core::EVelmoraException(QStringLiteral("Field %1 not found").arg(name));
    return *field;
}

const QString &familyValue(const TFields &page, const char *name)
{
    return familyField(page, QLatin1String(name)).Value;
}

const QString &familyEditValue(const TFields &page, const char *name)
{
    return familyField(page, QLatin1String(name)).EditValue;
}

void setFamilyEditValue(const TFields &page, const char *name, qint64 value)
{
    familyField(page, QLatin1String(name)).EditValue = QString::number(value);
}

// The named fields must already be on the main clock page. An unknown name throws, with the names
// before it already added.
void addQuickPageFields(TDeviceStartupProperties &properties,
                        std::initializer_list<const char *> mainClockFields)
{
    for (const char *name : mainClockFields)
        properties.QuickPage.add(&familyField(properties.MainClockPage, QLatin1String(name)));
}

void addOscillatorRangeField(TDeviceStartupProperties &properties)
{
    properties.AddComboStrField(
        properties.MainClockPage, QStringLiteral("OSCRANGE"), true,
        QStringLiteral("Main Clock Settings"), QStringLiteral("Main Oscillator Range"), {}, {}, {},
        QStringLiteral("_OSC_RANGE_1_20MHZ,_OSC_RANGE_15_25MHZ"),
        QStringLiteral("\"1 to 20 MHz\",\"15 to 25 MHz\""), QStringLiteral("0"),
        QStringLiteral("SETTINGS"), QStringLiteral("OSC_RANGE"), QStringLiteral("Value"));
}

// Builds the field name from the peripheral, so "UART0" looks up "_PCLK_UART0". Unlike
// familyField, a missing field gives null, which the caller must test.
const TField *findPeripheralDivider(const TDeviceStartupProperties &properties,
                                    const QString &peripheral)
{
    return TDeviceStartupProperties::FindField(properties.PeripheralClockPage,
                                               QStringLiteral("_PCLK_") + peripheral);
}

const QString &familyNumber(const QString &text)
{
    // Called for its check alone: text that StrToInt rejects stops here, while accepted text is
    // passed on as written. The result refers to the argument, which must outlive it.
    familyInt(text);
    return text;
}

// A crystal no clock uses must not stop the computation, so unreadable or negative text then
// counts as 0. A crystal in use, or a device without the CrystalInUse hook, takes the strict
// conversion.
qint64 familyCrystal(TDeviceStartupProperties &properties)
{
    if (properties.CrystalInUse && !properties.CrystalInUse(properties))
        return std::max(0, familyIntDef(properties.Crystal.Value, 0));
    return familyInt(properties.Crystal.Value);
}

// Follows the same rule for text: an unused crystal written "abc" becomes "0", while one in use
// keeps its own spelling once checked.
QString familyCrystalArgument(TDeviceStartupProperties &properties)
{
    if (properties.CrystalInUse && !properties.CrystalInUse(properties))
        return QString::number(familyCrystal(properties));
    return familyNumber(properties.Crystal.Value);
}

QString familyConstant(const TField &field)
{
    QString constant = field.GetSysInitValue();
    // An empty constant would leave a gap in the generated code, so it fails here with the field
    // and value named.
    if (constant.isEmpty())
        throw core::EConvertError(
            QStringLiteral("%1: no constant for the value '%2'").arg(field.Name, field.Value));
    return constant;
}

QString familyConstant(const TFields &page, const char *name)
{
    return familyConstant(familyField(page, QLatin1String(name)));
}

// Any break value other than Before or After appends the statement alone.
void appendStatement(QString &code, const QString &statement, TStatementBreak lineBreak)
{
    static const QString crlf = QStringLiteral("\r\n");
    if (lineBreak == TStatementBreak::Before)
        code += crlf;
    code += statement;
    if (lineBreak == TStatementBreak::After)
        code += crlf;
}

namespace {

struct MemoryMapTexts
{
    QString romStart, romSize, ramStart, ramSize;
};

MemoryMapTexts deviceMemoryMap(const QString &deviceName)
{
    MemoryMapTexts map;
    GetDeviceMemoryMap(deviceName, map.romStart, map.romSize, map.ramStart, map.ramSize);
    return map;
}

// ResetMemoryAreas pairs these names with its values by position, and AddMemoryAreasPage creates
// fields under the same names, so a change here must be made in both.
const char *const memoryFieldNames[] = {"IROM0_START", "IROM0_SIZE", "IRAM0_START", "IRAM0_SIZE"};

} // namespace

// DeviceName must be set first, since the memory map supplies the starting texts.
void AddMemoryAreasPage(TDeviceStartupProperties &properties)
{
    TFields &page = properties.MemoryPage;
    page.Enabled = true;
    page.Caption = QStringLiteral("Memory Areas Configuration");
    const MemoryMapTexts map = deviceMemoryMap(properties.DeviceName);

    const QString region = QStringLiteral("Internal Memory Region");
    const quint8 flags = efHexDigits | efRefreshAfterAction;
    properties.AddValueField(page, QStringLiteral("IROM0_START"), false, region,
                             QStringLiteral("ROM Start"), QString(), QString(), {}, map.romStart,
                             QStringLiteral("IROM0"), QStringLiteral("Start"), QString(), flags);
    properties.AddValueField(page, QStringLiteral("IROM0_SIZE"), false, region,
                             QStringLiteral("ROM Size"), QString(), QString(), {}, map.romSize,
                             QStringLiteral("IROM0"), QStringLiteral("Size"), QString(), flags);
    properties.AddValueField(page, QStringLiteral("IRAM0_START"), false, region,
                             QStringLiteral("RAM Start"), QString(), QString(), {}, map.ramStart,
                             QStringLiteral("IRAM0"), QStringLiteral("Start"), QString(), flags);
    properties.AddValueField(page, QStringLiteral("IRAM0_SIZE"), false, region,
                             QStringLiteral("RAM Size"), QString(), QString(), {}, map.ramSize,
                             QStringLiteral("IRAM0"), QStringLiteral("Size"), QString(), flags);

    const QString linkOptions = QStringLiteral("Link Options");
    properties.AddComboStrField(page, QStringLiteral("LINKER_SCRIPT"), true, linkOptions,
                                QStringLiteral("Linker Script Management"), QString(), QString(),
                                {}, QStringLiteral("0,1,2"),
                                QStringLiteral("Disabled,Automatic,\"Manual management\""),
                                QStringLiteral("0"), QStringLiteral("SETTINGS"),
                                QStringLiteral("LinkMode"), QStringLiteral("Value"));
    properties.AddButtonField(page, QStringLiteral("MEMORY_RESET"), true, linkOptions,
                              QStringLiteral("Reset memory values"), QString(), QString(), {},
                              QStringLiteral("Reset"), ResetMemoryAreas);
}

void UpdateMemoryAreasLock(TDeviceStartupProperties &properties)
{
    const TField *linkMode =
        TDeviceStartupProperties::FindField(properties.MemoryPage, QStringLiteral("LINKER_SCRIPT"));
    // "1" is the mode listed as Automatic on the memory page. Reading EditValue makes the lock
    // follow a choice not yet committed; a missing link mode field locks the areas.
    const bool automatic = linkMode != nullptr && linkMode->EditValue == QLatin1String("1");
    for (const char *name : memoryFieldNames) {
        if (TField *field = TDeviceStartupProperties::FindField(properties.MemoryPage,
                                                                QLatin1String(name)))
            field->Enabled = automatic;
    }
}

// Any answer but Yes leaves the fields alone. The map is read again for the current device, and
// only edit values are written, even while the fields are disabled.
void ResetMemoryAreas(TDeviceStartupProperties &properties)
{
    if (core::ask(core::PromptKind::Confirmation, QStringLiteral("Confirmation"),
                  QStringLiteral("Are you sure you want to reset all memory values ?"),
                  core::PromptButtons::YesNo) != core::PromptAnswer::Yes)
        return;
    const MemoryMapTexts map = deviceMemoryMap(properties.DeviceName);
    const QString values[] = {map.romStart, map.romSize, map.ramStart, map.ramSize};
    for (int i = 0; i < 4; ++i) {
        if (TField *field = TDeviceStartupProperties::FindField(properties.MemoryPage,
                                                                QLatin1String(memoryFieldNames[i])))
            field->EditValue = values[i];
    }
}

} // namespace velmora::toolchain

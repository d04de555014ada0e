/*
 * Builds, stores and reloads the pages of fields that make up a device's start-up configuration.
 * The Add methods create a field through the shared helpers, give it its default and XML names and
 * hand it to a page. SelectFamily picks a family from the device name and installs its routines
 * but fills no page, so BuildPages has to run before LoadFromXML, which assigns to fields that
 * already exist. Saving writes the committed Value, while loading sets Value and EditValue
 * together. The library function editor uses the same helpers for its single page, without group
 * captions or XML names.
 */
#include "toolchain/startup/DevicePropertiesUnit.h"

#include "core/settings/CodeAssistSettings.h"

#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "toolchain/startup/DeviceFamilies.h"

namespace velmora::toolchain {

using core::TXMLItem;

namespace {

// Serves both constant lookups of TField. Text that is no integer gives an empty string, while a
// number outside the list raises EListError: with three entries, "2" gives the last one, "3" and
// "-1" raise, and "abc" gives an empty string.
QString entryAt(const QStringList &list, const QString &indexText)
{
    int index = 0;
    if (!core::TryStrToInt(indexText, index))
        return QString();
    // The check covers an empty list too, where even index 0 raises, so a list that was left unset
    // is reported instead of being read out of range.
    if (index < 0 || index >= list.size())
        throw core::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return list.at(index);
}

// Common first step of the Add methods. The field is allocated here and belongs to the page from
// page.add on, so callers keep the returned pointer for filling in the rest and must not delete
// it. Names are not checked for duplicates; FindField returns the first match.
TField *newField(TFields &page, quint8 kind, const QString &name, bool enabled,
                 const QString &groupCaption, const QString &caption, const QString &hint,
                 const QString &comment, const TCommentProvider &commentProvider)
{
    auto *field = new TField;
    field->Name = name;
    field->Kind = kind;
    field->Enabled = enabled;
    field->GroupCaption = groupCaption;
    field->Caption = caption;
    field->Hint = hint;
    field->Comment = comment;
    field->CommentProvider = commentProvider;
    return page.add(field);
}

// Sets the committed and the edited value together, so a new field starts without a pending edit.
// readPage falls back to DefaultValue later, which is why it is kept apart from the other two.
void setDefault(TField *field, const QString &defaultValue)
{
    field->DefaultValue = defaultValue;
    field->Value = defaultValue;
    field->EditValue = defaultValue;
}

// The three names decide where a field is stored: with an attribute name it becomes an item of its
// own inside the group, without one a parameter of the group element itself. An empty name keeps
// the field out of the file.
void setXMLNames(TField *field, const QString &group, const QString &name, const QString &attribute)
{
    field->XMLGroup = group;
    field->XMLName = name;
    field->XMLAttribute = attribute;
}

// Walks the fields in page order and opens a group element when the group name changes, so fields
// of one group should be added next to each other. Groups A, A, B, A call AddXMLItem three times,
// not twice.
void writePage(const TFields &page, TXMLItem *element)
{
    QString currentGroup;
    TXMLItem *groupElement = nullptr;
    for (const TField *field : page.Fields) {
        // Computed and hidden fields are left out even when they carry an XML name. A skipped
        // field does not end the current group, so the fields around it still share one element.
        if (field->XMLName.isEmpty() || field->Kind == fkNone || field->Kind == fkCalc)
            continue;
        // The null test matters for a first field whose group name is empty: it equals the initial
        // currentGroup, and without the test no element would be opened for it.
        if (groupElement == nullptr || field->XMLGroup != currentGroup) {
            currentGroup = field->XMLGroup;
            groupElement = core::AddXMLItem(field->XMLGroup, element);
        }
        if (!field->XMLAttribute.isEmpty())
            core::AddXMLValueItem(field->XMLName, field->XMLAttribute, field->Value, groupElement);
        else
            core::SetXMLParam(field->XMLName, field->Value, groupElement);
    }
}

// Looks each field up by its own group, so the order in the file need not match the page. The kind
// is not tested here as it is in writePage: a hidden field with an XML name takes its default
// unless the file holds a value for it.
void readPage(TFields &page, TXMLItem *element)
{
    for (TField *field : page.Fields) {
        if (field->XMLName.isEmpty())
            continue;
        TXMLItem *group = core::FindXMLItem(element, field->XMLGroup);
        if (!field->XMLAttribute.isEmpty()) {
            field->Value = core::ReadXMLString(group, field->XMLName, field->XMLAttribute,
                                               field->DefaultValue);
        } else {
            // A missing group, a missing parameter and an empty parameter all end in the default,
            // so a field stored this way with an empty Value comes back with DefaultValue, not
            // empty.
            QString value = group != nullptr ? group->paramValue(field->XMLName) : QString();
            field->Value = value.isEmpty() ? field->DefaultValue : value;
        }
        // Loading replaces any edit in progress, leaving the edited and committed values equal.
        field->EditValue = field->Value;
    }
}

} // namespace

// Meant for kinds whose Value is an entry index. For a fkComboInt field Value is the entry's text,
// so a chosen "8" would be taken as index 8 and not as the entry reading "8".
QString TField::GetSysInitValue() const
{
    return entryAt(SysInitValues, Value);
}

// Uses the committed Value as index, like GetSysInitValue; an entry chosen in EditValue has no
// effect until it is copied to Value.
QString TField::GetListValue() const
{
    return entryAt(Values, Value);
}

// A view page must leave its fields alone, because the page that owns them deletes them. QuickPage
// is declared before the owning pages and is therefore destroyed after them, when its pointers are
// already dangling, so nothing here may follow them in that case.
TFields::~TFields()
{
    if (m_ownsFields)
        qDeleteAll(Fields);
}

// A field may be added to one owning page and to any number of views; two owning pages would
// delete it twice.
TField *TFields::add(TField *field)
{
    Fields.append(field);
    return field;
}

// The other pages start disabled, as TFields sets them, and stay out of use until something
// enables them.
TDeviceStartupProperties::TDeviceStartupProperties()
{
    QuickPage.Enabled = true;
}

// The quick page is left out because it is a view: its fields are reached through the pages that
// own them. The pointers lead to members of this object and are valid as long as it lives.
QList<TFields *> TDeviceStartupProperties::configurationPages()
{
    return {&MainClockPage, &USBClockPage, &PeripheralClockPage, &FlashPage, &MemoryPage};
}

// The editFlags restrict typing in the editor; defaultValue is stored as given, without being
// checked against them.
TField *TDeviceStartupProperties::AddValueField(
    TFields &page, const QString &name, bool enabled, const QString &groupCaption,
    const QString &caption, const QString &hint, const QString &comment,
    const TCommentProvider &commentProvider, const QString &defaultValue,
    const QString &xmlGroup, const QString &xmlName, const QString &xmlAttribute,
    quint8 editFlags)
{
    TField *field = newField(page, fkValue, name, enabled, groupCaption, caption, hint, comment,
                             commentProvider);
    setDefault(field, defaultValue);
    setXMLNames(field, xmlGroup, xmlName, xmlAttribute);
    field->EditFlags = editFlags;
    return field;
}

// The limits are stored for the editor and not applied here, so defaultValue has to lie within
// minValue and maxValue by itself.
TField *TDeviceStartupProperties::AddSpinField(
    TFields &page, const QString &name, bool enabled, const QString &groupCaption,
    const QString &caption, const QString &hint, const QString &comment,
    const TCommentProvider &commentProvider, qint32 minValue, qint32 maxValue,
    qint32 increment, const QString &defaultValue, const QString &xmlGroup,
    const QString &xmlName, const QString &xmlAttribute)
{
    TField *field = newField(page, fkSpin, name, enabled, groupCaption, caption, hint, comment,
                             commentProvider);
    field->MinValue = minValue;
    field->MaxValue = maxValue;
    field->Increment = increment;
    setDefault(field, defaultValue);
    setXMLNames(field, xmlGroup, xmlName, xmlAttribute);
    return field;
}

// The defaultValue is an entry index, not a text. Both lists must run in parallel: with constants
// "A,B" and display items "Low,High", the default "1" shows High and GetSysInitValue returns "B".
TField *TDeviceStartupProperties::AddComboStrField(
    TFields &page, const QString &name, bool enabled, const QString &groupCaption,
    const QString &caption, const QString &hint, const QString &comment,
    const TCommentProvider &commentProvider, const QString &sysInitValues,
    const QString &displayItems, const QString &defaultValue, const QString &xmlGroup,
    const QString &xmlName, const QString &xmlAttribute)
{
    TField *field = newField(page, fkComboStr, name, enabled, groupCaption, caption, hint,
                             comment, commentProvider);
    field->SysInitValues = core::CommaTextToList(sysInitValues);
    field->DisplayItems = core::CommaTextToList(displayItems);
    setDefault(field, defaultValue);
    setXMLNames(field, xmlGroup, xmlName, xmlAttribute);
    return field;
}

// Takes the same lists as AddComboStrField, but defaultValue is the text of an entry: with display
// items "2,4,8", the default "4" means the entry 4, not the fifth one.
TField *TDeviceStartupProperties::AddComboIntField(
    TFields &page, const QString &name, bool enabled, const QString &groupCaption,
    const QString &caption, const QString &hint, const QString &comment,
    const TCommentProvider &commentProvider, const QString &sysInitValues,
    const QString &displayItems, const QString &defaultValue, const QString &xmlGroup,
    const QString &xmlName, const QString &xmlAttribute)
{
    TField *field = newField(page, fkComboInt, name, enabled, groupCaption, caption, hint,
                             comment, commentProvider);
    field->SysInitValues = core::CommaTextToList(sysInitValues);
    field->DisplayItems = core::CommaTextToList(displayItems);
    setDefault(field, defaultValue);
    setXMLNames(field, xmlGroup, xmlName, xmlAttribute);
    return field;
}

// Gets no XML names, so loading passes it by and its number has to be computed again. It reads "0"
// until then.
TField *TDeviceStartupProperties::AddCalcField(
    TFields &page, const QString &name, bool enabled, const QString &groupCaption,
    const QString &caption, const QString &hint, const QString &comment,
    const TCommentProvider &commentProvider, qint32 infoMin, qint32 infoMax)
{
    TField *field = newField(page, fkCalc, name, enabled, groupCaption, caption, hint, comment,
                             commentProvider);
    field->InfoMin = infoMin;
    field->InfoMax = infoMax;
    setDefault(field, QStringLiteral("0"));
    return field;
}

// Has neither default nor XML names: its values stay empty, and both saving and loading skip it.
TField *TDeviceStartupProperties::AddButtonField(
    TFields &page, const QString &name, bool enabled, const QString &groupCaption,
    const QString &caption, const QString &hint, const QString &comment,
    const TCommentProvider &commentProvider, const QString &buttonCaption,
    const TFieldAction &action)
{
    TField *field = newField(page, fkButton, name, enabled, groupCaption, caption, hint, comment,
                             commentProvider);
    field->ButtonCaption = buttonCaption;
    field->Action = action;
    return field;
}

// Linear search that gives nullptr when nothing matches, so callers have to test the result. The
// page is const but the field returned can be changed, since the page holds pointers.
TField *TDeviceStartupProperties::FindField(const TFields &page, const QString &name)
{
    for (TField *field : page.Fields) {
        if (field->Name.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

// Tests for parts of the name, case-sensitively, and the first match wins. The start-up template
// and the family are chosen separately, so several templates can share one set of routines.
void TDeviceStartupProperties::SelectFamily(const QString &deviceName)
{
    DeviceName = deviceName;
    // A device of no family has no start-up template.
    StartupResource.clear();
    auto has = [&](const char *part) { return deviceName.contains(QLatin1String(part)); };
    // Copies the whole set at once, so the routines of two families are never mixed.
    auto install = [this](TDeviceFamilyId family) {
        TDeviceFamilyRoutines routines = deviceFamilyRoutines(family);
        BuildPages = routines.BuildPages;
        ComputeInfo = routines.ComputeInfo;
        GetPeripheralClock = routines.GetPeripheralClock;
        GenerateStartupCode = routines.GenerateStartupCode;
        CheckClocks = routines.CheckClocks;
        ClockSourceChosen = routines.ClockSourceChosen;
        CrystalInUse = routines.CrystalInUse;
    };
    // The SAM3 templates differ by the last letter of the device name: "ATSAM3S4C" gives "C" and
    // so "STARTUP_ATSAM3SXC". The LPC branches do not use it.
    const QString packageLetter = deviceName.right(1);

    if (has("LPC13")) {
        // Compared with the full name, unlike the family test. "LPC1343" takes STARTUP_LPC1300,
        // while "LPC1347" takes STARTUP_LPC13U00, both with the routines of the LPC1300 family.
        static const QStringList classic = {QStringLiteral("LPC1311"), QStringLiteral("LPC1313"),
                                            QStringLiteral("LPC1342"), QStringLiteral("LPC1343")};
        StartupResource = classic.contains(deviceName) ? QStringLiteral("STARTUP_LPC1300")
                                                       : QStringLiteral("STARTUP_LPC13U00");
        install(TDeviceFamilyId::LPC1300);
    } else if (has("LPC15")) {
        StartupResource = QStringLiteral("STARTUP_LPC1500");
        install(TDeviceFamilyId::LPC1500);
    } else if (has("LPC175") || has("LPC176")) {
        // Again an exact match: these two parts get the define that HasDefine can report, the rest
        // of the family does not.
        if (deviceName == QLatin1String("LPC1759") || deviceName == QLatin1String("LPC1769"))
            Defines.append(QStringLiteral("120MHZ"));
        StartupResource = QStringLiteral("STARTUP_LPC1760");
        install(TDeviceFamilyId::LPC1760);
    } else if (has("LPC177") || has("LPC178")) {
        StartupResource = QStringLiteral("STARTUP_LPC1780");
        install(TDeviceFamilyId::LPC1780);
    } else if (has("ATSAM3A")) {
        // The SAM3A parts have templates of their own but run on the SAM3X routines.
        StartupResource = QStringLiteral("STARTUP_ATSAM3AX") + packageLetter;
        install(TDeviceFamilyId::SAM3X);
    } else if (has("ATSAM3S")) {
        StartupResource = QStringLiteral("STARTUP_ATSAM3SX") + packageLetter;
        install(TDeviceFamilyId::SAM3S);
    } else if (has("ATSAM3X")) {
        StartupResource = QStringLiteral("STARTUP_ATSAM3XX") + packageLetter;
        install(TDeviceFamilyId::SAM3X);
    }
}

// Writes committed values, so edits that were not taken over are not saved. The element names and
// their nesting must match LoadFromXML.
void TDeviceStartupProperties::SaveToXML(TXMLItem *root) const
{
    TXMLItem *clocks = core::AddXMLItem(QStringLiteral("CLOCKS"), root);
    TXMLItem *mainClock = core::AddXMLItem(QStringLiteral("MAIN_CLOCK"), clocks);
    // The crystal is a field of its own and on none of the configuration pages, so writePage does
    // not reach it and it is stored by hand.
    core::AddXMLValueItem(QStringLiteral("Oscillator"), QStringLiteral("Value"), Crystal.Value,
                          mainClock);
    // Written without testing Enabled, unlike the other pages.
    writePage(MainClockPage, mainClock);
    if (USBClockPage.Enabled)
        writePage(USBClockPage, core::AddXMLItem(QStringLiteral("USB_CLOCK"), clocks));
    if (PeripheralClockPage.Enabled)
        writePage(PeripheralClockPage, core::AddXMLItem(QStringLiteral("PERIPHERAL_CLOCKS"), clocks));
    // This element and MEMORY_AREAS are created even when their page is disabled and then stay
    // empty, whereas USB_CLOCK and PERIPHERAL_CLOCKS are left out altogether.
    TXMLItem *flash = core::AddXMLItem(QStringLiteral("FLASH_OPTIONS"), root);
    if (FlashPage.Enabled)
        writePage(FlashPage, flash);
    TXMLItem *memory = core::AddXMLItem(QStringLiteral("MEMORY_AREAS"), root);
    if (MemoryPage.Enabled)
        writePage(MemoryPage, memory);
}

// A missing section leaves its page as it was, while a section that is present but lacks a value
// resets that field to its default. Enabled is not consulted, so a disabled page is read too if
// its section exists.
void TDeviceStartupProperties::LoadFromXML(TXMLItem *root)
{
    if (TXMLItem *clocks = core::FindXMLItem(root, QStringLiteral("CLOCKS"))) {
        if (TXMLItem *mainClock = core::FindXMLItem(clocks, QStringLiteral("MAIN_CLOCK"))) {
            // The fallback stands here because the crystal does not go through readPage; its own
            // DefaultValue is not used.
            Crystal.Value = core::ReadXMLString(mainClock, QStringLiteral("Oscillator"),
                                                QStringLiteral("Value"),
                                                QStringLiteral("10000000"));
            Crystal.EditValue = Crystal.Value;
            readPage(MainClockPage, mainClock);
        }
        if (TXMLItem *usb = core::FindXMLItem(clocks, QStringLiteral("USB_CLOCK")))
            readPage(USBClockPage, usb);
        if (TXMLItem *peripheral = core::FindXMLItem(clocks, QStringLiteral("PERIPHERAL_CLOCKS")))
            readPage(PeripheralClockPage, peripheral);
    }
    if (TXMLItem *flash = core::FindXMLItem(root, QStringLiteral("FLASH_OPTIONS")))
        readPage(FlashPage, flash);
    if (TXMLItem *memory = core::FindXMLItem(root, QStringLiteral("MEMORY_AREAS")))
        readPage(MemoryPage, memory);
}

// ---------------------------------------------------------------------------

namespace {

// Passes an empty group caption, as the function editor has one ungrouped page. No XML names
// follow in the methods below, so writePage and readPage would skip these fields.
TField *newFunctionField(TFields &page, quint8 kind, const QString &name, bool enabled,
                         const QString &caption, const QString &hint, const QString &comment,
                         const TCommentProvider &commentProvider)
{
    return newField(page, kind, name, enabled, QString(), caption, hint, comment,
                    commentProvider);
}

} // namespace

TField *TDeviceFunctionProperties::AddSpinField(const QString &name, bool enabled,
                                                const QString &caption, const QString &hint,
                                                const QString &comment,
                                                const TCommentProvider &commentProvider,
                                                qint32 minValue, qint32 maxValue,
                                                qint32 increment, const QString &defaultValue)
{
    TField *field = newFunctionField(Fields, fkSpin, name, enabled, caption, hint, comment,
                                     commentProvider);
    field->MinValue = minValue;
    field->MaxValue = maxValue;
    field->Increment = increment;
    setDefault(field, defaultValue);
    return field;
}

// The lists come in another order than in the start-up class, display items first and constants
// last; all are strings, so a mix-up compiles. Index "1" with values "0,5" and constants "A,B"
// gives "5" from GetListValue and "B" from GetSysInitValue.
TField *TDeviceFunctionProperties::AddComboStrField(
    const QString &name, bool enabled, const QString &caption, const QString &hint,
    const QString &comment, const TCommentProvider &commentProvider,
    const QString &displayItems, const QString &values, const QString &sysInitValues,
    const QString &defaultValue)
{
    TField *field = newFunctionField(Fields, fkComboStr, name, enabled, caption, hint, comment,
                                     commentProvider);
    field->DisplayItems = core::CommaTextToList(displayItems);
    field->Values = core::CommaTextToList(values);
    field->SysInitValues = core::CommaTextToList(sysInitValues);
    setDefault(field, defaultValue);
    return field;
}

// Here too the display items come before the constants, the reverse of the start-up class, and
// defaultValue is the text of an entry.
TField *TDeviceFunctionProperties::AddComboIntField(
    const QString &name, bool enabled, const QString &caption, const QString &hint,
    const QString &comment, const TCommentProvider &commentProvider,
    const QString &displayItems, const QString &sysInitValues, const QString &defaultValue)
{
    TField *field = newFunctionField(Fields, fkComboInt, name, enabled, caption, hint, comment,
                                     commentProvider);
    field->DisplayItems = core::CommaTextToList(displayItems);
    field->SysInitValues = core::CommaTextToList(sysInitValues);
    setDefault(field, defaultValue);
    return field;
}

// The value is the entry index, "0" or "1" for two entries. No constants are stored, so
// GetSysInitValue and GetListValue would raise EListError for it.
TField *TDeviceFunctionProperties::AddComboBoolField(
    const QString &name, bool enabled, const QString &caption, const QString &hint,
    const QString &comment, const TCommentProvider &commentProvider,
    const QString &displayItems, const QString &defaultValue)
{
    TField *field = newFunctionField(Fields, fkComboBool, name, enabled, caption, hint, comment,
                                     commentProvider);
    field->DisplayItems = core::CommaTextToList(displayItems);
    setDefault(field, defaultValue);
    return field;
}

// A limit of -1 means no range check, so -1 cannot serve as a real bound.
TField *TDeviceFunctionProperties::AddCalcField(const QString &name, bool enabled,
                                                const QString &caption, const QString &hint,
                                                const QString &comment,
                                                const TCommentProvider &commentProvider,
                                                qint32 infoMin, qint32 infoMax)
{
    TField *field = newFunctionField(Fields, fkCalc, name, enabled, caption, hint, comment,
                                     commentProvider);
    field->InfoMin = infoMin;
    field->InfoMax = infoMax;
    setDefault(field, QStringLiteral("0"));
    return field;
}

} // namespace velmora::toolchain

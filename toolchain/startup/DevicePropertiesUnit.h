#pragma once

// The start-up configuration of one project: pages of typed fields whose
// content the device family decides (crystal, PLL and clock dividers,
// peripheral clocks, flash timing, memory areas and link mode). The
// configuration windows show these objects; the family's generator turns them
// into the start-up unit and the platform saves them in the ".cfg" file.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::core {
class TXMLItem;
}

namespace velmora::toolchain {

class TDeviceStartupProperties;
class TField;

// Field kinds: which editor a field has and what its Value holds.
enum TFieldKind : quint8 {
    fkNone = 0,       // not shown, not saved
    fkValue = 1,      // text edit; the typed text
    fkSpin = 2,       // spin edit; a decimal integer
    fkComboStr = 3,   // list; the zero-based entry index, SysInitValues gives the constant
    fkComboInt = 4,   // list; the text of the chosen entry
    fkComboBool = 5,  // list; the entry index (library function editor)
    fkCalc = 6,       // information; EditValue holds the computed number
    fkButton = 8,     // button running Action
};

// Edit flags (a set; combine with |).
enum TEditFlag : quint8 {
    efDecimalDigits = 1,      // only decimal digits may be typed
    efHexDigits = 2,          // only hexadecimal digits and "$" may be typed
    efRefreshAfterAction = 4, // the row shows EditValue again after a button action
};

// Field states.
enum TFieldState : qint32 { fsValid = 0, fsOutOfRange = 1, fsErroneous = 2 };

// A setting the device cannot run: the field whose row shows it (its Name;
// "XTAL" for the crystal) and why, naming the limit and where it comes from.
struct TConfigurationProblem
{
    QString Field;
    QString Text;
};

// Computes a row's comment from the configuration and the field.
using TCommentProvider = std::function<QString(TDeviceStartupProperties &, TField &)>;
// The routine a button field runs.
using TFieldAction = std::function<void(TDeviceStartupProperties &)>;

class TField
{
public:
    TField() = default;
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    QString Name;
    quint8 Kind = fkNone;
    bool Enabled = true;
    QString GroupCaption;
    QString Caption;
    QString Hint;
    QString Comment;
    TCommentProvider CommentProvider;
    qint32 MinValue = 0;
    qint32 MaxValue = 0;
    qint32 Increment = 1;
    QStringList DisplayItems;
    QStringList Values;
    QStringList SysInitValues;
    QString DefaultValue;
    QString Value;      // committed: saved, generated, shown by the quick window
    QString EditValue;  // being edited; the computed value of an information field
    qint32 InfoMin = -1;
    qint32 InfoMax = -1; // -1: no range check
    TFieldAction Action;
    QString XMLGroup;
    QString XMLName;     // empty: the field is not saved
    QString XMLAttribute; // empty: the field is an attribute of its group element
    qint32 State = fsValid;
    QString ButtonCaption;
    quint8 EditFlags = 0;

    // The SysInitValues entry at the index Value holds; empty when Value is
    // not a decimal integer. Raises core::EListError for an index outside the list.
    QString GetSysInitValue() const;
    // The same on Values.
    QString GetListValue() const;
};

// One page of fields. A page owns its fields, except a page made as a view
// of fields owned elsewhere (the quick page).
class TFields
{
public:
    explicit TFields(bool ownsFields = true) : m_ownsFields(ownsFields) {}
    ~TFields();
    TFields(const TFields &) = delete;
    TFields &operator=(const TFields &) = delete;

    bool Enabled = false; // a page is shown and saved only when enabled
    QString Caption;
    QList<TField *> Fields;

    // Appends a field (taken over when the page owns its fields).
    TField *add(TField *field);
    bool ownsFields() const { return m_ownsFields; }

private:
    bool m_ownsFields;
};

class TDeviceStartupProperties
{
public:
    using TBuildPagesProc = std::function<void(TDeviceStartupProperties &)>;
    using TComputeInfoProc = std::function<void(TDeviceStartupProperties &)>;
    using TGetPeripheralClockProc =
        std::function<QString(const QString &peripheral, TDeviceStartupProperties &)>;
    using TGenerateStartupCodeProc = std::function<QString(TDeviceStartupProperties &)>;
    // Appends what the edit values (after ComputeInfo) ask of the device
    // beyond the family's limits.
    using TCheckClocksProc =
        std::function<void(TDeviceStartupProperties &, QList<TConfigurationProblem> &)>;
    // After the list field `source` took a new entry in the configuration
    // window (its EditValue; `previous` the entry it had): the edit values
    // that ran the clocks from the previous source and were left as they
    // were become the ones that run them from the new source.
    using TClockSourceChosenProc =
        std::function<void(TDeviceStartupProperties &, TField &source, const QString &previous)>;
    // True when a clock in use comes from the crystal (edit values).
    using TCrystalInUseProc = std::function<bool(TDeviceStartupProperties &)>;

    TDeviceStartupProperties();
    TDeviceStartupProperties(const TDeviceStartupProperties &) = delete;
    TDeviceStartupProperties &operator=(const TDeviceStartupProperties &) = delete;

    QStringList Defines;
    QString DeviceName;
    TField Crystal;
    TFields QuickPage{false};
    TFields MainClockPage;
    TFields USBClockPage;
    TFields PeripheralClockPage;
    TFields FlashPage;
    TFields MemoryPage;
    QString StartupResource;

    // The device family's routines; empty for a device without a family.
    TBuildPagesProc BuildPages;
    TComputeInfoProc ComputeInfo;
    TGetPeripheralClockProc GetPeripheralClock;
    TGenerateStartupCodeProc GenerateStartupCode;
    TCheckClocksProc CheckClocks;
    TClockSourceChosenProc ClockSourceChosen; // empty: no value follows a source
    TCrystalInUseProc CrystalInUse;

    // The pages 2 to 6 in the order they are shown, committed and saved.
    QList<TFields *> configurationPages();

    TField *AddValueField(TFields &page, const QString &name, bool enabled,
                          const QString &groupCaption, const QString &caption,
                          const QString &hint, const QString &comment,
                          const TCommentProvider &commentProvider, const QString &defaultValue,
                          const QString &xmlGroup, const QString &xmlName,
                          const QString &xmlAttribute, quint8 editFlags);
    TField *AddSpinField(TFields &page, const QString &name, bool enabled,
                         const QString &groupCaption, const QString &caption,
                         const QString &hint, const QString &comment,
                         const TCommentProvider &commentProvider, qint32 minValue,
                         qint32 maxValue, qint32 increment, const QString &defaultValue,
                         const QString &xmlGroup, const QString &xmlName,
                         const QString &xmlAttribute);
    // sysInitValues and displayItems are comma texts.
    TField *AddComboStrField(TFields &page, const QString &name, bool enabled,
                             const QString &groupCaption, const QString &caption,
                             const QString &hint, const QString &comment,
                             const TCommentProvider &commentProvider,
                             const QString &sysInitValues, const QString &displayItems,
                             const QString &defaultValue, const QString &xmlGroup,
                             const QString &xmlName, const QString &xmlAttribute);
    TField *AddComboIntField(TFields &page, const QString &name, bool enabled,
                             const QString &groupCaption, const QString &caption,
                             const QString &hint, const QString &comment,
                             const TCommentProvider &commentProvider,
                             const QString &sysInitValues, const QString &displayItems,
                             const QString &defaultValue, const QString &xmlGroup,
                             const QString &xmlName, const QString &xmlAttribute);
    TField *AddCalcField(TFields &page, const QString &name, bool enabled,
                         const QString &groupCaption, const QString &caption,
                         const QString &hint, const QString &comment,
                         const TCommentProvider &commentProvider, qint32 infoMin,
                         qint32 infoMax);
    TField *AddButtonField(TFields &page, const QString &name, bool enabled,
                           const QString &groupCaption, const QString &caption,
                           const QString &hint, const QString &comment,
                           const TCommentProvider &commentProvider,
                           const QString &buttonCaption, const TFieldAction &action);

    // The first field of the page whose Name equals name ignoring case.
    static TField *FindField(const TFields &page, const QString &name);
    bool HasDefine(const QString &define) const { return Defines.contains(define); }

    // Picks the device family by the device name: DeviceName, StartupResource,
    // the four routines and, for the 120 MHz parts, the define "120MHZ".
    void SelectFamily(const QString &deviceName);

    // The pages' part of the configuration file, under root.
    void SaveToXML(core::TXMLItem *root) const;
    void LoadFromXML(core::TXMLItem *root);
};

// The one page of the library function editor.
class TDeviceFunctionProperties
{
public:
    TDeviceFunctionProperties() = default;
    TDeviceFunctionProperties(const TDeviceFunctionProperties &) = delete;
    TDeviceFunctionProperties &operator=(const TDeviceFunctionProperties &) = delete;

    TFields Fields;

    TField *AddSpinField(const QString &name, bool enabled, const QString &caption,
                         const QString &hint, const QString &comment,
                         const TCommentProvider &commentProvider, qint32 minValue,
                         qint32 maxValue, qint32 increment, const QString &defaultValue);
    // displayItems, values and sysInitValues are comma texts.
    TField *AddComboStrField(const QString &name, bool enabled, const QString &caption,
                             const QString &hint, const QString &comment,
                             const TCommentProvider &commentProvider,
                             const QString &displayItems, const QString &values,
                             const QString &sysInitValues, const QString &defaultValue);
    TField *AddComboIntField(const QString &name, bool enabled, const QString &caption,
                             const QString &hint, const QString &comment,
                             const TCommentProvider &commentProvider,
                             const QString &displayItems, const QString &sysInitValues,
                             const QString &defaultValue);
    TField *AddComboBoolField(const QString &name, bool enabled, const QString &caption,
                              const QString &hint, const QString &comment,
                              const TCommentProvider &commentProvider,
                              const QString &displayItems, const QString &defaultValue);
    TField *AddCalcField(const QString &name, bool enabled, const QString &caption,
                         const QString &hint, const QString &comment,
                         const TCommentProvider &commentProvider, qint32 infoMin,
                         qint32 infoMax);

    static TField *FindField(const TFields &page, const QString &name)
    {
        return TDeviceStartupProperties::FindField(page, name);
    }
};

} // namespace velmora::toolchain

#pragma once

// Helpers of the device family tests: a configuration built by a family with
// some values set, and a field table checked row by row.

#include "tests/support/TestSupport.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

using FieldValues = std::vector<std::pair<const char *, const char *>>;

inline std::string s(const QString &text) { return text.toStdString(); }

// The values the families' defaults had before they were brought within the
// parts' clock limits, then the given values: the formula tables of the
// family tests were written against them.
inline FieldValues formerDefaults(const char *device, const FieldValues &values)
{
    const QString d = QString::fromLatin1(device);
    FieldValues out;
    if (d.contains(QLatin1String("LPC13")))
        out = {{"PLLMUL", "2"}, {"PLLDIV", "1"}, {"CLKDIV", "0"}};
    else if (d.contains(QLatin1String("LPC15")))
        out = {{"PLLMUL", "2"}, {"PLLDIV", "1"}, {"MAINCLKSRC", "0"}};
    else if (d.contains(QLatin1String("LPC175")) || d.contains(QLatin1String("LPC176")))
        out = {{"PLLMUL", "2"}, {"CLKDIV", "1"}, {"FLASHTIM", "0"}};
    else if (d.contains(QLatin1String("LPC177")) || d.contains(QLatin1String("LPC178")))
        out = {{"PLL0MUL", "2"}, {"MAINCLKSRC", "0"}, {"PCLKDIV", "0"}, {"FLASHCFG", "0"}};
    else if (d.contains(QLatin1String("ATSAM3S")))
        out = {{"PLLMUL", "25"}, {"PLLDIV", "5"}};
    else
        out = {{"PLLMUL", "25"}, {"PLLDIV", "5"}, {"EFC0_FWS", "3"}, {"EFC1_FWS", "3"}};
    for (const auto &[name, value] : values) {
        bool replaced = false;
        for (auto &v : out)
            if (qstrcmp(v.first, name) == 0) {
                v.second = value;
                replaced = true;
            }
        if (!replaced)
            out.emplace_back(name, value);
    }
    return out;
}

// The configuration window's list taking another entry: the field's edit
// value, and the values that follow a clock source.
inline void chooseEntry(toolchain::TDeviceStartupProperties &p, toolchain::TField &field, const QString &entry)
{
    const QString previous = field.EditValue;
    field.EditValue = entry;
    if (p.ClockSourceChosen && entry != previous)
        p.ClockSourceChosen(p, field, previous);
}

// A configuration for the device built by its family, with the given values
// committed and being edited alike (field names looked up on every page).
struct FamilyConfiguration
{
    TempInstallTree tree; // no definition files: empty memory defaults
    toolchain::TDeviceStartupProperties p;

    FamilyConfiguration(const char *device, const char *crystal, const FieldValues &values = {})
    {
        p.Crystal.Value = QString::fromLatin1(crystal);
        p.SelectFamily(QString::fromLatin1(device));
        p.BuildPages(p);
        set(values);
    }

    void set(const FieldValues &values)
    {
        for (const auto &[name, value] : values) {
            toolchain::TField *f = field(name);
            EXPECT_NE(f, nullptr) << name;
            if (f)
                f->Value = f->EditValue = QString::fromLatin1(value);
        }
    }

    toolchain::TField *field(const char *name)
    {
        for (toolchain::TFields *page : p.configurationPages()) {
            if (toolchain::TField *f =
                    toolchain::TDeviceStartupProperties::FindField(*page, QString::fromLatin1(name)))
                return f;
        }
        return nullptr;
    }

    QString editValue(const char *name) { return field(name)->EditValue; }

    // Picks an entry of a list field as the configuration window does, then
    // commits every value as its Ok does.
    void choose(const char *name, const char *entry)
    {
        toolchain::TField *f = field(name);
        ASSERT_NE(f, nullptr) << name;
        chooseEntry(p, *f, QString::fromLatin1(entry));
        for (toolchain::TFields *page : p.configurationPages())
            for (toolchain::TField *each : page->Fields)
                each->Value = each->EditValue;
    }
};

inline QStringList fieldNames(const toolchain::TFields &page)
{
    QStringList list;
    for (const toolchain::TField *f : page.Fields)
        list << f->Name;
    return list;
}

// One row of a family's field table. Limits are the spin range of a kind-2
// field and the valid range of a kind-6 one; lists are comma-free here, so
// they are given joined by "|".
struct FieldRow
{
    const char *name;
    int kind;
    const char *group;
    const char *caption;
    const char *defaultValue;
    qint32 min;
    qint32 max;
    const char *entries;   // DisplayItems joined by "|"
    const char *constants; // SysInitValues joined by "|"
    const char *xml;       // "group/name/attribute"
    const char *comment = "";
};

inline void expectFields(const toolchain::TFields &page, const std::vector<FieldRow> &rows)
{
    ASSERT_EQ(page.Fields.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const FieldRow &r = rows[i];
        const toolchain::TField *f = page.Fields[qsizetype(i)];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s(f->Name), r.name);
        EXPECT_EQ(f->Kind, r.kind);
        EXPECT_TRUE(f->Enabled);
        EXPECT_EQ(s(f->GroupCaption), r.group);
        EXPECT_EQ(s(f->Caption), r.caption);
        EXPECT_EQ(s(f->Comment), r.comment);
        EXPECT_EQ(s(f->DefaultValue), r.defaultValue);
        EXPECT_EQ(f->Value, f->DefaultValue);
        EXPECT_EQ(f->EditValue, f->DefaultValue);
        if (r.kind == toolchain::fkSpin) {
            EXPECT_EQ(f->MinValue, r.min);
            EXPECT_EQ(f->MaxValue, r.max);
            EXPECT_EQ(f->Increment, 1);
        } else if (r.kind == toolchain::fkCalc) {
            EXPECT_EQ(f->InfoMin, r.min);
            EXPECT_EQ(f->InfoMax, r.max);
        }
        EXPECT_EQ(s(f->DisplayItems.join(QLatin1Char('|'))), r.entries);
        EXPECT_EQ(s(f->SysInitValues.join(QLatin1Char('|'))), r.constants);
        if (r.kind == toolchain::fkComboStr && *r.constants) {
            EXPECT_EQ(f->SysInitValues.size(), f->DisplayItems.size());
        }
        EXPECT_EQ(s(f->XMLGroup + '/' + f->XMLName + '/' + f->XMLAttribute),
                  *r.xml ? r.xml : "//");
    }
}

// One entry of a peripheral clock divider: the comment the field shows for it
// and the clock the family's look-up gives.
struct DividerCase
{
    const char *entry;
    const char *comment;
    const char *clock;
};

// Puts each entry into the divider's edit value and checks the comment and,
// where a peripheral is named, the clock the look-up gives for it.
inline void expectDividerCases(toolchain::TDeviceStartupProperties &p, toolchain::TField *divider,
                               const char *peripheral, const std::vector<DividerCase> &cases)
{
    for (const DividerCase &k : cases) {
        divider->EditValue = k.entry;
        EXPECT_EQ(s(divider->CommentProvider(p, *divider)), k.comment) << k.entry;
        if (peripheral) {
            EXPECT_EQ(s(p.GetPeripheralClock(QString::fromLatin1(peripheral), p)), k.clock) << k.entry;
        }
    }
}

} // namespace velmora::test

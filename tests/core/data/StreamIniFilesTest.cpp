/*
 * Checks an ini reader that parses a text held in memory and keeps its edits there. Both tests
 * start from Sample, so a change to that text shifts the expected lists in both. Lookups ignore
 * case and use the first section that matches, while listings keep the order and spelling of the
 * text.
 */
#include "core/data/StreamIniFiles.h"

#include <gtest/gtest.h>

using namespace velmora::core;

namespace {

// Mixes CR LF, LF and a lone CR as line ends. It also holds a key before the first section, a line
// without '=', a line without a name and a section name that occurs twice.
const QString Sample = QStringLiteral(
    "before=ignored\r\n"
    "; a comment\r\n"
    "[vendors]\r\n"
    "  Value  =  NXP, Atmel  \r\n"
    "Formula = a=b+c\n"
    "\n"
    "   ; indented comment\r"
    "  loose line  \n"
    "=nameless\n"
    "[ LPC1768 ]\n"
    "Flash=512\n"
    "Ram=64\n"
    "[VENDORS]\n"
    "Value=second section never found\n"
    "[Empty]\n");

} // namespace

TEST(StreamIniFile, ReadsSectionsKeysAndLooseLines)
{
    const TStreamIniFile ini(Sample);
    EXPECT_EQ(ini.FileName(), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("VENDORS"), QStringLiteral("value"), QString()), QStringLiteral("NXP, Atmel"));
    // The line is split at its first '=', so "Formula = a=b+c" gives the value "a=b+c".
    EXPECT_EQ(ini.ReadString(QStringLiteral("Vendors"), QStringLiteral("Formula"), QString()), QStringLiteral("a=b+c"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("vendors"), QStringLiteral("before"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("vendors"), QStringLiteral("loose line"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("lpc1768"), QStringLiteral("FLASH"), QString()), QStringLiteral("512"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("LPC1768"), QStringLiteral("Ram"), 0), 64);
    // "NXP, Atmel" is no number, so the default comes back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("vendors"), QStringLiteral("Value"), -3), -3);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("Value"), QStringLiteral("d")), QStringLiteral("d"));

    // The old entry shows that ReadSections replaces the list and does not append to it.
    QStringList list{QStringLiteral("stale")};
    ini.ReadSections(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("vendors"), QStringLiteral("LPC1768"), QStringLiteral("VENDORS"),
                                 QStringLiteral("Empty")}));
    ini.ReadSection(QStringLiteral("Vendors"), list);
    // The loose line and "=nameless" have no key name, but each still takes a place as an empty
    // string, so the entries line up with those of ReadSectionValues.
    EXPECT_EQ(list, (QStringList{QStringLiteral("Value"), QStringLiteral("Formula"), QString(), QString()}));
    ini.ReadSectionValues(QStringLiteral("vendors"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("Value=NXP, Atmel"), QStringLiteral("Formula=a=b+c"),
                                 QStringLiteral("loose line"), QStringLiteral("=nameless")}));
    ini.ReadSection(QStringLiteral("Missing"), list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("empty")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("lpc1768"), QStringLiteral("ram")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Empty"), QStringLiteral("ram")));
}

TEST(StreamIniFile, ChangesLiveInMemory)
{
    TStreamIniFile ini(Sample);
    // The key is found whatever its case and keeps its place, but takes the new spelling:
    // "Flash=512" becomes "flash=256".
    ini.WriteString(QStringLiteral("LPC1768"), QStringLiteral("flash"), QStringLiteral("256"));
    // A missing section is added at the end. Spaces in a written value stay, unlike those around a
    // parsed one.
    ini.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral(" v "));
    ini.WriteBool(QStringLiteral("New"), QStringLiteral("On"), true);
    QStringList list;
    ini.ReadSectionValues(QStringLiteral("LPC1768"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("flash=256"), QStringLiteral("Ram=64")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("new"), QStringLiteral("key"), QString()), QStringLiteral(" v "));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("New"), QStringLiteral("On"), false));
    ini.ReadSections(list);
    EXPECT_EQ(list.last(), QStringLiteral("New"));

    ini.DeleteKey(QStringLiteral("lpc1768"), QStringLiteral("FLASH"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("LPC1768"), QStringLiteral("Flash"), QStringLiteral("gone")), QStringLiteral("gone"));

    // Erasing the first of two equal sections makes the second one found.
    ini.EraseSection(QStringLiteral("Vendors"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("vendors"), QStringLiteral("Value"), QString()),
              QStringLiteral("second section never found"));
    // This object was made from a text and has no file name; the call just has to return without
    // an exception.
    ini.UpdateFile();
}

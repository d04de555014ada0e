/*
 * Checks how the catalogue of templates is built from fixed entries plus the index
 * User/Templates.xml, and how a unit is saved as a template, loaded and renamed. Constructing a
 * TRepositoryItemList reads the index of the current TempInstallTree, so the tree has to exist
 * first, and a later change to the index is seen by building another list. Saving goes through
 * TTemplate, which updates both the index on disk and the list passed to it.
 */
#include "core/data/DataFile.h"
#include "core/base/Prompter.h"
#include "core/repository/RepositoryUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::readFile;
using velmora::test::TempInstallTree;
using velmora::test::writeFile;

namespace {

// Keeps the order of the list. An item without a template file ends in a bare bar, as in "Pascal
// Unit|".
QStringList namesIn(const TRepositoryItemList &list, const QString &category)
{
    QStringList names;
    for (const auto &item : list.Items)
        if (item->Category == category)
            names << item->Name + QLatin1Char('|') + item->TemplateFile;
    return names;
}

} // namespace

TEST(Repository, BuiltInContentAndIndexEntriesReadByNumber)
{
    TempInstallTree tree;
    {
        TRepositoryItemList list;
        ASSERT_EQ(list.Pages.size(), 2u);
        EXPECT_EQ(list.Pages[1]->Categories, (QStringList{"Project Templates", "Unit Templates"}));
        EXPECT_EQ(namesIn(list, "Standard Elements"), (QStringList{"C-M3 Project|", "Pascal Unit|", "Include file|"}));
        // With no index on disk the three standard elements are the whole catalogue.
        EXPECT_EQ(list.Items.size(), 3u);
    }
    // By number: a gap in the numbers hides no entry and adds none, a child
    // that is no entry is none; a folder in a File attribute is dropped.
    writeFile(tree.file("User/Templates.xml"),
              "<T><TEMPLATE_PROJECT><ENTRY_0 Name=\"P\" File=\"p.tpl\"/></TEMPLATE_PROJECT>"
              "<TEMPLATE_UNIT><ENTRY_2 Name=\"C\" File=\"../../c.tpl\"/><ENTRY_0 Name=\"A\" File=\"a.tpl\"/><Other/>"
              "</TEMPLATE_UNIT></T>");
    TRepositoryItemList list;
    EXPECT_EQ(namesIn(list, "Project Templates"), QStringList{"P|p.tpl"});
    // ENTRY_2 stands first and number 1 is missing, yet the result runs 0, 2. "../../c.tpl" is cut
    // down to "c.tpl".
    EXPECT_EQ(namesIn(list, "Unit Templates"), (QStringList{"A|a.tpl", "C|c.tpl"}));

    // Damaged indexes: what was read is kept, never a crash.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("<T><TEMPLATE_UNIT><ENTRY_0 Name=\"A\" File=\"a.tpl\"/>"),
                                    QByteArray("\xff\xfe<<<&&")}) {
        writeFile(tree.file("User/Templates.xml"), bytes);
        TRepositoryItemList damaged;
        // The three standard elements are the floor; the index that breaks off may add its entry A
        // to them.
        EXPECT_GE(damaged.Items.size(), 3u);
    }
}

TEST(Repository, UnitTemplatesRoundTripAndRefusalsWriteNothing)
{
    TempInstallTree tree;
    // Saving needs the TEMPLATE_UNIT group to be there already; with a bare root it is refused, as
    // the end of the test shows.
    writeFile(tree.file("User/Templates.xml"), "<T><TEMPLATE_PROJECT/><TEMPLATE_UNIT/></T>");
    QDir().mkpath(tree.file("User/Templates"));
    RecordingPrompter prompter;
    TRepositoryItemList catalogue;
    TTemplate t;
    const QString unit = QStringLiteral("unit Leds;\ninterface\nprocedure LedsOn;\nimplementation\nend.\n");
    // Just the last part of the given path counts: "/home/me/elsewhere/Leds" becomes Leds.tpl in
    // User/Templates.
    ASSERT_TRUE(t.SaveUnitTemplate("Leds unit", "/home/me/elsewhere/Leds", "/w/p/Leds.pas", unit, &catalogue));
    EXPECT_TRUE(QFileInfo::exists(tree.file("User/Templates/Leds.tpl")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/home/me/elsewhere/Leds.tpl")));
    EXPECT_EQ(catalogue.Items.back()->TemplateFile, QStringLiteral("Leds.tpl"));
    EXPECT_EQ(catalogue.Items.back()->Kind, TRepositoryItem::kUnitTemplate);

    QString text, old;
    ASSERT_TRUE(t.LoadUnitTemplate("Leds.tpl", text, old));
    EXPECT_EQ(old, QStringLiteral("Leds"));
    // The name is replaced inside longer words too, so LedsOn turns into Untitled3On. The unit
    // went in with LF line ends and comes out with CRLF.
    EXPECT_EQ(TTemplate::RenameUnitText(text, old, "Untitled3"),
              QStringLiteral("unit Untitled3;\r\ninterface\r\nprocedure Untitled3On;\r\nimplementation\r\nend.\r\n"));
    EXPECT_EQ(TTemplate::RenameUnitText(text, QString(), "Untitled3"), text);
    TRepositoryItemList reread;
    EXPECT_EQ(namesIn(reread, "Unit Templates"), QStringList{"Leds unit|Leds.tpl"});

    // Kept as raw bytes, so a refused save that merely rewrote the index in another layout would
    // fail as well.
    const QByteArray index = readFile(tree.file("User/Templates.xml"));
    const struct {
        const char *name;
        const char *file;
        const char *message;
    } refused[] = {
        {"Leds unit", "Other", "Template name entry already exists."},
        {"Other", "x/y/Leds.tpl", "Template file already exists."},
        {"Other", "../..", "Error during template creation."},
        {"Other", "", "Error during template creation."},
    };
    // "x/y/Leds.tpl" comes down to the Leds.tpl that is already there, while "../.." and "" leave
    // no usable file name.
    for (const auto &r : refused) {
        EXPECT_FALSE(t.SaveUnitTemplate(r.name, r.file, "/w/p/A.pas", unit, &catalogue)) << r.file;
        EXPECT_EQ(prompter.texts().last(), QString::fromUtf8(r.message)) << r.file;
        EXPECT_EQ(readFile(tree.file("User/Templates.xml")), index) << r.file;
    }
    EXPECT_EQ(QDir(tree.file("User/Templates")).entryList(QDir::Files), QStringList{"Leds.tpl"});
    EXPECT_EQ(QDir(tree.path()).entryList({"*.tpl"}, QDir::Files), QStringList());

    // No group: refused; a template of another type or a damaged one loads nothing.
    writeFile(tree.file("User/Templates.xml"), "<T/>");
    EXPECT_FALSE(t.SaveUnitTemplate("New", "New", "/w/p/A.pas", unit, &catalogue));
    {
        // The block ends the life of the TDataFile before the template is read.
        TDataFile project(tree.file("User/Templates/Proj.tpl"));
        project.WriteString("HEADER", "Type", "PROJECT");
    }
    EXPECT_FALSE(t.LoadUnitTemplate("Proj.tpl", text, old));
    writeFile(tree.file("User/Templates/Bad.tpl"), "garbage that is no container");
    EXPECT_FALSE(t.LoadUnitTemplate("Bad.tpl", text, old));
    // This path names a file that does exist, the index one folder up, and still loads nothing.
    EXPECT_FALSE(t.LoadUnitTemplate("../Templates.xml", text, old));
    EXPECT_FALSE(t.LoadUnitTemplate("Missing.tpl", text, old));
}

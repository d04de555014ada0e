// Every XML file the program writes keeps every character of the names it
// holds: the files are ISO-8859-1, and what that cannot hold travels as
// character references.

#include "core/backup/BackupUtils.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/repository/RepositoryUtils.h"
#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/settings/ToolsSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;

namespace {

// A writer and its reader: writes `name` where the file keeps a name and
// gives what the reader brings back.
struct Carrier {
    // Printed with the name in the trace of a failing round, so it should say which file and which
    // fields are covered.
    const char *what;
    // The result must be the name alone, or the name once per checked field with "|" between.
    // Whatever a writer added around the name has to be taken off again. Any other text, such as a
    // note that something is missing, fails the comparison and shows up in the message.
    std::function<QString(const QString &folder, const QString &name)> roundTrip;
};

// No name may contain "|" or "?": the test counts the first to learn the number of fields and
// searches the written files for the second. The emoji takes two UTF-16 units, so it shows whether
// a surrogate pair survives as one character.
const QString kNames[] = {
    QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442"),              // Cyrillic
    QStringLiteral("\u4f8b\u3048"),                                      // CJK
    QString::fromUcs4(U"\U0001F600"),                                    // beyond U+FFFF
    QStringLiteral("e\u0301"),                                           // a combining accent
    QStringLiteral("\u00e9"),                                            // Latin-1
    QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442 \u4f8b\u3048"), // with a blank
};

// Makes the folder but not the file, and uses the name for both, as in folder/é/é.kvproj. The name
// thus has to survive as a folder and as a file name.
QString projectFile(const QString &folder, const QString &name)
{
    const QString dir = folder + u'/' + name;
    QDir().mkpath(dir);
    return dir + u'/' + name + QStringLiteral(".kvproj");
}

const Carrier kCarriers[] = {
    {"project search path, output folders and section name",
     [](const QString &folder, const QString &name) {
         const QString file = projectFile(folder, name);
         TIDEProject p;
         p.Clear();
         p.AddSearchPath(name + QStringLiteral("/lib"));
         p.SetAppOutputDir(name);
         // The added letter makes this folder differ from the application's output folder, so
         // mixing up the two fields would show.
         p.SetUnitsOutputDir(name + u'u');
         TProjectSection section;
         section.Name = name;
         p.SetSections({section});
         p.SaveToFile(file);
         TIDEProject back;
         back.LoadFromFile(file);
         const QString sectionName = back.Sections().isEmpty() ? QString() : back.Sections().first().Name;
         // Undoes the additions from above: chopped(4) removes "/lib" and chopped(1) removes the
         // "u". Four equal names remain.
         return QStringList{back.SearchPaths().value(0).chopped(4), back.AppOutputDir(),
                            back.UnitsOutputDir().chopped(1), sectionName}
             .join(u'|');
     }},
    {"group project path",
     [](const QString &folder, const QString &name) {
         const QString file = projectFile(folder, name);
         TIDEProject p;
         p.Clear();
         // The project has to exist on disk before the group can add it from its file.
         p.SaveToFile(file);
         TIDEProjectGroup group;
         group.Reset();
         group.AddProjectFromFile(file);
         const QString groupFile = folder + QStringLiteral("/G.kvprojgrp");
         group.SaveToFile(groupFile);
         TIDEProjectGroup back;
         back.Reset();
         // This text equals none of the names, so a lost project appears as such in the failure
         // message.
         if (!back.LoadFromFile(groupFile) || back.ProjectCount() != 1)
             return QStringLiteral("(the project is missing)");
         // The folder name is compared, which the group file can only have kept as part of the
         // stored path.
         return QFileInfo(back.Projects().first()->FileName()).dir().dirName();
     }},
    {"per-user file: opened unit and bookmark comment",
     [](const QString &folder, const QString &name) {
         const QString file = projectFile(folder, name);
         TIDEProject p;
         p.Clear();
         p.SaveToFile(file);
         const QString unit = QFileInfo(file).path() + u'/' + name + QStringLiteral(".tps");
         // The unit must exist, because reading the user file drops opened files that are not on
         // disk.
         test::writeFile(unit, "unit u;\r\n");
         QString opened, comment;
         {
             // The writing group lives in its own block and is gone before the second one reads,
             // so the result can only come from the file.
             TIDEProjectGroup group;
             group.Reset();
             setCurrentProject(group.AddProjectFromFile(file));
             group.MarkOpened();
             group.AddOpenedFile(unit);
             group.GetUnitInfos(unit)->LineInfos.append(TLineInfo::CreateBookmark(1, QStringLiteral("0"), name));
             group.SaveUserFile();
         }
         TIDEProjectGroup group;
         group.Reset();
         setCurrentProject(group.AddProjectFromFile(file));
         group.LoadUserFile();
         if (!group.OpenedFiles().isEmpty())
             opened = QFileInfo(group.OpenedFiles().first().FileName).completeBaseName();
         // FindUnitInfos gives null when nothing was read for the unit; the comment then stays
         // empty and the comparison fails.
         if (TPascalUnitInfos *infos = group.FindUnitInfos(unit); infos && !infos->LineInfos.isEmpty())
             comment = infos->LineInfos.first().Comment;
         return opened + u'|' + comment;
     }},
    {"backup list",
     [](const QString &folder, const QString &name) {
         TBackupList list;
         // The listed file is never created; only its path has to come back.
         list.Files = {folder + u'/' + name + QStringLiteral(".tps")};
         const QString file = folder + QStringLiteral("/B.bkp");
         list.save(file);
         TBackupList back;
         back.load(file);
         return QFileInfo(back.Files.value(0)).completeBaseName();
     }},
    {"recent list",
     [](const QString &folder, const QString &name) {
         const QString file = projectFile(folder, name);
         // Only the project's folder exists, not the project file, so the entry has to come back
         // without the file being there.
         TSettings().SaveRecentProjects({file});
         QStringList back;
         TSettings().LoadRecentProjects(back);
         return back.isEmpty() ? QString() : QFileInfo(back.first()).completeBaseName();
     }},
    {"settings: wizard folder and favourite",
     [](const QString &, const QString &name) {
         TSettings s;
         s.WizardPath = QStringLiteral("/home/") + name;
         s.Favorites = {QStringLiteral("https://") + name + QStringLiteral(".jp/\u00fc")};
         s.SaveSettings();
         TSettings back;
         back.LoadSettings();
         // mid(6) drops "/home/", mid(8) drops the scheme and chopped(5) drops the five characters
         // added at the end. The last of these is a Latin-1 letter, so the address mixes
         // characters that fit the encoding with ones that may not.
         return back.WizardPath.mid(6) + u'|' + back.Favorites.value(0).mid(8).chopped(5);
     }},
    {"tools",
     [](const QString &, const QString &name) {
         TToolObject tool;
         tool.Name = name;
         tool.FullPath = QStringLiteral("/opt/") + name;
         tool.Params = name;
         tool.Visibility = 0;
         SaveTools({tool});
         const QList<TToolObject> back = LoadTools();
         // mid(5) drops "/opt/", which leaves the name three times.
         return back.isEmpty() ? QString() : back.first().Name + u'|' + back.first().FullPath.mid(5) + u'|' + back.first().Params;
     }},
    {"template index",
     [](const QString &, const QString &name) {
         QDir().mkpath(QFileInfo(TemplateIndexFile()).path());
         // The index is laid down first with an empty project list and an empty unit list, which
         // gives the catalogue something to load and the template a place to go.
         test::writeFile(TemplateIndexFile(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<TEMPLATES "
                                              "Version=\"1\">\r\n  <TEMPLATE_PROJECT/>\r\n  <TEMPLATE_UNIT/>\r\n"
                                              "</TEMPLATES>\r\n");
         TRepositoryItemList catalogue(TemplateIndexFile());
         // The template and unit files get plain names, so the name under test is carried by the
         // index entry alone.
         if (!TTemplate().SaveUnitTemplate(name, QStringLiteral("t.tpl"), QStringLiteral("u.tps"),
                                           QStringLiteral("unit u;\r\n"), &catalogue))
             return QStringLiteral("(not saved)");
         // A second list is read from the file; the one that took the new template still has it in
         // memory and would prove nothing.
         const TRepositoryItemList back(TemplateIndexFile());
         for (const auto &item : back.Items)
             if (item->Kind == TRepositoryItem::kUnitTemplate)
                 return item->Name;
         return QString();
     }},
    {"code-assist lists",
     [](const QString &, const QString &name) {
         TCodeAssistSettings assist;
         // The name is used on both sides of the correction, and below as comment and as value, so
         // four fields are compared.
         assist.AutoCorrect = {TAutoCorrectItem{name, name}};
         TAutoCompleteItem complete;
         complete.Trigger = QStringLiteral("t");
         complete.Comment = name;
         complete.Value = {name};
         assist.AutoComplete = {complete};
         SaveCodeAssist(assist);
         const TCodeAssistSettings back = LoadCodeAssist();
         if (back.AutoCorrect.isEmpty() || back.AutoComplete.isEmpty())
             return QString();
         return back.AutoCorrect.first().OriginalValue + u'|' + back.AutoCorrect.first().ReplacementValue + u'|' +
                back.AutoComplete.first().Comment + u'|' + back.AutoComplete.first().Value.join(u'/');
     }},
};

} // namespace

TEST(NamesBeyondLatin1, EveryWriterAndReaderKeepsEveryCharacter)
{
    // Lives across all rounds, so a question asked in any of them is found by the check at the
    // end.
    RecordingPrompter prompter;
    for (const Carrier &carrier : kCarriers) {
        for (const QString &name : kNames) {
            SCOPED_TRACE(std::string(carrier.what) + ": " + name.toStdString());
            // A new tree for each round keeps settings, tools and lists written under one name
            // from being read back under the next.
            test::TempInstallTree tree;
            const QString back = carrier.roundTrip(tree.path(), name);
            // A result with three bars stands for four fields, so four copies of the name are
            // expected. An empty result counts as one field and fails, because no name is empty.
            const int fields = int(back.count(u'|')) + 1;
            QStringList expected;
            for (int i = 0; i < fields; ++i)
                expected << name;
            // The scan after this comparison skips the first 50 bytes of a file because the XML
            // declaration has question marks of its own. It covers the *.xml files directly in the
            // tree's folder.
            EXPECT_EQ(back, expected.join(u'|'));
            // What was written is ISO-8859-1 throughout: no character became "?".
            for (const QFileInfo &file : QDir(tree.path()).entryInfoList({QStringLiteral("*.xml")}, QDir::Files))
                EXPECT_FALSE(test::readFile(file.filePath()).mid(50).contains('?'))
                    << file.fileName().toStdString();
        }
    }
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'\n').toStdString();
}

/*
 * Checks the rules that decide which files of a project folder a clean-up offers, ticks and
 * deletes, using real files in a temporary folder. The name rules are tested first on bare names.
 * Listing is then tested together with deletion, which gets the same set of section files, so a
 * file named by the project is neither ticked nor removed. The last test adds the units output
 * folder, which decides whether an assembler or log file counts as made by the build.
 */
#include "core/backup/CleanProjectUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace velmora::core;
using velmora::test::writeFile;

TEST(CleanRules, PreselectionAndProjectFiles)
{
    // The two answers are independent: a name may be preselected, a project file or neither, and
    // no row has both. The rows mix cases, as in a.O and Main.PAS, because the extension match
    // ignores case. A name that is nothing but an extension, .o, still counts as an object file.
    const struct {
        const char *name;
        bool preselected;
        bool project;
    } cases[] = {
        {"Thumbs.db", true, false},   {"sub/thumbs.db", true, false}, {"FPCDEBUG.TXT", true, false},
        {"a.O", true, false},         {"x/Main.ppu", true, false},    {"out.map", true, false},
        {"Main.pas.~1~", true, false}, {"Main.~pas", true, false},     {"notes.txt", false, false},
        {"Blink.kvproj", false, true}, {"Main.PAS", false, true},      {"Blink.bkp", false, true},
        {"noext", false, false},      {".o", true, false},            {"Board.INC", false, true},
        {"Blink.ld", false, true},    {"link.res", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsCleanPreselected(QString::fromUtf8(c.name)), c.preselected) << c.name;
        EXPECT_EQ(IsProjectFileExtension(QString::fromUtf8(c.name)), c.project) << c.name;
    }
    // Thousands are set apart by a space in both numbers, so 1234567 becomes 1 234 567.
    EXPECT_EQ(CleanCountText(0, 0), QStringLiteral("0 Files : 0 Octets"));
    EXPECT_EQ(CleanCountText(1234, 1234567), QStringLiteral("1 234 Files : 1 234 567 Octets"));
}

TEST(CleanFolder, ListsNestedFilesLinksUnfollowedAndDeletesOnlyInside)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/P");
    const QString outside = dir.path() + QStringLiteral("/Outside");
    writeFile(p + QStringLiteral("/Blink.kvproj"), "x");
    writeFile(p + QStringLiteral("/Main.pas"), "unit");
    writeFile(p + QStringLiteral("/a/b/c/deep.o"), "obj");
    writeFile(p + QStringLiteral("/a/readme.txt"), "r");
    writeFile(p + QStringLiteral("/lib/listed.o"), "listed");
    writeFile(outside + QStringLiteral("/victim.o"), "keep me");
    // One link leads to a folder and one to a file, both outside P, so that following either would
    // reach victim.o.
    ASSERT_TRUE(QFile::link(outside, p + QStringLiteral("/linkdir")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.o"), p + QStringLiteral("/link.o")));

    TIDEProject project;
    project.SetFileName(p + QStringLiteral("/Blink.kvproj"));
    TProjectSection section;
    section.Name = QStringLiteral("Units");
    TProjectSectionEntry entry;
    entry.FileName = p + QStringLiteral("/lib/listed.o");
    section.Entries << entry;
    project.SetSections({section});
    const QSet<QString> listed = ProjectSectionFiles(&project);

    const QList<TCleanEntry> entries = ListProjectFolder(p, listed);
    QStringList names, checked;
    for (const TCleanEntry &e : entries) {
        names << e.RelativePath;
        if (e.Checked)
            checked << e.RelativePath;
    }
    // The folder link is one entry of its own, and linkdir/victim.o does not appear because the
    // walk stops at the link. Capitals sort before small letters.
    EXPECT_EQ(names, (QStringList{"Blink.kvproj", "Main.pas", "a/b/c/deep.o", "a/readme.txt", "lib/listed.o",
                                  "link.o", "linkdir"}));
    // lib/listed.o has a preselected extension as well, but being listed by the project keeps it
    // unticked. linkdir matches no rule by its name.
    EXPECT_EQ(checked, (QStringList{"a/b/c/deep.o", "link.o"}));
    for (const TCleanEntry &e : entries) {
        EXPECT_EQ(e.Listed, e.RelativePath == QLatin1String("lib/listed.o")) << e.RelativePath.toStdString();
        EXPECT_EQ(e.SymLink, e.RelativePath.startsWith(QLatin1String("link"))) << e.RelativePath.toStdString();
    }

    // Hostile names and the listed file stay; links go, their targets stay.
    const QStringList left = DeleteProjectFiles(
        p, {"a/b/c/deep.o", "link.o", "linkdir", "lib/listed.o", "../Outside/victim.o", "linkdir/victim.o", "a"},
        listed);
    // The result holds the names that were not deleted, in the order they were passed in. The
    // plain folder a is among them, as is a path that leads through a link.
    EXPECT_EQ(left, (QStringList{"lib/listed.o", "../Outside/victim.o", "linkdir/victim.o", "a"}));
    EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral("/a/b/c/deep.o")));
    // isSymLink looks at the link itself, while exists would follow it to the target.
    EXPECT_FALSE(QFileInfo(p + QStringLiteral("/link.o")).isSymLink());
    EXPECT_FALSE(QFileInfo(p + QStringLiteral("/linkdir")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/victim.o")));
    EXPECT_TRUE(QFileInfo::exists(p + QStringLiteral("/lib/listed.o")));
    EXPECT_TRUE(QFileInfo::exists(p + QStringLiteral("/a/readme.txt")));

    EXPECT_TRUE(ListProjectFolder(dir.path() + QStringLiteral("/none"), {}).isEmpty());
}

TEST(CleanFolder, AssemblerAndLogFilesArePreselectedOnlyWhenTheBuildMadeThem)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/P");
    const struct {
        const char *file;
        bool checked;
        // Set for project files and also for assembler and log files that cannot be traced to the
        // build.
        bool warned;
    } cases[] = {
        {"Blink.kvproj", false, true},
        {"Blink.tps", false, true},
        {"src/Motor.pas", false, true},
        {"blink.s", true, false},           // the program's, in the units output folder
        {"out/motor.o", true, false},
        {"out/motor.s", true, false},       // beside the unit's object
        {"out/Motor.log", true, false},
        {"startup.s", false, true},         // hand-written: no unit of that name
        {"sub/deep/x.log", false, true},
        {"notes/blink.log", false, true},   // a unit's name, but neither place
        {"notes/readme.txt", false, false},
    };
    for (const auto &c : cases)
        writeFile(p + QLatin1Char('/') + QLatin1String(c.file), "x");
    // P itself is the units output folder here, given with a trailing slash. That is why blink.s
    // counts as the program's listing, its name matching Blink.tps without regard to case.
    const QList<TCleanEntry> entries = ListProjectFolder(p, {}, p + QLatin1Char('/'));
    // Equal sizes plus a hit for each row below prove that there are no further entries.
    ASSERT_EQ(entries.size(), qsizetype(std::size(cases)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto e = std::find_if(entries.begin(), entries.end(),
                                    [&](const TCleanEntry &x) { return x.RelativePath == QLatin1String(c.file); });
        ASSERT_NE(e, entries.end());
        EXPECT_EQ(e->Checked, c.checked);
        EXPECT_EQ(e->Warned, c.warned);
    }

    // A units output folder of its own: its listings are the build's; a
    // unit named only in the project's sections counts too.
    writeFile(p + QStringLiteral("/units/motor.s"), "x");
    // Leds.pas lies outside P, so only the project's section can tell the listing that such a unit
    // exists.
    writeFile(p + QStringLiteral("/units/leds.s"), "x");
    TIDEProject project;
    project.SetFileName(p + QStringLiteral("/Blink.kvproj"));
    project.SetUnitsOutputDir(QStringLiteral("units"));
    TProjectSection section;
    TProjectSectionEntry leds;
    leds.FileName = dir.path() + QStringLiteral("/shared/Leds.pas");
    writeFile(leds.FileName, "unit Leds;");
    section.Entries << leds;
    project.SetSections({section});
    // The relative folder is resolved against the folder of the project file.
    EXPECT_EQ(CleanUnitOutputFolder(&project), p + QStringLiteral("/units"));
    QStringList checked;
    for (const TCleanEntry &e : ListProjectFolder(p, ProjectSectionFiles(&project), CleanUnitOutputFolder(&project)))
        if (e.Checked)
            checked << e.RelativePath;
    // blink.s has dropped out: the output folder is now units, and no blink.o lies beside it. The
    // files in out stay ticked because out/motor.o is there.
    EXPECT_EQ(checked, (QStringList{"out/Motor.log", "out/motor.o", "out/motor.s", "units/leds.s", "units/motor.s"}));
}

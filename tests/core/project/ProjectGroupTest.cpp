/*
 * Checks project groups from end to end: adding, selecting and removing projects, saving and
 * loading the group file, the questions asked before closing, and the per-user file with opened
 * files, bookmarks and breakpoints. The tests work on small files in a temporary folder, and a
 * recording prompter supplies queued answers and keeps the questions. The current project, the
 * directives hook, the save dialog and the document manager are set through free functions outside
 * any group, so tests that set them also put them back. Several tests compare whole files byte for
 * byte, which fixes the written format, line ends included.
 */
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Exceptions.h"
#include "core/base/Prompter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora::core;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

// The declaration that both the group file and the user file are expected to start with.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

// A folder of small projects on disk.
class GroupFixture : public ::testing::Test
{
protected:
    // Cleaned so that the result can be compared as text with the paths a group gives back.
    QString path(const QString &relative) const { return QDir::cleanPath(dir.filePath(relative)); }
    // Writes the smallest project the tests need: a file version and a device, but no compiler
    // directives. Loading therefore has to get the directives from the hook, which several tests
    // depend on.
    QString project(const QString &relative, const QString &device = QStringLiteral("LPC1768"))
    {
        const QString file = path(relative);
        writeFile(file, "<PROJECT_FILE Version=\"1\"><TARGET Device=\"" + device.toLatin1() + "\"/></PROJECT_FILE>");
        return file;
    }
    // Paths relative to the test folder, in the group's order, so that expected lists do not
    // depend on where the temporary folder lies.
    QStringList fileNames(const TIDEProjectGroup &group) const
    {
        QStringList names;
        for (const TIDEProject *p : group.Projects())
            names << QDir(dir.path()).relativeFilePath(p->FileName());
        return names;
    }
    // The current project is kept outside the groups, while the groups are locals of the test
    // bodies and already gone at this point. Clearing it keeps a pointer from one test out of the
    // next.
    void TearDown() override { setCurrentProject(nullptr); }

    QTemporaryDir dir;
    // Answers are taken from a queue in the order of the questions, so a test has to queue them
    // before the call that asks.
    RecordingPrompter prompter;
};

// The document manager's side of ReopenFiles.
class RecordingDocuments : public IProjectDocuments
{
public:
    // Registers itself for its own lifetime and unregisters in the destructor. With two alive at
    // once, the first one destroyed would unregister both.
    RecordingDocuments() { setProjectDocuments(this); }
    ~RecordingDocuments() override { setProjectDocuments(nullptr); }
    void OpenSourceFile(const QString &f) override { calls << QStringLiteral("source ") + QFileInfo(f).fileName(); }
    void OpenSysInitFile(const QString &f) override { calls << QStringLiteral("sysinit ") + QFileInfo(f).fileName(); }
    void OpenLinkerScript(const QString &f) override { calls << QStringLiteral("ld ") + QFileInfo(f).fileName(); }
    // One entry per call, the kind of opener followed by the bare file name, in the order of the
    // calls.
    QStringList calls;
};

} // namespace

// The group's active project and the current project are separate: adding moves ActiveGUID and
// Active to the newest project, while CurrentProject stays null until something is selected.
TEST_F(GroupFixture, AddingProjectsMakesTheLastOneActive)
{
    // Stands in for the device data, and has to be set before a project is loaded because loading
    // asks for the directives. It is cleared again at the end of the test.
    setDeviceCompilerDirectivesHook([](const QString &device) { return QStringLiteral("FAMILY_") + device; });
    TIDEProjectGroup group;
    group.Reset();
    EXPECT_EQ(group.FileName(), QStringLiteral("ProjectGroup1.kvprojgrp"));

    TIDEProject *first = group.AddProjectFromFile(project(QStringLiteral("a/A.kvproj"), QStringLiteral("LPC1343")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CurrentProject(), nullptr) << "adding does not select";
    EXPECT_EQ(first->CompilerDirectives(), QStringLiteral("FAMILY_LPC1343"));
    EXPECT_FALSE(QUuid::fromString(first->GUID()).isNull());
    EXPECT_TRUE(first->GUID().startsWith(u'{') && first->GUID().endsWith(u'}'));
    EXPECT_EQ(group.ActiveGUID(), first->GUID());
    EXPECT_TRUE(first->Active());
    EXPECT_FALSE(group.MultiProject());
    // A first project read from its file does not make the group modified; the second project
    // below does, and it also turns the group into a multi-project one.
    EXPECT_FALSE(group.GroupModified());

    TIDEProject *second = group.AddNewProject();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GUID(), first->GUID());
    EXPECT_FALSE(first->Active());
    EXPECT_TRUE(second->Active());
    EXPECT_TRUE(group.MultiProject());
    EXPECT_TRUE(group.GroupModified());
    EXPECT_EQ(second->Group(), &group);
    EXPECT_EQ(second->Device(), QString());
    EXPECT_EQ(group.FindProject(second->GUID().toLower()), second) << "GUIDs compare as values";
    // Text that is no GUID finds nothing, rather than matching some project through a failed
    // conversion.
    EXPECT_EQ(group.FindProject(QStringLiteral("0")), nullptr);
    // The same file however it is reached; another file, even one whose name
    // differs only in letter case, is another project.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("a")), path(QStringLiteral("linked"))));
    // A second file beside A.kvproj whose name differs only in case. This needs a file system that
    // tells the two apart; otherwise the write would replace the first project.
    project(QStringLiteral("a/a.kvproj"));
    // Dots, a step up and back, and a linked folder all lead to the same file, so the group has to
    // compare the places and not the spelling.
    for (const char *same : {"a/A.kvproj", "a/../a/A.kvproj", "a/./A.kvproj", "linked/A.kvproj"})
        EXPECT_TRUE(group.ContainsProjectFile(dir.path() + QLatin1Char('/') + QLatin1String(same))) << same;
    for (const char *other : {"a/a.kvproj", "A/a.KVPROJ", "b/A.kvproj"})
        EXPECT_FALSE(group.ContainsProjectFile(dir.path() + QLatin1Char('/') + QLatin1String(other))) << other;

    // A project that does not load is not added.
    writeFile(path(QStringLiteral("bad.kvproj")), "<PROJECT_FILE><OPTIONS><SysInitMM Value=\"x\"/></OPTIONS></PROJECT_FILE>");
    // The first file has text where SysInitMM needs a number, the second does not exist. Both give
    // null, and the count after them shows that no half-loaded project stays in the group.
    EXPECT_EQ(group.AddProjectFromFile(path(QStringLiteral("bad.kvproj"))), nullptr);
    EXPECT_EQ(group.AddProjectFromFile(path(QStringLiteral("none.kvproj"))), nullptr);
    EXPECT_EQ(group.ProjectCount(), 2);
    setDeviceCompilerDirectivesHook({});
}

// When the current project is removed, the one before it takes over, or the new first one if there
// is none before. Removing another project leaves the current one alone and sends no notification.
TEST_F(GroupFixture, SelectingAndRemovingProjects)
{
    struct Case {
        int remove;        // index of the project removed
        int current;       // index of the current project before
        int expected;      // index (in the old list) of the current one after; -1 none
    };
    const Case cases[] = {
        {0, 0, 1}, // the current first project: the new first one
        {2, 2, 1}, // the current last: the one before
        {1, 1, 0},
        {1, 0, 0}, // not current: the current one stays
    };
    for (const Case &c : cases) {
        TIDEProjectGroup group;
        group.Reset();
        QList<TIDEProject *> projects;
        for (int i = 0; i < 3; ++i)
            projects << group.AddNewProject();
        // Adding does not select, so the starting point has to be chosen explicitly. The handler
        // is attached afterwards, so this selection is not counted.
        group.SelectProject(projects[c.current]->GUID());
        int selections = 0;
        group.OnSelectionChange = [&](void *sender) {
            EXPECT_EQ(sender, nullptr);
            ++selections;
        };
        // Taken before the removal. The projects list still holds the pointer of the removed
        // project afterwards, so what follows compares GUIDs and the group's own list.
        const QString expectedGUID = projects[c.expected]->GUID();
        // Adding the projects has already set the flag. It is cleared here so that the check below
        // shows that the removal sets it.
        group.SetGroupModified(false);
        group.RemoveProject(projects[c.remove]->GUID());
        EXPECT_EQ(group.ProjectCount(), 2);
        EXPECT_TRUE(group.GroupModified());
        ASSERT_NE(CurrentProject(), nullptr);
        EXPECT_EQ(CurrentProject()->GUID(), expectedGUID) << c.remove << " " << c.current;
        EXPECT_EQ(group.ActiveGUID(), expectedGUID);
        // In the first three cases the removed project is the current one, which gives one
        // notification; in the last, 1 is removed while 0 is current, which gives none.
        EXPECT_EQ(selections, c.remove == c.current ? 1 : 0);
        int active = 0;
        for (const TIDEProject *p : group.Projects())
            active += p->Active();
        // Exactly one project may be active, so the old one must have lost its mark when the new
        // one got it.
        EXPECT_EQ(active, 1);
    }

    // Removing the only project leaves none current and still notifies.
    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *only = group.AddNewProject();
    group.SelectProject(only->GUID());
    EXPECT_EQ(CurrentProject(), only);
    EXPECT_TRUE(only->Activated());
    int selections = 0;
    group.OnSelectionChange = [&](void *) { ++selections; };
    group.RemoveProject(only->GUID());
    EXPECT_EQ(CurrentProject(), nullptr);
    EXPECT_EQ(selections, 1);
    // An ID that matches nothing still notifies, so handlers have to cope with a selection that
    // leaves no current project.
    group.SelectProject(QStringLiteral("not a guid"));
    EXPECT_EQ(selections, 2);
}

// Three things decide the result: whether the group is marked as opened, whether one of its
// projects is modified, and the group's own flag, which counts only with more than one project.
TEST_F(GroupFixture, IsModifiedOnlyOnceOpened)
{
    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *a = group.AddNewProject();
    a->SetModified(true);
    EXPECT_FALSE(group.IsModified()) << "not opened yet";
    group.MarkOpened();
    EXPECT_TRUE(group.IsModified());
    a->SetModified(false);
    group.SetGroupModified(true);
    EXPECT_FALSE(group.IsModified()) << "a single project ignores the group flag";

    // The second project makes the group flag count. It is then cleared so that the last check
    // depends on b's own modification alone.
    TIDEProject *b = group.AddNewProject();
    EXPECT_TRUE(group.IsModified());
    group.SetGroupModified(false);
    EXPECT_FALSE(group.IsModified());
    b->SetModified(true);
    EXPECT_TRUE(group.IsModified());
}

// The three projects lie beside the group file, in a sibling folder and below it, and two of them
// share the name Same.kvproj. A name alone could therefore not tell which one is current.
TEST_F(GroupFixture, GroupFileStoresRelativePathsAndTheCurrentProject)
{
    setDeviceCompilerDirectivesHook([](const QString &) { return QStringLiteral("D"); });
    const QString groupFile = path(QStringLiteral("g/Group.kvprojgrp"));
    TIDEProjectGroup group;
    group.Reset();
    group.AddProjectFromFile(project(QStringLiteral("g/Main.kvproj")));
    group.AddProjectFromFile(project(QStringLiteral("one/Same.kvproj")));
    group.AddProjectFromFile(project(QStringLiteral("g/sub/Same.kvproj")));
    group.SelectProject(group.Projects().at(2)->GUID());
    group.SaveToFile(groupFile);
    // Saving clears the group flag.
    EXPECT_FALSE(group.GroupModified());
    // Paths are relative to the folder of the group file and use forward slashes: one/Same.kvproj
    // seen from g becomes ../one/Same.kvproj. Index counts from 0 in the order of the projects.
    EXPECT_EQ(readFile(groupFile), kDecl + "<PROJECTGROUP_FILE Version=\"1\">\r\n"
                                           "  <CURRENT_PROJECT Name=\"Same.kvproj\" Index=\"2\"/>\r\n"
                                           "  <PROJECTS>\r\n"
                                           "    <Project0>Main.kvproj</Project0>\r\n"
                                           "    <Project1>../one/Same.kvproj</Project1>\r\n"
                                           "    <Project2>sub/Same.kvproj</Project2>\r\n"
                                           "  </PROJECTS>\r\n"
                                           "</PROJECTGROUP_FILE>\r\n");

    // The current project is matched by file name and place together.
    TIDEProjectGroup back;
    back.Reset();
    ASSERT_TRUE(back.LoadFromFile(groupFile));
    EXPECT_EQ(fileNames(back), QStringList({"g/Main.kvproj", "one/Same.kvproj", "g/sub/Same.kvproj"}));
    // LoadFromFile selects the project itself; no call to SelectProject is needed after it.
    ASSERT_NE(CurrentProject(), nullptr);
    EXPECT_EQ(CurrentProject(), back.Projects().at(2));
    EXPECT_TRUE(CurrentProject()->Active());
    EXPECT_FALSE(back.Projects().at(1)->Active());
    EXPECT_EQ(back.Projects().at(0)->CompilerDirectives(), QStringLiteral("D"));
    // A group whose projects all load asks nothing.
    EXPECT_TRUE(prompter.questions().isEmpty());

    // Paths written with backslashes by hand read the same; a bare
    // CURRENT_PROJECT makes the last project current.
    writeFile(groupFile, "<PROJECTGROUP_FILE><CURRENT_PROJECT/><PROJECTS>"
                         "<Project0>..\\one\\Same.kvproj</Project0><Project1>.\\Main.kvproj</Project1>"
                         "</PROJECTS></PROJECTGROUP_FILE>");
    TIDEProjectGroup hand;
    hand.Reset();
    ASSERT_TRUE(hand.LoadFromFile(groupFile));
    // The order is that of the file. Both paths start from the folder g, so "..\one" leads to one
    // and ".\" stays in g.
    EXPECT_EQ(fileNames(hand), QStringList({"one/Same.kvproj", "g/Main.kvproj"}));
    EXPECT_EQ(CurrentProject(), hand.Projects().at(1));
    setDeviceCompilerDirectivesHook({});

    // A malformed Index raises.
    writeFile(groupFile, "<PROJECTGROUP_FILE><CURRENT_PROJECT Index=\"one\"/><PROJECTS/></PROJECTGROUP_FILE>");
    TIDEProjectGroup bad;
    // A bad Index ends the load with an exception, unlike a missing or broken project, which leads
    // to a question.
    EXPECT_THROW(bad.LoadFromFile(groupFile), EConvertError);
}

// What loading marks (here the device's directives the files lack) is no
// change for any member of a group, current or not; a file of another
// version stays modified.
TEST_F(GroupFixture, AGroupLoadedUnchangedHasNothingToSave)
{
    // The hook makes every load fill in directives that the files do not contain, which is just
    // the kind of change that must not count.
    setDeviceCompilerDirectivesHook([](const QString &) { return QStringLiteral("D"); });
    const QString groupFile = path(QStringLiteral("G.kvprojgrp"));
    project(QStringLiteral("P1.kvproj"));
    // The only file with another version, so the only project that should ask to be saved.
    writeFile(path(QStringLiteral("Old.kvproj")),
              "<PROJECT_FILE Version=\"2\"><TARGET Device=\"LPC1768\"/></PROJECT_FILE>");
    project(QStringLiteral("P2.kvproj"));
    writeFile(groupFile, "<PROJECTGROUP_FILE Version=\"1\"><CURRENT_PROJECT Name=\"P2.kvproj\" Index=\"2\"/>"
                         "<PROJECTS><Project0>P1.kvproj</Project0><Project1>Old.kvproj</Project1>"
                         "<Project2>P2.kvproj</Project2></PROJECTS></PROJECTGROUP_FILE>");
    TIDEProjectGroup group;
    group.Reset();
    ASSERT_TRUE(group.LoadFromFile(groupFile));
    group.SetMultiProject(true);
    // Changes made by loading stop counting at this point. Version checks and edits after it have
    // to be told apart from them.
    group.MarkOpened();
    CurrentProject()->CheckFileVersion();
    ASSERT_EQ(group.ProjectCount(), 3);
    EXPECT_EQ(group.Projects().at(0)->CompilerDirectives(), QStringLiteral("D"));
    // One question is expected and no answer is queued; the prompter's own answer lets the call
    // finish with true.
    EXPECT_TRUE(group.QuerySaveAll());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Project \"Old\" has been changed. Do you want to save changes ?")});
    // A change to a member that is not current stays when it is selected.
    group.Projects().at(0)->MarkModified();
    // Selecting a project must not treat it as newly loaded and clear a change made in the
    // meantime.
    group.SelectProject(group.Projects().at(0)->GUID());
    EXPECT_TRUE(group.Projects().at(0)->Modified());
    setDeviceCompilerDirectivesHook({});
}

// A project saved in the place of a link (its file or its configuration
// file) says so: the link is now a file of its own, what it named keeps its
// bytes.
TEST_F(GroupFixture, AProjectSavedOverALinkSaysSo)
{
    // A second temporary folder, so that the link leads out of the project's own folder and a
    // write through it would show up elsewhere.
    QTemporaryDir outside;
    const QString real = outside.filePath(QStringLiteral("Real.kvproj"));
    writeFile(real, "<PROJECT_FILE Version=\"1\"><TARGET Device=\"LPC1768\"/></PROJECT_FILE>");
    const QString link = path(QStringLiteral("Linked.kvproj"));
    ASSERT_TRUE(QFile::link(real, link));
    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *project = group.AddProjectFromFile(link);
    ASSERT_NE(project, nullptr);
    group.MarkOpened();
    // Gives the project something to save. LPC1343 then serves as the mark that tells which of the
    // two files was written.
    project->SetDevice(QStringLiteral("LPC1343"));
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(group.QuerySaveAll());
    // The save puts a regular file where the link was instead of writing through it, so the new
    // device appears under the link's name and the file it named keeps LPC1768.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(readFile(link).contains("LPC1343"));
    EXPECT_FALSE(readFile(real).contains("LPC1343"));
    // First comes the question about saving, then the notice about the link. Only the question had
    // an answer queued.
    ASSERT_EQ(prompter.texts().size(), 2) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.texts().at(1), QStringLiteral("\"%1\" was a link to \"%2\". It is now a file of its own; \"%2\" is as it was.")
                                          .arg(link, real));
}

// A project that is missing or does not load does not end the load by itself. The user is asked
// each time, Yes goes on without that project and No gives up the whole group.
TEST_F(GroupFixture, MissingAndBrokenProjectsAsk)
{
    const QString groupFile = path(QStringLiteral("G.kvprojgrp"));
    project(QStringLiteral("Ok.kvproj"));
    writeFile(path(QStringLiteral("Broken.kvproj")), "<PROJECT_FILE><TARGET/><PROJECT_VERSION Active=\"?\"/></PROJECT_FILE>");
    // Of the four entries, Gone has no file and Broken has "?" where a boolean belongs. Ok is
    // listed twice, so something is left to load after both questions.
    writeFile(groupFile, "<PROJECTGROUP_FILE Version=\"1\"><CURRENT_PROJECT Name=\"Gone.kvproj\" Index=\"1\"/><PROJECTS>"
                         "<Project0>Ok.kvproj</Project0><Project1>Gone.kvproj</Project1>"
                         "<Project2>Broken.kvproj</Project2><Project3>Ok.kvproj</Project3>"
                         "</PROJECTS></PROJECTGROUP_FILE>");
    const QString missing = QStringLiteral("Project \"Gone\" is missing from the group. Do you want to continue ?");
    // The message carries the reader's own reason after a blank line, with the file and the value
    // it could not use.
    const QString broken =
        QStringLiteral("Error while loading project \"Broken\" in the group \"G\". Do you want to continue ?\n\n") +
        path(QStringLiteral("Broken.kvproj")) + QStringLiteral(": '?' is not a valid boolean value");

    // Going on past both: the named current project is missing, so the
    // last loaded one becomes current.
    TIDEProjectGroup group;
    group.Reset();
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::Yes);
    ASSERT_TRUE(group.LoadFromFile(groupFile));
    EXPECT_EQ(prompter.texts(), QStringList({missing, broken}));
    EXPECT_EQ(prompter.questions().at(0).kind, PromptKind::Information);
    EXPECT_EQ(prompter.questions().at(1).kind, PromptKind::Error);
    EXPECT_EQ(prompter.questions().at(1).buttons, PromptButtons::YesNo);
    // Both entries for Ok.kvproj are loaded, although they name the same file.
    EXPECT_EQ(group.ProjectCount(), 2);
    EXPECT_EQ(CurrentProject(), group.Projects().at(1));

    // Stopping empties the group.
    for (int askedBefore : {0, 1}) {
        prompter.clear();
        for (int i = 0; i < askedBefore; ++i)
            prompter.queue(PromptAnswer::Yes);
        prompter.queue(PromptAnswer::No);
        TIDEProjectGroup stopped;
        stopped.Reset();
        EXPECT_FALSE(stopped.LoadFromFile(groupFile));
        EXPECT_EQ(stopped.ProjectCount(), 0);
        // Stopping clears the current project as well, although the first group still exists with
        // the project that was current before.
        EXPECT_EQ(CurrentProject(), nullptr);
        // The group falls back to the default name, so a later save cannot overwrite the group
        // file that was only partly read.
        EXPECT_EQ(stopped.FileName(), QStringLiteral("ProjectGroup1.kvprojgrp"));
        EXPECT_EQ(prompter.texts().size(), askedBefore + 1);
    }
}

// Runs one group through a series of closes, each step building on what the one before left
// modified. The order of the queued answers has to follow the order of the questions: the projects
// first, then the group.
TEST_F(GroupFixture, SavePromptsAndTheSaveDialog)
{
    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *a = group.AddProjectFromFile(project(QStringLiteral("Alpha.kvproj")));
    TIDEProject *b = group.AddProjectFromFile(project(QStringLiteral("Beta.kvproj")));
    // Marks the end of loading; only now do the changes below make the projects ask.
    group.MarkOpened();
    a->SetDevice(QStringLiteral("LPC1769"));
    b->SetDevice(QStringLiteral("LPC1769"));

    QStringList dialogs;
    QString answer;
    // Replaces the dialog: it notes what it was offered and returns whatever answer holds at that
    // moment, because answer is captured by reference. An empty answer plays a cancelled dialog.
    setProjectGroupSaveDialog([&](const QString &filter, const QString &ext, const QString &initial, QString &chosen) {
        dialogs << filter + u';' + ext + u';' + QFileInfo(initial).fileName();
        chosen = answer;
        return !answer.isEmpty();
    });
    const QString alpha = QStringLiteral("Project \"Alpha\" has been changed. Do you want to save changes ?");
    const QString beta = QStringLiteral("Project \"Beta\" has been changed. Do you want to save changes ?");
    const QString groupText =
        QStringLiteral("Project Group \"ProjectGroup1\" has been changed. Do you want to save changes ?");

    // Cancel on the first project stops at once.
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(group.QuerySaveAll());
    EXPECT_EQ(prompter.texts(), QStringList({alpha}));
    EXPECT_EQ(prompter.questions().at(0).buttons, PromptButtons::YesNoCancel);

    // No, Yes, then the group: a cancelled dialog (not preset) is a cancel.
    prompter.clear();
    prompter.queue(PromptAnswer::No);
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::Yes);
    // Alpha is declined, Beta is saved, and the group has no file yet, so saving it needs the
    // dialog. That one is cancelled, which makes the whole call fail although Beta is already
    // written.
    EXPECT_FALSE(group.QuerySaveAll());
    EXPECT_EQ(prompter.texts(), QStringList({alpha, beta, groupText}));
    EXPECT_TRUE(a->Modified());
    EXPECT_FALSE(b->Modified());
    // The entry ends right after the last semicolon, so no file name was proposed on this path.
    EXPECT_EQ(dialogs, QStringList({"Velmora Project Group (*.kvprojgrp)|*.kvprojgrp;kvprojgrp;"}));

    // No for the group means "close without saving it".
    prompter.clear();
    prompter.queue(PromptAnswer::No);
    prompter.queue(PromptAnswer::No);
    // Only two answers are needed, as Beta was saved in the round before: one No for Alpha and one
    // for the group.
    EXPECT_TRUE(group.QuerySaveAll());

    // SaveAll presets the dialog with the group's name and takes the chosen one.
    answer = path(QStringLiteral("Saved.kvprojgrp"));
    dialogs.clear();
    // SaveAll asks no save questions; it writes whatever is modified, and Alpha, declined twice,
    // is saved here too.
    group.SaveAll();
    EXPECT_FALSE(a->Modified());
    EXPECT_EQ(dialogs, QStringList({"Velmora Project Group (*.kvprojgrp)|*.kvprojgrp;kvprojgrp;ProjectGroup1.kvprojgrp"}));
    EXPECT_EQ(group.FileName(), answer);
    EXPECT_FALSE(group.GroupModified());
    EXPECT_TRUE(QFileInfo::exists(answer));

    // Once the file exists it is saved without a dialog.
    dialogs.clear();
    group.SetGroupModified(true);
    prompter.clear();
    // One answer is enough because both projects are saved by now and only the group flag was set
    // again.
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(group.QuerySaveAll());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(group.GroupModified());

    // The single-project prompt.
    prompter.clear();
    a->SetModified(true);
    prompter.queue(PromptAnswer::Cancel);
    // Cancel is the answer that makes the caller stop, so it has to come back as false.
    EXPECT_FALSE(group.QuerySaveProject(a->GUID()));
    EXPECT_TRUE(group.QuerySaveProject(b->GUID())) << "not modified: no question";
    EXPECT_EQ(prompter.texts(), QStringList({alpha}));
    setProjectGroupSaveDialog({});
}

// Writes a user file, compares it byte for byte, and reads it into a second group. What a group
// holds and what comes back differ on purpose: files that are gone are left out and line marks are
// regrouped.
TEST_F(GroupFixture, UserFileRoundTrip)
{
    const QString unit = path(QStringLiteral("src/Unit1.tps"));
    const QString inc = path(QStringLiteral("inc/defs.INC"));
    const QString sysinit = path(QStringLiteral("Blink.sysinit"));
    const QString ld = path(QStringLiteral("Blink.ld"));
    const QString other = path(QStringLiteral("readme.txt"));
    for (const QString &f : {unit, inc, sysinit, ld, other})
        writeFile(f, "x");

    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *p = group.AddProjectFromFile(project(QStringLiteral("Blink.kvproj")));
    group.SelectProject(p->GUID());
    const QString guid = p->GUID();
    // An opened file is recorded under the current project, which is why the project has to be
    // selected first.
    for (const QString &f : {unit, inc, sysinit, ld, other})
        group.AddOpenedFile(f);
    EXPECT_EQ(group.OpenedFiles().at(0).ProjectGUID, guid);
    // GetUnitInfos creates the entry on the first call and gives the same one afterwards, so
    // changes through the pointer reach the group. FindUnitInfos only looks and gives null when
    // there is none.
    TPascalUnitInfos *infos = group.GetUnitInfos(unit);
    EXPECT_EQ(group.GetUnitInfos(unit), infos);
    EXPECT_EQ(group.FindUnitInfos(unit.toUpper()), nullptr) << "matched case-sensitively";
    infos->TopLine = 10;
    infos->CaretX = 3;
    infos->CaretY = 12;
    // The breakpoint takes line, action, hit count and status in that order: 7, 2, 3, 1. It stands
    // between the two bookmarks so that the file and the reader can be seen to sort the marks by
    // kind.
    infos->LineInfos << TLineInfo::CreateBookmark(5, guid, QStringLiteral("look & see"))
                     << TLineInfo::CreateBreakpoint(7, 2, 3, 1, guid, QStringLiteral("i > 2"), QStringLiteral("hit"))
                     << TLineInfo::CreateBookmark(9, guid, QString());
    // Creates an entry for a file that does not exist. It is written with position 1, 1, 1 and
    // dropped again when the file is read.
    group.GetUnitInfos(path(QStringLiteral("gone.tps")));

    // With a single project the user file takes that project's name and folder; with several it is
    // named after the group.
    ASSERT_EQ(group.GetUserFileName(), path(QStringLiteral("Blink.user")));
    ASSERT_TRUE(group.SaveUserFile());
    // Paths are relative to the user file's folder. Count gives the number of marks of that kind,
    // and the element is left out where there are none, as for gone.tps. An empty comment is still
    // written, as an empty element.
    EXPECT_EQ(readFile(group.GetUserFileName()),
              kDecl + "<USER_CONFIG Version=\"1\">\r\n"
                      "  <OPENED_FILES>\r\n"
                      "    <Item0>src/Unit1.tps</Item0>\r\n"
                      "    <Item1>inc/defs.INC</Item1>\r\n"
                      "    <Item2>Blink.sysinit</Item2>\r\n"
                      "    <Item3>Blink.ld</Item3>\r\n"
                      "    <Item4>readme.txt</Item4>\r\n"
                      "  </OPENED_FILES>\r\n"
                      "  <UNIT_INFORMATIONS>\r\n"
                      "    <UNIT>\r\n"
                      "      <File>src/Unit1.tps</File>\r\n"
                      "      <TopLine>10</TopLine>\r\n"
                      "      <CaretX>3</CaretX>\r\n"
                      "      <CaretY>12</CaretY>\r\n"
                      "      <Bookmarks Count=\"2\">\r\n"
                      "        <Item0>\r\n"
                      "          <Line>5</Line>\r\n"
                      "          <Comment>look &amp; see</Comment>\r\n"
                      "        </Item0>\r\n"
                      "        <Item1>\r\n"
                      "          <Line>9</Line>\r\n"
                      "          <Comment/>\r\n"
                      "        </Item1>\r\n"
                      "      </Bookmarks>\r\n"
                      "      <Breakpoints Count=\"1\">\r\n"
                      "        <Item0>\r\n"
                      "          <Status>1</Status>\r\n"
                      "          <Line>7</Line>\r\n"
                      "          <Condition>i &gt; 2</Condition>\r\n"
                      "          <HitCount>3</HitCount>\r\n"
                      "          <Action>2</Action>\r\n"
                      "          <LogMessage>hit</LogMessage>\r\n"
                      "        </Item0>\r\n"
                      "      </Breakpoints>\r\n"
                      "    </UNIT>\r\n"
                      "    <UNIT>\r\n"
                      "      <File>gone.tps</File>\r\n"
                      "      <TopLine>1</TopLine>\r\n"
                      "      <CaretX>1</CaretX>\r\n"
                      "      <CaretY>1</CaretY>\r\n"
                      "    </UNIT>\r\n"
                      "  </UNIT_INFORMATIONS>\r\n"
                      "</USER_CONFIG>\r\n");

    // Reading it back: files that no longer exist are dropped.
    QFile::remove(other);
    TIDEProjectGroup back;
    back.Reset();
    TIDEProject *q = back.AddProjectFromFile(path(QStringLiteral("Blink.kvproj")));
    back.SelectProject(q->GUID());
    back.LoadUserFile();
    // Five files were recorded and readme.txt has been deleted since, which leaves four in their
    // old order.
    ASSERT_EQ(back.OpenedFiles().size(), 4);
    EXPECT_EQ(back.OpenedFiles().at(1).FileName, inc);
    EXPECT_EQ(back.OpenedFiles().at(1).ProjectGUID, q->GUID());
    // Two units were written, but gone.tps never existed, so only one comes back.
    ASSERT_EQ(back.UnitInfosCount(), 1);
    const TPascalUnitInfos *read = back.FindUnitInfos(unit);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->TopLine, 10);
    EXPECT_EQ(read->CaretY, 12);
    ASSERT_EQ(read->LineInfos.size(), 3);
    // Bookmarks come first, then breakpoints.
    EXPECT_EQ(read->LineInfos.at(0).Comment, QStringLiteral("look & see"));
    EXPECT_EQ(read->LineInfos.at(1).Line, 9);
    const TLineInfo &bp = read->LineInfos.at(2);
    EXPECT_EQ(bp.Kind, TLineInfo::lkBreakpoint);
    EXPECT_EQ(bp.Line, 7);
    // The distinct values 2, 3 and 1 would reveal action, hit count and status being swapped on
    // the way.
    EXPECT_EQ(bp.Action, 2);
    EXPECT_EQ(bp.HitCount, 3);
    EXPECT_EQ(bp.Status, 1);
    EXPECT_EQ(bp.Condition, QStringLiteral("i > 2"));
    EXPECT_EQ(bp.LogMessage, QStringLiteral("hit"));
    // The user file stores no GUID with a line mark, so the reader gives it the GUID of the
    // project in the new group.
    EXPECT_EQ(bp.ProjectGUID, q->GUID());

    // Reopening goes by extension, ignoring case; the rest is skipped.
    RecordingDocuments documents;
    back.ReopenFiles();
    // defs.INC is opened as a source file although its extension is in capitals.
    EXPECT_EQ(documents.calls, QStringList({"source Unit1.tps", "source defs.INC", "sysinit Blink.sysinit", "ld Blink.ld"}));
}

// Hand-made input with gaps, odd values and repeated units must still give whatever can be read.
// Input that cannot be parsed gives nothing and is moved out of the way.
TEST_F(GroupFixture, UserFileFromOutsideIsReadSafely)
{
    const QString unit = path(QStringLiteral("U.tps"));
    writeFile(unit, "x");
    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *p = group.AddProjectFromFile(project(QStringLiteral("P.kvproj")));
    group.SelectProject(p->GUID());
    // A condition with a line break becomes one line; lines below 1 and
    // missing lines are dropped; defaults fill the rest.
    writeFile(path(QStringLiteral("P.user")),
              "<USER_CONFIG><OPENED_FILES><Item0></Item0><Item1>U.tps</Item1></OPENED_FILES><UNIT_INFORMATIONS>"
              "<UNIT><File>U.tps</File><TopLine>2</TopLine><CaretX>$3</CaretX><CaretY>4</CaretY>"
              "<Breakpoints Count=\"9\"><Item0><Line>3</Line><Condition>a = 1<br/>or b</Condition></Item0>"
              "<Item1><Line>0</Line></Item1><Item2/></Breakpoints>"
              "<Bookmarks><Item0><Line>-4</Line></Item0><Item1><Line>6</Line></Item1></Bookmarks></UNIT>"
              "<UNIT><File>U.tps</File><TopLine>x</TopLine></UNIT>"
              "<UNIT><File>U.tps</File><TopLine>1</TopLine><CaretX>1</CaretX><CaretY>1</CaretY></UNIT>"
              "</UNIT_INFORMATIONS></USER_CONFIG>");
    group.LoadUserFile();
    // The empty Item0 names no file and is skipped.
    ASSERT_EQ(group.OpenedFiles().size(), 1);
    EXPECT_EQ(group.OpenedFiles().at(0).FileName, unit);
    // The second unit's malformed TopLine takes its default; the third unit
    // is read too.
    ASSERT_EQ(group.UnitInfosCount(), 3);
    EXPECT_EQ(group.UnitInfos(1)->TopLine, 1);
    const TPascalUnitInfos *infos = group.UnitInfos(0);
    // "$3" is the Pascal form of a hexadecimal number and reads as 3.
    EXPECT_EQ(infos->CaretX, 3);
    ASSERT_EQ(infos->LineInfos.size(), 2);
    EXPECT_EQ(infos->LineInfos.at(0).Kind, TLineInfo::lkBookmark);
    EXPECT_EQ(infos->LineInfos.at(0).Line, 6);
    const TLineInfo &bp = infos->LineInfos.at(1);
    EXPECT_EQ(bp.Condition, QStringLiteral("a = 1 or b"));
    EXPECT_EQ(bp.Action, 1);
    EXPECT_EQ(bp.HitCount, 0);
    EXPECT_EQ(bp.Status, 0);

    // Binary junk, a file cut short, a FIFO: nothing is taken, the file is
    // set aside and the caller gets the reason naming it.
    const QString user = path(QStringLiteral("P.user"));
    // Read before the loop, because each round overwrites the file or moves it away.
    const QByteArray whole = readFile(user);
    // The explicit length of 7 is needed because the first byte is zero, which would otherwise end
    // the text at once. The empty array is no file content but the sign for the round with the
    // FIFO.
    for (const QByteArray &bytes : {QByteArray("\x00\xff<<>>\x01", 7), whole.left(whole.size() / 2), QByteArray()}) {
        SCOPED_TRACE(bytes.size());
        // Declared outside the if so that the FIFO lasts to the end of the round; it stays null in
        // the rounds with ordinary files.
        std::unique_ptr<velmora::test::HostileFile> fifo;
        if (bytes.isEmpty())
            fifo = std::make_unique<velmora::test::HostileFile>(user, velmora::test::HostileFile::Fifo);
        else
            writeFile(user, bytes);
        TIDEProjectGroup junk;
        junk.Reset();
        TIDEProject *j = junk.AddProjectFromFile(path(QStringLiteral("P.kvproj")));
        junk.SelectProject(j->GUID());
        // Keeps what the load prints out of the test's output; the text itself is not checked.
        testing::internal::CaptureStderr();
        const QString told = junk.LoadUserFile();
        testing::internal::GetCapturedStderr();
        // The returned text has to name the original file as well as the place it was moved to.
        EXPECT_TRUE(told.contains(user)) << told.toStdString();
        EXPECT_TRUE(told.contains(user + QStringLiteral(".damaged"))) << told.toStdString();
        EXPECT_EQ(junk.OpenedFiles().size(), 0);
        EXPECT_EQ(junk.UnitInfosCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(user));
        // The damaged file must keep its bytes so that it can still be looked at. The FIFO has
        // none to compare, and reading it could block.
        if (!bytes.isEmpty())
            EXPECT_EQ(readFile(user + QStringLiteral(".damaged")), bytes);
        // Cleared so that the next round starts with the .damaged name free.
        QFile::remove(user + QStringLiteral(".damaged"));
    }
}

TEST_F(GroupFixture, AMalformedNumberInTheUserFileLosesNothingElse)
{
    // The units have to exist, or the reader would drop them for that reason and hide what the bad
    // numbers do.
    for (const char *f : {"A.tps", "B.tps", "C.tps"})
        writeFile(path(QLatin1String(f)), "x");
    TIDEProjectGroup group;
    group.Reset();
    group.SelectProject(group.AddProjectFromFile(project(QStringLiteral("P.kvproj")))->GUID());
    // The first unit's breakpoint line and the second's caret are no numbers.
    writeFile(path(QStringLiteral("P.user")),
              "<USER_CONFIG><UNIT_INFORMATIONS>"
              "<UNIT><File>A.tps</File><TopLine>4</TopLine><CaretX>2</CaretX><CaretY>5</CaretY>"
              "<Breakpoints><Item0><Line>abc</Line></Item0><Item1><Line>8</Line><HitCount>1e3</HitCount>"
              "</Item1></Breakpoints><Bookmarks><Item0><Line>3</Line></Item0></Bookmarks></UNIT>"
              "<UNIT><File>B.tps</File><TopLine>6</TopLine><CaretX>x</CaretX><CaretY></CaretY>"
              "<Bookmarks><Item0><Line>2</Line><Comment>keep</Comment></Item0></Bookmarks></UNIT>"
              "<UNIT><File>C.tps</File><TopLine>9</TopLine><CaretX>1</CaretX><CaretY>9</CaretY>"
              "<Breakpoints><Item0><Line>11</Line></Item0></Breakpoints></UNIT>"
              "</UNIT_INFORMATIONS></USER_CONFIG>");
    group.LoadUserFile();

    // Each bad value takes its default (a breakpoint without a line is none);
    // everything after it is read, and the next save writes it all again.
    const auto summary = [](const TIDEProjectGroup &g) {
        QStringList lines;
        for (int u = 0; u < g.UnitInfosCount(); ++u) {
            const TPascalUnitInfos *infos = g.UnitInfos(u);
            QString line = QFileInfo(infos->FileName).fileName() + QStringLiteral(" %1 %2 %3:")
                                                                       .arg(infos->TopLine)
                                                                       .arg(infos->CaretX)
                                                                       .arg(infos->CaretY);
            for (const TLineInfo &info : infos->LineInfos)
                line += info.Kind == TLineInfo::lkBookmark
                    ? QStringLiteral(" bookmark %1 %2").arg(info.Line).arg(info.Comment)
                    : QStringLiteral(" breakpoint %1 hits %2").arg(info.Line).arg(info.HitCount);
            lines << line;
        }
        return lines;
    };
    // In A the breakpoint at "abc" is gone, the one at 8 stays with 0 hits for "1e3", and the two
    // blanks after "bookmark 3" surround its empty comment. In B both caret values, one bad and
    // one empty, become 1. C shows that reading goes on after the bad units.
    const QStringList expected{"A.tps 4 2 5: bookmark 3  breakpoint 8 hits 0", "B.tps 6 1 1: bookmark 2 keep",
                               "C.tps 9 1 9: breakpoint 11 hits 0"};
    EXPECT_EQ(summary(group), expected);
    // The second reading has to match the first, which shows that the defaults were written as
    // proper numbers and nothing was lost in the save.
    ASSERT_TRUE(group.SaveUserFile());
    TIDEProjectGroup again;
    again.Reset();
    again.SelectProject(again.AddProjectFromFile(path(QStringLiteral("P.kvproj")))->GUID());
    again.LoadUserFile();
    EXPECT_EQ(summary(again), expected);
}

// SaveUserFile returns true when there is nothing to write and false only after an attempt that
// failed, which it also reports.
TEST_F(GroupFixture, UserFileNameAndWriteFailures)
{
    TIDEProjectGroup group;
    group.Reset();
    EXPECT_EQ(group.GetUserFileName(), QString()) << "no group file, no project";
    EXPECT_TRUE(group.SaveUserFile());

    // A multi-project group never saved has no folder: nothing is written.
    group.SetMultiProject(true);
    // The name has no folder in front, so writing it would put a file into the working directory.
    // The check below makes sure that none appears there.
    EXPECT_EQ(group.GetUserFileName(), QStringLiteral("ProjectGroup1.user"));
    EXPECT_TRUE(group.SaveUserFile());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("ProjectGroup1.user")));

    // A file that cannot be written is reported.
    group.SetFileName(path(QStringLiteral("missing/folder/G.kvprojgrp")));
    EXPECT_FALSE(group.SaveUserFile());
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions().at(0).kind, PromptKind::Error);
    EXPECT_TRUE(prompter.texts().at(0).contains(QStringLiteral("G.user")));
}

// Hostile files with many children where lists are read (200,000 under
// OPENED_FILES, 20,000 under SEARCH and a section) are read whole. Each
// numbered child is found in one pass over its parent, not by a search per
// index; how the time grows with the count is bench_project's.
TEST_F(GroupFixture, HugeListsAreReadWhole)
{
    writeFile(path(QStringLiteral("U.tps")), "unit U;");
    // Builds n numbered elements of which only the first and the last have content: for 4 and
    // "File" that is File0 with text, empty File1 and File2, and File3 with text. It needs n of at
    // least 2. The last element shows whether the reader got through to the end.
    auto children = [](int n, const char *prefix, const char *first, const char *last) {
        QByteArray bytes = QByteArray("<") + prefix + "0>" + first + "</" + prefix + "0>";
        for (int i = 1; i < n - 1; ++i)
            bytes += "<" + QByteArray(prefix) + QByteArray::number(i) + "/>\r\n";
        return bytes + "<" + prefix + QByteArray::number(n - 1) + ">" + last + "</" + prefix +
               QByteArray::number(n - 1) + ">";
    };
    const int users = 200000;
    const int paths = 20000;
    const QString file = path(QStringLiteral("P.kvproj"));
    // The same long list is used for the search paths and for a section's files, with different
    // texts so that the two cannot be confused.
    writeFile(file, "<PROJECT_FILE Version=\"1\"><TARGET Device=\"LPC1768\"/><PATHS><SEARCH>" +
                        children(paths, "File", "first", "last") +
                        "</SEARCH></PATHS><PROJECT_SECTIONS><SECTION_0 Name=\"Big\">" +
                        children(paths, "File", "a.txt", "z.txt") + "</SECTION_0></PROJECT_SECTIONS></PROJECT_FILE>\r\n");
    writeFile(path(QStringLiteral("P.user")), "<USER_CONFIG Version=\"1\"><OPENED_FILES>" +
                                                  children(users, "Item", "U.tps", "U.tps") +
                                                  "</OPENED_FILES></USER_CONFIG>\r\n");

    TIDEProjectGroup group;
    group.Reset();
    TIDEProject *p = group.AddProjectFromFile(file);
    ASSERT_NE(p, nullptr);
    group.SelectProject(p->GUID());
    group.LoadUserFile();

    // Empty search paths are kept, so the count is the full 20,000 and the last index still holds
    // "last". The same goes for the section's entries.
    ASSERT_EQ(p->SearchPaths().size(), paths);
    EXPECT_EQ(p->SearchPaths().first(), QStringLiteral("first"));
    EXPECT_EQ(p->SearchPaths().last(), QStringLiteral("last"));
    ASSERT_EQ(p->Sections().size(), 1);
    ASSERT_EQ(p->Sections().first().Entries.size(), paths);
    EXPECT_EQ(p->Sections().first().Entries.last().FileName, QStringLiteral("z.txt"));
    // Here the empty entries are dropped, since they name no file. The two that remain name the
    // same unit and are both kept.
    ASSERT_EQ(group.OpenedFiles().size(), 2) << "the first and the last entry name a file";
    EXPECT_EQ(group.OpenedFiles().last().FileName, path(QStringLiteral("U.tps")));
}

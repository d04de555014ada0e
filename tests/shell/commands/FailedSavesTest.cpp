// Saves the user asks for on a full disk, through the main window: each one
// says which file could not be written and why, the old files stay, and a
// close whose save failed does not close.

#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/settings/EditorSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/settings/ToolsSettings.h"
#include "core/backup/ui/BackupProjectUnit.h"
#include "core/project/ui/FavoriteManagementUnit.h"
#include "platform/InstallPaths.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/services/AppOptionsUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/main/Velmorix.h"
#include "shell/editing/ModalRunner.h"
#include "shell/services/WindowCommands.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "toolchain/build/ui/CompilerWindowForm.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::shell;
using core::PromptAnswer;

namespace {

// The fixture makes a small disk the program's folder, so the settings and the test project are
// all written there. Each test sets up its files and opens the project while the disk still takes
// writes, then fills it or remounts it read-only and runs commands through the main window. The
// prompter supplies the queued answers and records what was shown, which errors() filters, while
// files() lets a test compare the disk's contents before and after. The disk must take writes
// again before a close is expected to succeed.
class FailedSavesTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last, after the context and the window whose files are on
    // it.
    test::SmallDisk disk{"1m"};
    test::TempInstallTree tree;
    std::unique_ptr<TApplicationContext> context;
    core::RecordingPrompter prompter;
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        // Leaves context and form null, so TearDown has to cope with both being unset.
        if (!disk.mounted())
            return;
        // The installation on the small disk: the settings files go there.
        for (const char *sub : {"Bin", "Libs", "McuDefs", "User"})
            QDir(disk.path()).mkpath(QString::fromLatin1(sub));
        // Set before the context is made and the settings are saved, so that these files land on
        // the small disk.
        platform::setProgramDirOverride(disk.path());
        context = std::make_unique<TApplicationContext>();
        // Written while there is room: the settings files then exist before any save fails, and a
        // test can see that a failed save left them alone.
        core::SaveEditorSettings(core::TEditorSettings{});
        core::SaveTools({});
        core::SaveCodeAssist(core::TCodeAssistSettings{});
        core::IDESettings()->SaveSettings();
    }
    void TearDown() override
    {
        setModalRunner(nullptr);
        // Gives the space back first, so the close below is not held up by a full disk.
        disk.release();
        if (form) {
            // Spare answers for whatever the close still asks. Should it be refused all the same,
            // form.reset() destroys the window anyway.
            for (int i = 0; i < 4; ++i)
                prompter.queue(PromptAnswer::No);
            form->close();
        }
        // The window goes before the context it was created under.
        form.reset();
        context.reset();
    }

    // Every file on the disk with its bytes (the filler aside).
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> all;
        // Hidden files are included, so a temporary file left behind by a failed save would show
        // up in a comparison too.
        QDirIterator it(disk.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The filler appears only once the disk is filled, so counting it would make every
            // comparison with an earlier snapshot fail.
            if (QFileInfo(path).fileName() != QLatin1String("filler"))
                all.insert(path, test::readFile(path));
        }
        return all;
    }

    // Writes Blinky.kvproj (an LPC1768 project) and its program Blinky.tps
    // into a folder Blinky of the disk; the project's file name.
    QString writeBlinky()
    {
        const QString dir = disk.file(QStringLiteral("Blinky"));
        QDir().mkpath(dir);
        const QString project = dir + QStringLiteral("/Blinky.kvproj");
        {
            core::TIDEProject p;
            p.Clear();
            p.SetDevice(QStringLiteral("LPC1768"));
            p.SaveToFile(project);
        }
        // The program shares the project's folder and base name; opening the project then opens it
        // as a document, which the tests look up by this path.
        test::writeFile(dir + QStringLiteral("/Blinky.tps"), "program Blinky;\r\nbegin\r\nend.\r\n");
        return project;
    }

    // Runs an action as its button would. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void trigger(const char *name)
    {
        // Enabled states are worked out by the updater, so without this the check could see a
        // state from before the last change.
        form->ActionUpdater()->updateNow();
        QAction *action = form->action(QLatin1String(name));
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }

    // The error messages shown since the last clear.
    QStringList errors() const
    {
        QStringList texts;
        for (const auto &q : prompter.questions())
            if (q.kind == core::PromptKind::Error)
                texts.append(q.text);
        return texts;
    }
};

} // namespace

// Runs five kinds of save one after another against the same full disk and the same open window.
// As none of them may change anything, each case starts from the state the previous one found.
TEST_F(FailedSavesTest, EveryFailedSaveSaysWhichFileAndWhyAndAFailedCloseDoesNotClose)
{
    VELMORA_NEED_SMALL_DISK(disk);
    const QString project = writeBlinky();
    const QString dir = QFileInfo(project).path();
    const QString program = dir + QStringLiteral("/Blinky.tps");
    form = std::make_unique<TMainForm>();
    form->resize(1280, 800);
    form->show();
    ASSERT_TRUE(test::waitExposed(form.get()));
    form->OpenEmbeddedProjects(false, project);
    ASSERT_TRUE(core::CurrentProject());
    TDocument *document = DocumentManager()->FindDocument(program);
    ASSERT_TRUE(document);
    // Both edits stay in memory: the document and the project become modified while their files
    // keep the old text and the old device, LPC1768.
    document->GetEditor()->insertAt(QStringLiteral("{ edited }"), 0, 0);
    core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));
    // Taken after the edits but before the disk is filled: this is what must still be there after
    // each failed save.
    const QMap<QString, QByteArray> before = files();
    disk.fill();

    const QString settings = disk.file(QStringLiteral("Settings.xml"));
    // Each case has a label, the way to start the save, and the files that the error messages must
    // name.
    const struct {
        const char *save;
        std::function<void()> run;
        QStringList named;
    } cases[] = {
        {"Save All", [&] { trigger("SaveAllAction"); }, {program, project}},
        {"IDE options",
         [&] { ShowAllOptions(form.get(), 71, [](TAppOptionsForm &) { return true; }); },
         {settings, disk.file(QStringLiteral("CompilerSettings.xml")), disk.file(QStringLiteral("DebuggerSettings.xml")),
          disk.file(QStringLiteral("Tools.xml"))}},
        {"favourites", [&] { FavoriteLabelClick(form.get(), [](core::TFavoriteManagementForm &) { return true; }); },
         {settings}},
        {"backup options",
         [&] {
             // Stands in for showing the backup dialog: it opens the options from there and
             // accepts them, which triggers the settings save. Returning Rejected then ends the
             // dialog without a backup.
             setModalRunner([](QDialog &d) {
                 if (auto *backup = qobject_cast<core::TBackupProjectForm *>(&d)) {
                     backup->RunOptions = [](core::TBackupOptionsForm &) { return true; };
                     backup->OptionsClick();
                 }
                 return int(QDialog::Rejected);
             });
             trigger("BackupAction");
             // Removed again so that the next case's dialogs do not reach this runner.
             setModalRunner(nullptr);
         },
         {settings}},
        {"close with Yes",
         [&] {
             prompter.queue(PromptAnswer::Yes); // the document
             prompter.queue(PromptAnswer::Yes); // the project
             EXPECT_FALSE(form->close());
         },
         {project}},
    };
    for (const auto &c : cases) {
        // Drops the messages of the previous case, which could otherwise satisfy the checks of
        // this one.
        prompter.clear();
        c.run();
        // A case may report its files in separate messages, so they are searched as one text.
        const QString shown = errors().join(QLatin1Char('\n'));
        for (const QString &file : c.named)
            EXPECT_TRUE(shown.contains(file)) << c.save << ": " << file.toStdString() << " not in\n"
                                              << shown.toStdString();
        // The system's own text for a full disk, so the user learns the reason and not just that
        // the save failed.
        EXPECT_TRUE(shown.contains(QLatin1String("No space left on device"))) << c.save << "\n" << shown.toStdString();
        // Compares paths and bytes, so a truncated file, a missing one and a leftover new one all
        // fail here.
        EXPECT_EQ(files(), before) << c.save;
        // Nothing was lost: the window, the document and the project are as they were.
        EXPECT_TRUE(form->isVisible()) << c.save;
        // An ASSERT, because the next line uses the document; it must be the same object and not
        // one opened again.
        ASSERT_EQ(DocumentManager()->FindDocument(program), document) << c.save;
        EXPECT_TRUE(document->Modified) << c.save;
        ASSERT_TRUE(core::CurrentProject()) << c.save;
        EXPECT_TRUE(core::CurrentProject()->Modified()) << c.save;
    }

    // With room again, the same close saves and ends.
    disk.release();
    prompter.clear();
    // One Yes for the document and one for the project, as in the failed close above.
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_TRUE(test::readFile(program).startsWith("{ edited }"));
    EXPECT_TRUE(test::readFile(project).contains("LPC1343"));
}

// A build, a debug session or a flash after it first saves what is edited;
// when that save fails (the user is told which file and why), the command
// ends there with its row, and nothing is built on the old file.
TEST_F(FailedSavesTest, ACommandWhoseSaveFailedBuildsNothing)
{
    VELMORA_NEED_SMALL_DISK(disk);
    const QString project = writeBlinky();
    const QString dir = QFileInfo(project).path();
    const QString program = dir + QStringLiteral("/Blinky.tps");
    // Makes the build commands save the edited document first, which is the step that fails here.
    core::IDESettings()->SaveBeforeCompile = true;
    toolchain::TCompilerMessages messages;
    toolchain::setCompilerMessages(&messages);
    form = std::make_unique<TMainForm>();
    form->show();
    ASSERT_TRUE(test::waitExposed(form.get()));
    form->OpenEmbeddedProjects(false, project);
    TDocument *document = DocumentManager()->FindDocument(program);
    ASSERT_TRUE(document);
    document->GetEditor()->insertAt(QStringLiteral("{ edited }"), 0, 0);
    // Read-only makes every write fail, whatever its size, while the project can still be read.
    ASSERT_TRUE(disk.remountReadOnly());
    for (const char *command : {"CompileAction", "StartSimulationAction", "BuildAction"}) {
        prompter.clear();
        trigger(command);
        const QString shown = errors().join(QLatin1Char('\n'));
        EXPECT_TRUE(shown.contains(program)) << command << ": " << shown.toStdString();
        // No build window means that the command ended before a build began.
        EXPECT_EQ(toolchain::ui::CompilerWindowForm(), nullptr) << command;
        ASSERT_GE(messages.count(), 1) << command;
        // Still one row on the second and third command, so each run replaces the row of the one
        // before it instead of adding to it.
        EXPECT_EQ(messages.count(), 1) << command << ": " << messages.row(0).Text.toStdString();
        EXPECT_EQ(messages.row(0).Text, QStringLiteral("Compilation aborted.")) << command;
        EXPECT_EQ(messages.row(0).Kind, int(toolchain::MsgFailure)) << command;
        EXPECT_TRUE(document->Modified) << command;
    }
    ASSERT_TRUE(disk.remountWritable());
    toolchain::setCompilerMessages(nullptr);
}

// On a disk that takes nothing more, each file the close writes (the
// per-user file, the layout, the hand-over file, the recent projects) is
// told with the choice to close anyway: No keeps the window open, Yes to
// each closes it.
TEST_F(FailedSavesTest, FilesOfTheCloseThatCannotBeWrittenAskWhetherToCloseAnyway)
{
    // Nothing is edited in this test, so the close has no save question to ask and the questions
    // counted below are all about the files it writes itself.
    VELMORA_NEED_SMALL_DISK(disk);
    const QString project = writeBlinky();
    const QString dir = QFileInfo(project).path();
    core::IDESettings()->SaveUserConfig = true;
    form = std::make_unique<TMainForm>();
    form->show();
    ASSERT_TRUE(test::waitExposed(form.get()));
    form->OpenEmbeddedProjects(false, project);
    // Asked for while the group is open, since the successful close comes before the last use of
    // the name.
    const QString userFile = core::ProjectGroup()->GetUserFileName();
    ASSERT_TRUE(disk.remountReadOnly());

    prompter.clear();
    prompter.queue(PromptAnswer::No);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // Exactly one question: a No stops the close at the first file, the per-user one, without
    // trying the others.
    ASSERT_EQ(prompter.texts().size(), 1) << prompter.texts().join('\n').toStdString();
    EXPECT_TRUE(prompter.texts().first().contains(userFile)) << prompter.texts().first().toStdString();

    prompter.clear();
    // One Yes for each of the four files the close writes.
    for (int i = 0; i < 4; ++i)
        prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(form->close());
    const QStringList asked = prompter.texts();
    // An ASSERT on the exact number: fewer would mean a failed write went unreported, more that
    // something was asked twice.
    ASSERT_EQ(asked.size(), 4) << asked.join('\n').toStdString();
    for (const QString &text : asked) {
        EXPECT_TRUE(text.contains(QLatin1String("Read-only file system"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1String("Do you want to close anyway ?"))) << text.toStdString();
    }
    const QString all = asked.join('\n');
    // Each file has to be named in some question; the order of the questions is left open.
    for (const QString &file : {userFile, disk.file(QStringLiteral("DockInfos.ini")), handOverFilePath(),
                                disk.file(QStringLiteral("MRU.xml"))})
        EXPECT_TRUE(all.contains(file)) << file.toStdString() << " not in\n" << all.toStdString();
    ASSERT_TRUE(disk.remountWritable());
}

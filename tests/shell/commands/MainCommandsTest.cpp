// The main window's project, file, debug and flash commands through
// TMainForm on a temporary installation tree, with the prompter and the
// file chooser answering: opening, adding, removing and closing projects,
// the recent list, the save commands with "Save project as", the commands a
// debug session sends to gdb, and the flash commands against a stand-in
// J-Flash that records its arguments.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "core/repository/RepositoryUtils.h"
#include "core/project/ui/ProjectWizardUnit.h"
#include "core/repository/ui/RepositoryUnit.h"
#include "platform/ui/DockClient.h"
#include "shell/main/ApplicationContext.h"
#include "shell/commands/CommandEnabled.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/commands/MainCommands.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/backends/JLinkDebugger.h"
#include "toolchain/build/ui/CompilerWindowForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QApplication>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using core::PromptAnswer;

namespace {

const char kList[] = "[VENDORS]\r\nValue=NXP\r\n[VENDORSFAMILIES]\r\nNXP=LPC175x/6x\r\n"
                     "[FAMILIES]\r\nLPC175x/6x=LPC1768\r\n[LPC1768]\r\nFlash=512 KB\r\nRam=64 KB\r\n";

class MainCommandsTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    core::RecordingPrompter prompter;
    QStringList toolCalls;
    // What the file chooser was asked, and its answers in order ('' cancels).
    QList<shell::TFileRequest> requests;
    QStringList answers;
    std::unique_ptr<shell::TApplicationContext> context;
    std::unique_ptr<shell::TMainForm> form;

    void SetUp() override
    {
        platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
            return new core::TProjectManagerForm(parent);
        });
        core::setWizardListReader([] { return std::optional<QString>(QString::fromLatin1(kList)); });
        core::TProjectToolWindows &tools = core::projectToolWindows();
        tools.LoadQuickConfiguration = [this](core::TIDEProject *p) {
            toolCalls << QStringLiteral("load ") + QFileInfo(p->FileName()).completeBaseName();
        };
        tools.ClearQuickConfiguration = [this] { toolCalls << QStringLiteral("clear"); };
        shell::setFileChooser([this](const shell::TFileRequest &request, QString &chosen) {
            requests << request;
            chosen = answers.isEmpty() ? QString() : answers.takeFirst();
            return !chosen.isEmpty();
        });
        context = std::make_unique<shell::TApplicationContext>();
        form = std::make_unique<shell::TMainForm>();
        form->show();
        ASSERT_TRUE(test::waitExposed(form.get()));
    }
    void TearDown() override
    {
        prompter.queue(PromptAnswer::No);
        prompter.queue(PromptAnswer::No);
        form.reset();
        context.reset();
        shell::setFileChooser({});
        core::projectToolWindows() = core::TProjectToolWindows();
        core::setWizardListReader(nullptr);
        platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), {});
    }

    QString work(const QString &relative = QString()) const
    {
        const QString dir = tree.file(QStringLiteral("work"));
        QDir().mkpath(dir);
        return relative.isEmpty() ? dir : dir + QLatin1Char('/') + relative;
    }
    QString makeProject(const QString &name, const QByteArray &program = QByteArray())
    {
        const QString file = work(name + QStringLiteral(".kvproj"));
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SetSections({{QStringLiteral("Docs"), {}}});
        project.SaveToFile(file);
        test::writeFile(work(name + QStringLiteral(".tps")),
                        program.isEmpty() ? "program " + name.toLatin1() + ";\r\nbegin\r\nend.\r\n" : program);
        return file;
    }
    QAction *action(const char *name) const { return form->action(QLatin1String(name)); }
    bool enabled(const char *name) const
    {
        form->ActionUpdater()->updateNow();
        return action(name)->isEnabled();
    }
    void run(const char *name)
    {
        ASSERT_TRUE(enabled(name)) << name;
        action(name)->trigger();
    }
    core::TProjectManagerForm *pm() const { return core::ProjectManagerForm(); }
    void selectInManager(const core::TIDEProject *project)
    {
        pm()->SetSelectedNode(pm()->FindProjectNode(project->GUID()));
    }
    QStringList mruFile() const
    {
        QStringList list;
        core::IDESettings()->LoadRecentProjects(list);
        return list;
    }
};

} // namespace

TEST_F(MainCommandsTest, EveryCommandHasItsActionRuleAndMenuItems)
{
    for (int i = 0; i < int(shell::TMainCommand::Count); ++i) {
        const QString name = shell::CommandActionName(shell::TMainCommand(i));
        QAction *a = form->action(name);
        ASSERT_NE(a, nullptr) << name.toStdString();
        EXPECT_TRUE(form->ActionUpdater()->hasRule(a)) << name.toStdString();
    }
    // The main menu runs the same commands, enabled with them.
    QStringList captions;
    for (QAction *item : form->MainMenu()->actions())
        if (!item->isSeparator())
            captions << item->text();
    EXPECT_EQ(captions, (QStringList{"New Project", "New Unit", "Save", "Save All", "Save project as...", "Close All", "Exit"}));
    form->ActionUpdater()->updateNow();
    QAction *closeAllItem = form->MainMenu()->findChild<QAction *>(QStringLiteral("CloseAllActionItem"));
    ASSERT_NE(closeAllItem, nullptr);
    EXPECT_FALSE(closeAllItem->isEnabled());
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha")));
    form->ActionUpdater()->updateNow();
    EXPECT_TRUE(closeAllItem->isEnabled());
    closeAllItem->trigger();
    EXPECT_EQ(core::CurrentProject(), nullptr);
    // The gutter menu is the editor's.
    EXPECT_EQ(shell::EditorMenus().BreakpointPopupMenu.data(), form->BreakpointPopupMenu());
}

TEST_F(MainCommandsTest, FileOpenOpensEveryKindTheViewersShow)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(work(QStringLiteral("board.png"))));
    test::writeFile(work(QStringLiteral("board.c")), "int main(void) { return 0; }\n");
    test::writeFile(work(QStringLiteral("start.s")), "  mov r0, #1\n");
    test::writeFile(work(QStringLiteral("notes.txt")), "notes\n");
    test::writeFile(work(QStringLiteral("page.html")), "<p>page</p>\n");
    test::writeFile(work(QStringLiteral("Old.pas")), "unit Old;\r\ninterface\r\nimplementation\r\nend.\r\n");
    const struct {
        const char *file;
        quint8 documentClass;
    } cases[] = {
        {"board.png", shell::dcImage},  {"board.c", shell::dcSourceViewer},  {"start.s", shell::dcSourceViewer},
        {"notes.txt", shell::dcText},   {"page.html", shell::dcWebPage},     {"Old.pas", shell::dcSourceEditor},
    };
    for (const auto &c : cases) {
        answers << work(QString::fromLatin1(c.file));
        run("OpenProjectButton");
        shell::TDocument *document = shell::DocumentManager()->ActiveDocument();
        ASSERT_NE(document, nullptr) << c.file;
        EXPECT_EQ(int(document->DocumentClass()), int(c.documentClass)) << c.file;
        EXPECT_TRUE(shell::SameDocumentName(document->FileName, work(QString::fromLatin1(c.file)))) << c.file;
    }
    EXPECT_EQ(shell::DocumentManager()->DocumentCount(), int(std::size(cases)));
    // One filter a kind, the sources first.
    const QStringList parts = requests.first().filter.split(QLatin1Char('|'));
    for (const char *pattern : {"*.tps", "*.inc", "*.kvproj", "*.kvprojgrp", "*.pp;*.pas", "*.html;*.htm",
                                "*.bmp;*.jpg;*.png;*.gif", "*.txt;*.rtf", "*.c;*.cpp;*.h", "*.s;*.asm", "*.*"})
        EXPECT_TRUE(parts.contains(QLatin1String(pattern))) << pattern;
    EXPECT_EQ(parts.at(1), QStringLiteral("*.tps"));
}

TEST_F(MainCommandsTest, OpenAddRemoveAndCloseAll)
{
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    const QString beta = makeProject(QStringLiteral("Beta"));
    test::writeFile(work(QStringLiteral("Upper.TPS")), "unit Upper;\r\n");
    test::writeFile(work(QStringLiteral("Other unit.tps")), "unit Other;\r\ninterface\r\nimplementation\r\nend.\r\n");
    EXPECT_FALSE(enabled("AddProjectButton"));

    // Open: the capital extension is no source; the project opens alone.
    answers << work(QStringLiteral("Upper.TPS")) << alpha;
    run("OpenProjectButton");
    EXPECT_EQ(shell::DocumentManager()->DocumentCount(), 0);
    run("OpenProjectButton");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.first().defaultExt, QStringLiteral("tps"));
    ASSERT_NE(core::CurrentProject(), nullptr);
    EXPECT_EQ(core::CurrentProject()->FileName(), alpha);
    EXPECT_TRUE(enabled("AddProjectButton"));
    EXPECT_FALSE(enabled("RemoveProjectAction"));

    // Added twice: the second time names the project and changes nothing.
    answers << beta << beta;
    run("AddExistingProjectAction");
    EXPECT_EQ(requests.last().filter, QStringLiteral("Velmora Project (*.kvproj)|*.kvproj"));
    toolCalls.clear();
    run("AddExistingProjectAction");
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Project \"Beta\" already exists in project group !"));
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 2);
    EXPECT_TRUE(toolCalls.isEmpty());

    // A project file that cannot be read: the message, and the group as it was.
    QDir().mkpath(work(QStringLiteral("Broken.kvproj")));
    const core::TIDEProject *current = core::CurrentProject();
    answers << work(QStringLiteral("Broken.kvproj"));
    run("AddExistingProjectAction");
    // The reason under the message, naming the file it comes from.
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("An error occurred during project loading. Project "
                                                      "\"Broken.kvproj\" could not be loaded.\n\nCannot open file \"") +
                                           work(QStringLiteral("Broken.kvproj")) +
                                           QStringLiteral("\". Filename refers to a directory"));
    EXPECT_EQ(core::CurrentProject(), current);
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 2);

    // Choosing the other project in the manager reloads the tool windows.
    const core::TIDEProject *alphaProject = core::ProjectGroup()->Projects().first();
    core::ProjectGroup()->SelectProject(alphaProject->GUID());
    EXPECT_EQ(toolCalls, (QStringList{"clear", "load Alpha"}));

    // Remove: Beta (not current) goes, its node too; Alpha stays active.
    selectInManager(core::ProjectGroup()->Projects().last());
    toolCalls.clear();
    prompter.clear();
    run("RemoveProjectAction");
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 1);
    EXPECT_EQ(core::CurrentProject(), alphaProject);
    EXPECT_EQ(pm()->FindProjectNode(alphaProject->GUID()) != nullptr, true);
    EXPECT_TRUE(core::projectNodeOf(pm()->FindProjectNode(alphaProject->GUID())).Active);

    // Close all empties the window.
    prompter.queue(PromptAnswer::No); // the group's save question
    run("CloseAllAction");
    EXPECT_EQ(core::CurrentProject(), nullptr);
    EXPECT_EQ(pm()->Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(enabled("CloseAllAction"));

    // Alone again: a unit opened beside the program is written to the
    // per-user file and comes back when the project is reopened.
    form->ReOpenProjectClick(alpha);
    ASSERT_NE(core::CurrentProject(), nullptr);
    shell::DocumentManager()->OpenSource(work(QStringLiteral("Other unit.tps")));
    prompter.queue(PromptAnswer::No);
    run("CloseAllAction");
    EXPECT_EQ(shell::DocumentManager()->DocumentCount(), 0);
    EXPECT_TRUE(test::readFile(work(QStringLiteral("Alpha.user"))).contains("Other unit.tps"));
    form->ReOpenProjectClick(alpha);
    EXPECT_NE(shell::DocumentManager()->FindDocument(work(QStringLiteral("Other unit.tps"))), nullptr);
    EXPECT_NE(shell::DocumentManager()->FindDocument(work(QStringLiteral("Alpha.tps"))), nullptr);
}

TEST_F(MainCommandsTest, AFileThatIsNoProjectIsRefusedEverywhere)
{
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    const QString junk = work(QStringLiteral("Junk.kvproj"));
    test::writeFile(junk, "this is not xml <<<");
    const QString refused =
        QStringLiteral("An error occurred during project loading. Project \"Junk.kvproj\" could not be loaded.\n\n") +
        junk + QStringLiteral(": text outside any element at line 1");

    // Opened alone (the recent list's and the welcome page's road): the
    // message, and the recent list as it was.
    form->ReOpenProjectClick(alpha);
    ASSERT_NE(core::CurrentProject(), nullptr);
    prompter.clear();
    prompter.queue(PromptAnswer::No);
    form->ReOpenProjectClick(junk);
    EXPECT_EQ(prompter.texts().last(), refused);
    EXPECT_EQ(core::CurrentProject(), nullptr);
    EXPECT_EQ(mruFile(), QStringList{alpha});
    EXPECT_EQ(form->RecentProjects(), QStringList{alpha});

    // Added to a group: the message, and the group as it was.
    form->ReOpenProjectClick(alpha);
    ASSERT_NE(core::CurrentProject(), nullptr);
    answers << junk;
    prompter.clear();
    run("AddExistingProjectAction");
    EXPECT_EQ(prompter.texts(), QStringList{refused});
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 1);
    ASSERT_NE(core::CurrentProject(), nullptr);
    EXPECT_EQ(core::CurrentProject()->FileName(), alpha);
    EXPECT_EQ(mruFile(), QStringList{alpha});

    // A junk group file is refused the same way, and stays off the list.
    const QString junkGroup = work(QStringLiteral("J.kvprojgrp"));
    test::writeFile(junkGroup, "\x01\x02garbage\xff\xfe<<<>>>");
    prompter.clear();
    prompter.queue(PromptAnswer::No);
    form->ReOpenProjectClick(junkGroup);
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("An error occurred during project group loading. Project group \"J.kvprojgrp\" could not "
                             "be loaded.\n\n") +
                  junkGroup + QStringLiteral(": text outside any element at line 1"));
    EXPECT_EQ(core::CurrentProject(), nullptr);
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 0);
    EXPECT_EQ(mruFile(), QStringList{alpha});
    EXPECT_EQ(form->RecentProjects(), QStringList{alpha});
}

TEST_F(MainCommandsTest, RecentListKeepsTenAndForgetsDeletedFiles)
{
    QMenu *menu = form->MRUPopupMenu();
    // Empty: the one italic line.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions().at(0)->isSeparator());
    EXPECT_EQ(menu->actions().at(0)->toolTip(), QStringLiteral("Most Recent Projects"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("No recent file..."));
    EXPECT_TRUE(menu->actions().at(1)->font().italic());

    QStringList files;
    for (int i = 1; i <= 11; ++i) {
        files << makeProject(QStringLiteral("P%1").arg(i));
        form->ReOpenProjectClick(files.last());
    }
    QStringList expected;
    for (int i = 10; i >= 1; --i)
        expected << files.at(i);
    EXPECT_EQ(mruFile(), expected);
    // The third of the list moves to the top, once.
    form->ReOpenProjectClick(expected.at(2));
    expected.move(2, 0);
    EXPECT_EQ(mruFile(), expected);
    EXPECT_EQ(form->RecentProjects(), expected);

    // A deleted project leaves the menu and the list, not yet the file.
    ASSERT_TRUE(QFile::remove(expected.at(4)));
    const QString gone = expected.takeAt(4);
    emit menu->aboutToShow();
    QStringList shown;
    for (QAction *item : menu->actions())
        if (!item->isSeparator()) {
            shown << item->text();
            EXPECT_FALSE(item->font().italic());
        }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(form->RecentProjects(), expected);
    EXPECT_TRUE(mruFile().contains(gone));
    // An entry opens its project.
    prompter.queue(PromptAnswer::No);
    menu->actions().at(3)->trigger();
    ASSERT_NE(core::CurrentProject(), nullptr);
    EXPECT_EQ(core::CurrentProject()->FileName(), expected.at(2));
}

TEST_F(MainCommandsTest, SaveCommandsAndSaveProjectAs)
{
    // The heading is renamed; the other words holding the old name are not.
    const QByteArray program = "{ LPC1768 }\r\nprogram Alpha;\r\n\r\nuses AlphaUnit;\r\n\r\nconst\r\n"
                               "  Name = 'alpha';\r\nbegin\r\nend.\r\n";
    const QString alpha = makeProject(QStringLiteral("Alpha"), program);
    test::writeFile(work(QStringLiteral("Alpha.cfg")), "cfg");
    test::writeFile(work(QStringLiteral("Alpha.bkp")), "bkp");
    form->OpenEmbeddedProjects(false, alpha);
    core::TIDEProject *project = core::CurrentProject();
    ASSERT_NE(project, nullptr);
    shell::TDocument *doc = shell::DocumentManager()->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(enabled("SaveDocumentAsAction")); // a program
    EXPECT_FALSE(enabled("SaveAllAction"));

    // Save writes the active source.
    doc->GetSourceEditorForm()->SetText(QString::fromLatin1(program) + QStringLiteral("{ edited }"));
    EXPECT_TRUE(enabled("SaveAllAction"));
    run("SaveAction");
    EXPECT_TRUE(test::readFile(work(QStringLiteral("Alpha.tps"))).endsWith("{ edited }"));
    EXPECT_FALSE(enabled("SaveAllAction"));

    // Save project as: one of the six targets is there, the answer is No.
    selectInManager(project);
    test::writeFile(work(QStringLiteral("Beta.sysinit")), "old sysinit");
    answers << work(QStringLiteral("Beta.kvproj"));
    prompter.clear();
    prompter.queue(PromptAnswer::No);
    run("SaveProjectAsAction");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Velmora Project (*.kvproj)|*.kvproj"));
    EXPECT_EQ(requests[0].fileName, QStringLiteral("Alpha.kvproj"));
    EXPECT_EQ(prompter.texts(), QStringList{"Project already exists. Do you want to overwrite it ?"});
    EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("Beta.kvproj"))));
    EXPECT_EQ(project->FileName(), alpha);

    // A target that cannot be written: the error is shown, nothing changed.
    QDir().mkpath(work(QStringLiteral("Beta.bkp")));
    answers << work(QStringLiteral("Beta.kvproj"));
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    run("SaveProjectAsAction");
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(prompter.texts().at(1).startsWith(work(QStringLiteral("Beta.bkp")) + QStringLiteral(": ")))
        << prompter.texts().at(1).toStdString();
    EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("Beta.kvproj"))));
    EXPECT_EQ(test::readFile(work(QStringLiteral("Beta.sysinit"))), "old sysinit");
    EXPECT_EQ(project->FileName(), alpha);
    QDir(work(QStringLiteral("Beta.bkp"))).removeRecursively();

    // Yes: every file of the old name is copied, the missing ones skipped.
    answers << work(QStringLiteral("Beta.kvproj"));
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    run("SaveProjectAsAction");
    EXPECT_EQ(test::readFile(work(QStringLiteral("Beta.kvproj"))), test::readFile(alpha));
    EXPECT_EQ(test::readFile(work(QStringLiteral("Beta.cfg"))), "cfg");
    EXPECT_EQ(test::readFile(work(QStringLiteral("Beta.bkp"))), "bkp");
    EXPECT_EQ(test::readFile(work(QStringLiteral("Beta.sysinit"))), "old sysinit"); // no Alpha.sysinit
    QByteArray renamed = program + "{ edited }";
    renamed.replace("program Alpha;", "program Beta;");
    EXPECT_EQ(test::readFile(work(QStringLiteral("Beta.tps"))), renamed);
    EXPECT_EQ(project->FileName(), work(QStringLiteral("Beta.kvproj")));
    EXPECT_TRUE(core::ProjectGroup()->GroupModified());
    EXPECT_NE(shell::DocumentManager()->FindDocument(work(QStringLiteral("Beta.tps"))), nullptr);
    EXPECT_EQ(pm()->FindProjectNode(project->GUID())->text(0), QStringLiteral("Beta.kvproj"));

    // Save document as: a unit gets the name chosen; a cancel keeps its own.
    shell::TDocument *unit = shell::DocumentManager()->NewUnit();
    ASSERT_NE(unit, nullptr);
    QString offered;
    shell::DocumentManager()->SetSaveAsDialog([&offered](const QString &fileName, QString &) {
        offered = fileName;
        return false;
    });
    const bool named = unit->Named;
    run("SaveDocumentAsAction");
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(unit->Named, named);
    shell::DocumentManager()->SetSaveAsDialog([this](const QString &, QString &chosen) {
        chosen = work(QStringLiteral("Renamed.tps"));
        return true;
    });
    run("SaveDocumentAsAction");
    EXPECT_TRUE(test::readFile(work(QStringLiteral("Renamed.tps"))).startsWith("unit Renamed;"));
    prompter.queue(PromptAnswer::No);
    prompter.queue(PromptAnswer::No);
}

namespace {

// Runs `open` with the desktop's file dialogs; the folder the first one
// shows is returned and the dialog cancelled.
QString folderOfDialog(const std::function<void()> &open)
{
    shell::setFileChooser({});
    QString folder = QStringLiteral("(no dialog)");
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    look.start(10);
    open();
    return folder;
}

} // namespace

// The file dialogs start in the current project's folder, or in the
// wizard's folder while no project is open: never in the program's.
TEST_F(MainCommandsTest, FileDialogsStartInTheProjectsFolderOrTheWizards)
{
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    const QString beta = makeProject(QStringLiteral("Beta"));
    const QString wizard = work(QStringLiteral("projects"));
    QDir().mkpath(wizard);
    core::IDESettings()->WizardPath = wizard + QLatin1Char('/');
    const QString project = QDir(work()).absolutePath();
    ASSERT_NE(project, QDir::currentPath());
    EXPECT_EQ(folderOfDialog([&] { run("OpenProjectButton"); }), wizard);
    EXPECT_EQ(folderOfDialog([&] { run("OpenDocumentsButton"); }), wizard);

    form->OpenEmbeddedProjects(false, alpha);
    ASSERT_NE(core::CurrentProject(), nullptr);
    shell::DocumentManager()->CloseAll();
    EXPECT_EQ(folderOfDialog([&] { run("OpenProjectButton"); }), project);
    EXPECT_EQ(folderOfDialog([&] { run("AddExistingProjectAction"); }), project);
    // The project manager's "Add files..." on a section of the project.
    QTreeWidgetItem *docs = nullptr;
    for (QTreeWidgetItemIterator it(pm()->Tree()); *it; ++it)
        if ((*it)->text(0) == QLatin1String("Docs"))
            docs = *it;
    ASSERT_NE(docs, nullptr);
    pm()->SetSelectedNode(docs);
    EXPECT_EQ(folderOfDialog([&] { pm()->RunCommand(core::TProjectManagerCommand::AddFiles); }), project);

    // A group saved for the first time goes beside the projects.
    form->OpenEmbeddedProjects(true, beta);
    ASSERT_EQ(core::ProjectGroup()->ProjectCount(), 2);
    ASSERT_TRUE(core::ProjectGroup()->MultiProject());
    EXPECT_EQ(folderOfDialog([&] { core::ProjectGroup()->SaveAll(); }), project);
}

// "Save project as" over an existing project asks its own question once
// (the file dialog does not ask first); the old program's tab gives way to
// the new one's.
// Before the project manager is made, the ribbon's save-as works on the
// active project; the tree made afterwards shows the new name.
TEST_F(MainCommandsTest, SaveProjectAsBeforeTheProjectManagerIsMade)
{
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    form->OpenEmbeddedProjects(false, alpha);
    core::TIDEProject *project = core::CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(core::MadeProjectManagerForm(), nullptr);
    answers << work(QStringLiteral("Beta.kvproj"));
    run("SaveProjectAsAction");
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(project->FileName(), work(QStringLiteral("Beta.kvproj")));
    EXPECT_TRUE(QFileInfo(work(QStringLiteral("Beta.tps"))).isFile());
    EXPECT_EQ(core::MadeProjectManagerForm(), nullptr);

    QTreeWidgetItem *node = pm()->FindProjectNode(project->GUID());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("Beta.kvproj"));
    EXPECT_EQ(node->child(1)->child(0)->text(0), QStringLiteral("Beta.tps"));
}

TEST_F(MainCommandsTest, SaveProjectAsAsksOnceAndTheProgramsTabFollows)
{
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    const QString beta = makeProject(QStringLiteral("Beta"));
    form->OpenEmbeddedProjects(false, alpha);
    core::TIDEProject *project = core::CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(shell::DocumentManager()->FindDocument(work(QStringLiteral("Alpha.tps"))), nullptr);
    selectInManager(project);
    shell::setFileChooser({});
    QStringList dialogQuestions;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            dialogQuestions << box->text();
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->selectFile(beta);
            // Ok, from the event loop: the dialog's own question (if any)
            // then shows while this timer goes on.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    look.start(10);
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    run("SaveProjectAsAction");
    look.stop();
    EXPECT_TRUE(dialogQuestions.isEmpty()) << dialogQuestions.join('\n').toStdString();
    EXPECT_EQ(prompter.texts(), QStringList{"Project already exists. Do you want to overwrite it ?"});
    EXPECT_EQ(project->FileName(), beta);
    EXPECT_EQ(shell::DocumentManager()->FindDocument(work(QStringLiteral("Alpha.tps"))), nullptr);
    EXPECT_NE(shell::DocumentManager()->FindDocument(work(QStringLiteral("Beta.tps"))), nullptr);
}

TEST_F(MainCommandsTest, SaveDocumentAsRenamesOnlyTheHeadingsName)
{
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha")));
    const struct {
        const char *label;
        QString text;     // "%1" is the unit's untitled name
        QString saved;    // "%1" as above; the new name is Drive
        bool written;
    } cases[] = {
        {"a comment first", QStringLiteral("{ this unit drives the motor; see notes }\nunit %1;\ninterface\nend."),
         QStringLiteral("{ this unit drives the motor; see notes }\nunit Drive;\ninterface\nend."), true},
        {"directives, a line comment and the keyword's own case",
         QStringLiteral("{$mode objfpc} // unit X;\n(* unit Y; *)\nUNIT  %1 ; { %1 }\nconst S = 'unit %1;';\nend."),
         QStringLiteral("{$mode objfpc} // unit X;\n(* unit Y; *)\nUNIT  Drive ; { %1 }\nconst S = 'unit %1;';\nend."),
         true},
        {"a library", QStringLiteral("library %1;\nend."), QStringLiteral("library Drive;\nend."), true},
        {"no heading", QStringLiteral("// this unit; has none\ninterface\nend."), QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(work(QStringLiteral("Drive.tps")));
        shell::TDocument *unit = shell::DocumentManager()->NewUnit();
        ASSERT_NE(unit, nullptr);
        const QString untitled = QFileInfo(unit->FileName).completeBaseName();
        const QString text = c.text.contains(QLatin1String("%1")) ? c.text.arg(untitled) : c.text;
        unit->GetSourceEditorForm()->SetText(text);
        shell::DocumentManager()->SetSaveAsDialog([this](const QString &, QString &chosen) {
            chosen = work(QStringLiteral("Drive.tps"));
            return true;
        });
        prompter.clear();
        run("SaveDocumentAsAction");
        const auto lf = [](QString t) { return t.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
        if (c.written) {
            const QString saved = c.saved.contains(QLatin1String("%1")) ? c.saved.arg(untitled) : c.saved;
            EXPECT_EQ(lf(unit->GetSourceEditorForm()->Text()), saved);
            EXPECT_EQ(lf(QString::fromUtf8(test::readFile(work(QStringLiteral("Drive.tps"))))), saved);
            EXPECT_TRUE(prompter.texts().isEmpty());
        } else {
            // Nothing written and the text as it was.
            EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("Drive.tps"))));
            EXPECT_EQ(lf(unit->GetSourceEditorForm()->Text()), text);
            EXPECT_EQ(prompter.texts(), QStringList{"Unable to find \"unit\" clause. Unable to save file."});
        }
        if (unit->Modified)
            prompter.queue(PromptAnswer::No);
        unit->Close();
    }
}

TEST_F(MainCommandsTest, SessionCommandsSendTheirTexts)
{
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    ASSERT_NE(debugger, nullptr);
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha")));
    // F8 and "Simulator" with the hardware first off (the default of the
    // settings files): a simulator build, which fails here without a tool
    // chain, and no session; the simulator is never said to be missing.
    ASSERT_FALSE(core::IDESettings()->DebuggerSettings.HardDebugPriority);
    for (const char *start : {"StartDebuggingSessionAction", "StartSimulationAction"}) {
        run(start);
        EXPECT_NE(toolchain::ui::CompilerWindowForm(), nullptr) << start << ": no build";
        EXPECT_FALSE(prompter.texts().contains(QStringLiteral("Simulator not available for this target."))) << start;
        EXPECT_FALSE(debugger->Running());
        if (toolchain::ui::CompilerWindowForm())
            toolchain::ui::CompilerWindowForm()->close();
        QCoreApplication::processEvents();
    }

    // gdb's line for the last command, answered with `answer` and a prompt.
    const auto exchange = [debugger](const QByteArray &answer = QByteArray()) {
        const QByteArray line = debugger->TakeWrittenBytes().trimmed();
        debugger->FeedOutput(answer + "(gdb) ");
        return line;
    };
    debugger->BeginDetachedSession(false);
    debugger->FeedOutput("(gdb) ");
    EXPECT_FALSE(enabled("CompileProjectAction"));
    EXPECT_FALSE(enabled("StartSimulationAction"));
    const struct {
        const char *action;
        QKeySequence keys;
        QByteArray sent;
    } cases[] = {
        {"CompileAction", QKeySequence(Qt::Key_F9), "continue"},
        {"StartDebuggingSessionAction", QKeySequence(Qt::Key_F8), "next"}, // whatever HardDebugPriority says
        {"StepIntoDebugAction", QKeySequence(Qt::Key_F7), "step"},
        {"NextLineDebugAction", QKeySequence(Qt::SHIFT | Qt::Key_F7), "stepi"},
        {"StepDebugAction", QKeySequence(), "next"},
        {"ContinueDebugAction", QKeySequence(), "continue"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(action(c.action)->shortcut(), c.keys) << c.action;
        run(c.action);
        EXPECT_EQ(exchange(), c.sent) << c.action;
    }

    // The gutter menu: nothing goes to gdb for a breakpoint without a
    // number; one with a number is disabled and enabled again.
    toolchain::TBreakpointStore *store = toolchain::BreakpointStore();
    ASSERT_NE(store, nullptr);
    const QString file = work(QStringLiteral("Alpha.tps"));
    toolchain::TBreakPoint *bp = store->AddBreakpoint(2, false, file); // no code: not sent
    EXPECT_TRUE(debugger->TakeWrittenBytes().isEmpty());
    QAction *activation = form->BreakpointPopupMenu()->findChild<QAction *>(QStringLiteral("BPActivationItem"));
    ASSERT_NE(activation, nullptr);
    activation->setData(QVariant::fromValue<void *>(bp));
    activation->trigger();
    EXPECT_EQ(bp->State, toolchain::TBreakPoint::bsNoCode); // left alone
    store->SetState(bp, toolchain::TBreakPoint::bsDisabled);
    activation->trigger();
    EXPECT_EQ(bp->State, toolchain::TBreakPoint::bsActive);
    EXPECT_EQ(bp->GdbNumber, -1);
    EXPECT_TRUE(debugger->TakeWrittenBytes().isEmpty());

    toolchain::TBreakPoint *numbered = store->AddBreakpoint(3, true, file);
    const QByteArray sent = exchange("Breakpoint 2 at 0x1a4: file " + file.toUtf8() + ", line 3.\n");
    EXPECT_TRUE(sent.startsWith("break ")) << sent.toStdString();
    ASSERT_EQ(numbered->GdbNumber, 2);
    activation->setData(QVariant::fromValue<void *>(numbered));
    activation->trigger();
    EXPECT_EQ(exchange(), "disable 2");
    activation->trigger();
    EXPECT_EQ(exchange(), "enable 2");

    // Stop ends the session; the label names no back end.
    run("StopDebugAction");
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(form->DebuggerNameLabel()->text(), QStringLiteral("none"));
    EXPECT_FALSE(enabled("StopDebugAction"));
    EXPECT_TRUE(enabled("CompileProjectAction"));
}

// The main window's builds show one build window, made by the first: a
// compile shows it (when idle), its close hides it, the next compile shows it
// again; a debug start closes it and builds in it unseen.
TEST_F(MainCommandsTest, EveryBuildShowsTheOneBuildWindowOfTheMainWindow)
{
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha")));
    run("CompileAction");
    const QPointer<toolchain::ui::TCompilerWindowForm> window = toolchain::ui::CompilerWindowForm();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->parentWidget(), form.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull()) << "freed when it closed";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(toolchain::ui::CompilerWindowForm(), nullptr);

    const struct {
        const char *command;
        bool shown;
    } builds[] = {{"CompileAction", true}, {"StartSimulationAction", false}, {"CompileAction", true}};
    for (const auto &b : builds) {
        SCOPED_TRACE(b.command);
        run(b.command);
        EXPECT_EQ(toolchain::ui::CompilerWindowForm(), window.data());
        QCoreApplication::processEvents();
        EXPECT_EQ(window->isVisible(), b.shown);
    }
    window->close();
}

TEST_F(MainCommandsTest, FlashCommandsOnTheSelectedBackEnd)
{
    // A stand-in J-Flash in a folder with a blank, recording its arguments.
    const QString tools = work(QStringLiteral("J Link"));
    const QString scripts = work(QStringLiteral("scripts"));
    QDir().mkpath(tools);
    QDir().mkpath(scripts);
    const QString log = work(QStringLiteral("argv.txt"));
    const QString jflash = tools + QStringLiteral("/JFlashARM");
    test::writeFile(jflash, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                                .arg(log)
                                .toUtf8());
    QFile::setPermissions(jflash, QFile::permissions(jflash) | QFileDevice::ExeOwner);
    test::writeFile(scripts + QStringLiteral("/LPC1768.jflash"), "project");

    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Blink Ü")));
    core::TIDEProject *project = core::CurrentProject();
    ASSERT_NE(project, nullptr);
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    core::TDebuggerSettings &settings = core::IDESettings()->DebuggerSettings;
    settings.ToolPath = tools;
    settings.ScriptPaths = {scripts};
    settings.UseFlash = false;
    debugger->SelectDebugger(QStringLiteral("JLINK"));
    auto *jlink = dynamic_cast<toolchain::TJLINKDebugger *>(debugger->SelectedDebugger());
    ASSERT_NE(jlink, nullptr);
    EXPECT_TRUE(enabled("StartHardDebugAction"));
    EXPECT_FALSE(enabled("FlashWriteAction")); // UseFlash off
    // The Run page's flash group shows when the back end's settings want it.
    QWidget *flashGroup = form->ribbonGroup(QStringLiteral("Run"), QStringLiteral("Flash Memory Options"));
    ASSERT_NE(flashGroup, nullptr);
    EXPECT_TRUE(flashGroup->isHidden());
    settings.UseFlash = true;
    settings.ShowFlashToolBar = true;
    debugger->SelectDebugger(QStringLiteral("JLINK"));
    EXPECT_FALSE(flashGroup->isHidden());

    const auto lastArguments = [&]() -> QStringList {
        if (!test::waitUntil([&] { return !jlink->flashJob().isRunning() && QFileInfo::exists(log); }))
            return {QStringLiteral("no run")};
        const QStringList lines = QString::fromUtf8(test::readFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QFile::remove(log);
        return lines;
    };
    const QString openPrj = QStringLiteral("-openprj") + scripts + QStringLiteral("/LPC1768.jflash");

    // No HEX file: nothing runs.
    // (A job that starts runs until J-Flash has started.)
    const auto nothingRan = [&] { return !jlink->flashJob().isRunning() && !QFileInfo::exists(log); };
    run("FlashWriteAction");
    EXPECT_TRUE(nothingRan());
    // The project's own folder, then its output folder.
    test::writeFile(work(QStringLiteral("Blink Ü.hex")), ":00000001FF\r\n");
    run("FlashWriteAction");
    EXPECT_EQ(lastArguments(), (QStringList{openPrj, QStringLiteral("-open") + work(QStringLiteral("Blink Ü.hex")),
                                            "-auto", "-startapp", "-exit"}));
    project->SetAppOutputDir(QStringLiteral("out"));
    run("FlashWriteAction");
    EXPECT_TRUE(nothingRan()); // out/ holds no HEX file yet
    test::writeFile(work(QStringLiteral("out/Blink Ü.hex")), ":00000001FF\r\n");
    run("FlashWriteAction");
    EXPECT_EQ(lastArguments().value(1), QStringLiteral("-open") + work(QStringLiteral("out/Blink Ü.hex")));

    // Read: the project's name with ".hex" is proposed in its folder.
    answers << QString() << work(QStringLiteral("read back.hex"));
    run("FlashReadAction");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Intel Hex files (*.hex)|*.hex"));
    EXPECT_EQ(requests[0].defaultExt, QStringLiteral("hex"));
    EXPECT_EQ(requests[0].fileName, QStringLiteral("Blink Ü.hex"));
    EXPECT_EQ(requests[0].folder, work() + QLatin1Char('/'));
    EXPECT_TRUE(nothingRan()); // cancelled
    run("FlashReadAction");
    EXPECT_EQ(lastArguments(), (QStringList{openPrj, "-readchip", QStringLiteral("-saveas") + work(QStringLiteral("read back.hex")),
                                            "-startapp", "-exit"}));
    run("FlashEraseAction");
    EXPECT_EQ(lastArguments(), (QStringList{openPrj, "-erasechip", "-startapp", "-exit"}));
    run("FlashVerifyAction");
    EXPECT_EQ(lastArguments(), (QStringList{openPrj, "-verify", "-startapp", "-exit"}));
}

namespace {

// Chooses the catalogue's first item of `kind` in the New Task dialog once
// it shows, as a user would (a press on its cell, then OK).
// When the gallery shows, each of its item cells, page by page in grid
// order, until visit returns true; then the gallery closes (unless visit
// closed it with OK).
void visitGallery(const std::function<bool(core::TRepositoryForm *, core::TRepositoryItem *, int, int)> &visit)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *w = qobject_cast<core::TRepositoryForm *>(QApplication::activeModalWidget());
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        for (int page = 0; page < w->PageTabs()->count(); ++page) {
            w->PageTabs()->setCurrentIndex(page);
            QTableWidget *grid = w->Grid();
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (core::TRepositoryItem *item = w->itemAt(r, c); item && visit(w, item, r, c))
                        return;
        }
        w->reject();
    });
    timer->start();
}

void answerNewTask(quint8 kind, bool *answered)
{
    visitGallery([=](core::TRepositoryForm *w, core::TRepositoryItem *item, int r, int c) {
        if (item->Kind != kind)
            return false;
        QTableWidget *grid = w->Grid();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(r, c)).center());
        *answered = w->SelectedItem() == item;
        w->OkClick();
        return true;
    });
}

} // namespace

namespace {

// When the gallery shows, the names of its unit templates in grid order;
// then it closes.
void readGalleryUnitTemplates(QStringList *names, bool *shown)
{
    *shown = false;
    visitGallery([=](core::TRepositoryForm *, core::TRepositoryItem *item, int, int) {
        *shown = true;
        if (item->Kind == core::TRepositoryItem::kUnitTemplate)
            *names << item->Name;
        return false;
    });
}

// The main window started on a template index whose entries are numbered
// 0 and 2.
class MainCommandsGapTest : public MainCommandsTest
{
protected:
    void SetUp() override
    {
        test::writeFile(tree.file(QStringLiteral("User/Templates.xml")),
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<TEMPLATES Version=\"1\">\r\n"
                        "<TEMPLATE_PROJECT/>\r\n<TEMPLATE_UNIT>\r\n<ENTRY_0 Name=\"A\" File=\"a.tpl\"/>\r\n"
                        "<ENTRY_2 Name=\"C\" File=\"c.tpl\"/>\r\n</TEMPLATE_UNIT>\r\n</TEMPLATES>\r\n");
        MainCommandsTest::SetUp();
    }
};

} // namespace

TEST_F(MainCommandsGapTest, ATemplateSavedBesideAGapInTheIndexIsListed)
{
    // The new entry takes a name of its own, and the gallery lists every
    // entry, now and at the next start.
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha")));
    QStringList names;
    bool shown = false;
    readGalleryUnitTemplates(&names, &shown);
    run("NewTaskAction");
    ASSERT_TRUE(shown);
    EXPECT_EQ(names, (QStringList{"A", "C"}));

    shell::setModalRunner([&](QDialog &d) {
        auto *wizard = qobject_cast<core::TTemplateWizardForm *>(&d);
        if (!wizard)
            return int(QDialog::Rejected);
        wizard->NameEdit()->setText(QStringLiteral("Blinker"));
        wizard->PathEdit()->setText(QStringLiteral("blinker"));
        wizard->OkClick();
        return wizard->result();
    });
    prompter.clear();
    run("SaveUnitAsTemplateAction");
    shell::setModalRunner(nullptr);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();
    const QByteArray index = test::readFile(tree.file(QStringLiteral("User/Templates.xml")));
    EXPECT_EQ(index.count("<ENTRY_2 "), 1) << index.constData();
    EXPECT_TRUE(index.contains("Name=\"Blinker\" File=\"blinker.tpl\"")) << index.constData();

    names.clear();
    shown = false;
    readGalleryUnitTemplates(&names, &shown);
    run("NewTaskAction");
    ASSERT_TRUE(shown);
    EXPECT_EQ(names, (QStringList{"A", "C", "Blinker"}));
    core::TRepositoryItemList nextStart;
    QStringList read;
    for (const auto &item : nextStart.Items)
        if (item->Kind == core::TRepositoryItem::kUnitTemplate)
            read << item->Name;
    EXPECT_EQ(read, (QStringList{"A", "C", "Blinker"}));
}

TEST_F(MainCommandsTest, TheCurrentUnitSavedAsATemplateIsOfferedByNewTask)
{
    test::writeFile(tree.file(QStringLiteral("User/Templates.xml")),
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<TEMPLATES Version=\"1\">\r\n"
                    "<TEMPLATE_PROJECT/>\r\n<TEMPLATE_UNIT/>\r\n</TEMPLATES>\r\n");
    form->ActionUpdater()->updateNow();
    EXPECT_FALSE(enabled("SaveUnitAsTemplateAction")); // no source editor
    EXPECT_FALSE(enabled("SaveProjectAsTemplateAction")); // no project
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha"), "program Alpha;\r\nbegin\r\n  Blink;\r\nend.\r\n"));
    ASSERT_NE(shell::DocumentManager()->ActiveDocument(), nullptr);
    // Only units are stored: the project command stays off and its tip says why.
    EXPECT_FALSE(enabled("SaveProjectAsTemplateAction"));
    EXPECT_EQ(form->action(QStringLiteral("SaveProjectAsTemplateAction"))->toolTip(),
              "Only units are stored as templates: use Save current Unit as Template.");

    int wizards = 0;
    shell::setModalRunner([&](QDialog &d) {
        auto *wizard = qobject_cast<core::TTemplateWizardForm *>(&d);
        if (!wizard)
            return int(QDialog::Rejected);
        ++wizards;
        wizard->NameEdit()->setText(QStringLiteral("Blinker"));
        wizard->PathEdit()->setText(QStringLiteral("blinker"));
        wizard->OkClick();
        return wizard->result();
    });
    run("SaveUnitAsTemplateAction");
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(QFileInfo(tree.file(QStringLiteral("User/Templates/blinker.tpl"))).isFile());
    // Triggered all the same (a key), the project command shows no wizard.
    form->action(QStringLiteral("SaveProjectAsTemplateAction"))->trigger();
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(QDir(tree.file(QStringLiteral("User/Templates"))).entryList(QDir::Files).size(), 1);
    shell::setModalRunner(nullptr);

    // New Task offers the template; the unit made from it has its text.
    bool answered = false;
    answerNewTask(core::TRepositoryItem::kUnitTemplate, &answered);
    run("NewTaskAction");
    ASSERT_TRUE(answered);
    ASSERT_NE(shell::DocumentManager()->ActiveDocument()->GetSourceEditorForm(), nullptr);
    EXPECT_TRUE(shell::DocumentManager()->ActiveDocument()->GetSourceEditorForm()->Text().contains(QStringLiteral("Blink;")));
}

TEST_F(MainCommandsTest, NewTaskKinds)
{
    core::TRepositoryItemList *catalogue = core::RepositoryItemList();
    ASSERT_NE(catalogue, nullptr);
    catalogue->AddTemplate(QStringLiteral("Gone"), QStringLiteral("Gone.tpl"), core::TRepositoryItem::kUnitTemplate);
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Alpha")));
    const int documents = shell::DocumentManager()->DocumentCount();

    // A unit and an include file join the open project's documents.
    const struct {
        quint8 kind;
        quint8 sourceKind;
    } created[] = {{core::TRepositoryItem::kNewUnit, 3}, {core::TRepositoryItem::kNewInclude, 5}};
    for (const auto &c : created) {
        bool answered = false;
        answerNewTask(c.kind, &answered);
        run("NewTaskAction");
        ASSERT_TRUE(answered) << int(c.kind);
        ASSERT_NE(shell::DocumentManager()->ActiveDocument(), nullptr);
        EXPECT_EQ(shell::DocumentManager()->ActiveDocument()->SourceKind(), c.sourceKind);
    }
    EXPECT_EQ(shell::DocumentManager()->DocumentCount(), documents + 2);
    EXPECT_NE(core::CurrentProject(), nullptr);

    // A template whose file is gone.
    bool answered = false;
    answerNewTask(core::TRepositoryItem::kUnitTemplate, &answered);
    run("NewTaskAction");
    ASSERT_TRUE(answered);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Unable to load this template. File not Found."));

    // A new project: the open one closes first (its question answered Cancel:
    // nothing closes and no wizard shows).
    shell::DocumentManager()->ActiveDocument()->GetSourceEditorForm()->SetText(QStringLiteral("changed"));
    answered = false;
    answerNewTask(core::TRepositoryItem::kNewProject, &answered);
    prompter.clear();
    prompter.queue(PromptAnswer::Cancel);
    run("NewTaskAction");
    ASSERT_TRUE(answered);
    EXPECT_EQ(prompter.questions().size(), 1);
    EXPECT_NE(core::CurrentProject(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A template index cut short: New Task says so, naming the file, and the
// gallery still opens.
class MainCommandsCutIndexTest : public MainCommandsTest
{
protected:
    void SetUp() override
    {
        test::writeFile(tree.file(QStringLiteral("User/Templates.xml")),
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<TEMPLATES Version=\"1\">\r\n"
                        "<TEMPLATE_PROJECT/>\r\n<TEMPLATE_UNIT>\r\n<ENTRY_0 Name=\"A\" File=\"a.tpl\"/>\r\n");
        MainCommandsTest::SetUp();
    }
};

TEST_F(MainCommandsCutIndexTest, NewTaskTellsATemplateIndexCutShort)
{
    QStringList names;
    bool shown = false;
    readGalleryUnitTemplates(&names, &shown);
    prompter.clear();
    run("NewTaskAction");
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(tree.file(QStringLiteral("User/Templates.xml"))))
        << prompter.texts().first().toStdString();
    EXPECT_TRUE(prompter.texts().first().contains(QStringLiteral("the file ends inside <TEMPLATE_UNIT> opened at line 4")))
        << prompter.texts().first().toStdString();
    EXPECT_TRUE(shown);
}

// The main window's project operations and the project manager: opening a
// project or a group fills the tree and the quick configuration, closing
// empties both; the new-project command writes the wizard's project only
// as a whole, and replaces files left in the folder only after a Yes.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "core/project/ui/ProjectWizardUnit.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/shell/WizardAnswers.h"
#include "tests/support/LinkingPlatform.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using core::PromptAnswer;

namespace {

// Runs a real main window against project files in a temporary tree and checks the project tree,
// the quick configuration calls, the prompts and the files on disk after each command. The fixture
// builds the window and records what reaches its tool windows and prompter; the two tree printers
// turn the project manager into string lists that can be compared. Answers to prompts and to the
// wizard are prepared before the command that needs them. The later tests turn on when the project
// manager is made: before a project is opened, or only at a click on its tab.
const char kList[] = "[VENDORS]\r\nValue=NXP\r\n[VENDORSFAMILIES]\r\nNXP=LPC175x/6x\r\n"
                     "[FAMILIES]\r\nLPC175x/6x=LPC1768\r\n[LPC1768]\r\nFlash=512 KB\r\nRam=64 KB\r\n";

// Member order matters when SetUp stops early or a test is torn down: the window is declared after
// the context it runs on, and TearDown resets them in the same reverse order. The hooks set in
// SetUp are global and some capture this, so they must not outlive the fixture.
class ProjectOperationsTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    core::RecordingPrompter prompter;
    // Calls to the quick configuration in the order they came, as "load Alpha.kvproj" or "clear".
    // Tests empty it just before a command so that the comparison covers that command alone.
    QStringList toolCalls;
    std::unique_ptr<shell::TApplicationContext> context;
    std::unique_ptr<shell::TMainForm> form;

    void SetUp() override
    {
        // Registered before the main window is constructed, so that the window's dock for this
        // name has a maker from the start. The maker runs only when the content is wanted, which
        // the late-made tests depend on.
        platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
            return new core::TProjectManagerForm(parent);
        });
        // The wizard reads its devices from this small list: vendor NXP leads to family
        // LPC175x/6x, which leads to LPC1768. That is why the tests answer the wizard with
        // LPC1768.
        core::setWizardListReader([] { return std::optional<QString>(QString::fromLatin1(kList)); });
        core::TProjectToolWindows &tools = core::projectToolWindows();
        tools.LoadQuickConfiguration = [this](core::TIDEProject *p) {
            toolCalls << QStringLiteral("load ") + QFileInfo(p->FileName()).fileName();
        };
        tools.ClearQuickConfiguration = [this] { toolCalls << QStringLiteral("clear"); };
        context = std::make_unique<shell::TApplicationContext>();
        form = std::make_unique<shell::TMainForm>();
        form->show();
        // A fatal failure here skips the test body, while TearDown still runs and clears the
        // global hooks.
        ASSERT_TRUE(test::waitExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        context.reset();
        // Assigning a fresh value drops the lambdas that captured this. It comes after the window
        // is gone, so calls made during its destruction still find a living fixture.
        core::projectToolWindows() = core::TProjectToolWindows();
        core::setWizardListReader(nullptr);
        platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), {});
    }

    // Writes a project with one empty section, Docs, and returns its path: "Alpha" gives
    // work/Alpha.kvproj in the temporary tree. The project object dies at the return, so the tests
    // start from the file alone, with nothing opened in the window.
    QString makeProject(const QString &name)
    {
        const QString dir = tree.file(QStringLiteral("work"));
        QDir().mkpath(dir);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".kvproj");
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SetSections({{QStringLiteral("Docs"), {}}});
        project.SaveToFile(file);
        return file;
    }
    // Not a plain getter: asking for the form makes it if its dock is still pending. Where a test
    // must show that nothing has made it yet, use core::MadeProjectManagerForm() instead.
    core::TProjectManagerForm *pm() const { return core::ProjectManagerForm(); }
    // Lists the top-level nodes and, indented by two spaces, those direct children that are
    // projects. A project opened alone is itself top level, so its Docs section is filtered out
    // and the result is just "Alpha.kvproj"; in a group the same project appears as "
    // Alpha.kvproj".
    QStringList topLevel() const
    {
        QStringList out;
        QTreeWidget *t = pm()->Tree();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            out << t->topLevelItem(i)->text(0);
            for (int j = 0; j < t->topLevelItem(i)->childCount(); ++j)
                if (core::projectNodeOf(t->topLevelItem(i)->child(j)).NodeKind == core::TProjectNode::nkProject)
                    out << QStringLiteral("  ") + t->topLevelItem(i)->child(j)->text(0);
        }
        return out;
    }
};

// The tree as the user sees it: each node indented by its depth, with its
// branch open or closed, the active mark and the selected and current nodes.
QStringList shownTree(const core::TProjectManagerForm *manager)
{
    QStringList out;
    // The iterator walks parents before their children and also enters closed branches, so a node
    // hidden by a collapsed parent still gets its line.
    for (QTreeWidgetItemIterator it(manager->Tree()); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        int depth = 0;
        for (const QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
            ++depth;
        // Two spaces a level, then the marks in fixed order: an open, active and selected project
        // below a group reads "  Beta.kvproj [-] (active) (selected)". A node without children
        // gets no bracket, since its expanded state cannot be seen.
        QString line = QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        if (item->childCount() > 0)
            line += item->isExpanded() ? QStringLiteral(" [-]") : QStringLiteral(" [+]");
        if (core::projectNodeOf(item).Active)
            line += QStringLiteral(" (active)");
        if (item == manager->SelectedNode())
            line += QStringLiteral(" (selected)");
        if (item == manager->Tree()->currentItem())
            line += QStringLiteral(" (current)");
        out << line;
    }
    return out;
}

using test::LinkingPlatform;

} // namespace

TEST_F(ProjectOperationsTest, OpeningAndClosingDriveTheTreeAndTheQuickConfiguration)
{
    ASSERT_NE(pm(), nullptr);
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    const QString beta = makeProject(QStringLiteral("Beta"));
    // False opens the project on its own; the later tests pass true to add one to the group
    // already open.
    form->OpenEmbeddedProjects(false, alpha);
    EXPECT_EQ(topLevel(), QStringList{"Alpha.kvproj"});
    QTreeWidgetItem *alphaNode = pm()->FindProjectNode(core::CurrentProject()->GUID());
    ASSERT_NE(alphaNode, nullptr);
    EXPECT_TRUE(core::projectNodeOf(alphaNode).Active);
    EXPECT_TRUE(alphaNode->isExpanded());
    EXPECT_EQ(toolCalls, QStringList{"load Alpha.kvproj"});

    // Added through the project manager's command: the group node holds both.
    pm()->Hooks.FileDialog = [&beta](const QString &filter, bool) {
        EXPECT_EQ(filter, core::TProjectManagerForm::AddFilter);
        return QStringList{beta};
    };
    pm()->UpdateCommands();
    ASSERT_TRUE(pm()->IsCommandEnabled(core::TProjectManagerCommand::AddExistingProject));
    toolCalls.clear();
    pm()->RunCommand(core::TProjectManagerCommand::AddExistingProject);
    EXPECT_EQ(topLevel(), (QStringList{"ProjectGroup1.kvprojgrp", "  Alpha.kvproj", "  Beta.kvproj"}));
    // The quick configuration is emptied before the new active project is loaded. The first
    // opening above gave a load with no clear, as nothing was shown before it.
    EXPECT_EQ(toolCalls, (QStringList{"clear", "load Beta.kvproj"}));
    EXPECT_TRUE(core::projectNodeOf(pm()->FindProjectNode(core::CurrentProject()->GUID())).Active);
    EXPECT_FALSE(core::projectNodeOf(pm()->FindProjectNode(core::ProjectGroup()->Projects().first()->GUID())).Active);
    // Twice is refused.
    pm()->RunCommand(core::TProjectManagerCommand::AddExistingProject);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Project \"Beta\" already exists in project group !"));
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 2);

    // Saved as a group and opened again.
    const QString groupFile = tree.file(QStringLiteral("work/Both.kvprojgrp"));
    core::ProjectGroup()->SaveToFile(groupFile);
    // Drops the refusal recorded above, then queues the answer before the close, because the
    // question is asked and answered inside that call.
    prompter.clear();
    prompter.queue(PromptAnswer::No); // the group's save question
    toolCalls.clear();
    ASSERT_TRUE(form->CloseEmbeddedProjects());
    EXPECT_EQ(pm()->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(toolCalls, QStringList{"clear"});
    form->OpenEmbeddedProjectGroup(groupFile);
    EXPECT_EQ(topLevel(), (QStringList{"Both.kvprojgrp", "  Alpha.kvproj", "  Beta.kvproj"}));
    EXPECT_TRUE(pm()->GroupNode()->isExpanded());
    // One entry for each project of the group, with none for the group itself.
    EXPECT_EQ(pm()->ProjectListPopup()->actions().size(), 2);
    ASSERT_TRUE(form->CloseEmbeddedProjects());
    EXPECT_EQ(pm()->Tree()->topLevelItemCount(), 0);
}

TEST_F(ProjectOperationsTest, NewProjectIsWrittenWholeOrNotAtAll)
{
    const QString folder = tree.file(QStringLiteral("new"));
    QDir().mkpath(folder);
    QAction *newProject = form->action(QStringLiteral("NewProjectButton"));
    // Brings the enabled states up to date at once. Triggering a disabled QAction does nothing, so
    // without this a stale state would look like a wizard that never opened.
    form->ActionUpdater()->updateNow();
    ASSERT_TRUE(newProject->isEnabled());
    QString answered;

    // The folder goes bad after Finish: the configuration file's place is
    // taken by a folder. The user agrees to replace it, the write fails, and
    // none of the four files is left.
    test::answerWizard(QStringLiteral("Blink"), folder, QStringLiteral("LPC1768"), QStringLiteral("12000000"),
                       &answered, [folder] { QDir().mkpath(folder + QStringLiteral("/Blink.cfg")); });
    prompter.queue(PromptAnswer::Yes);
    newProject->trigger();
    ASSERT_EQ(answered, QStringLiteral("finished LPC1768"));
    ASSERT_GE(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts().at(0), QStringLiteral("The file \"%1/Blink.cfg\" already exists. Do you want to replace "
                                                     "it ?").arg(folder));
    // Only the start of the path is checked, so the failure may be reported for whichever of the
    // Blink files could not be written.
    EXPECT_TRUE(prompter.texts().at(1).startsWith(folder + QStringLiteral("/Blink.")));
    // The Blink.cfg folder is still there but is not listed, because the filter takes files only.
    // Hidden files are included so that a leftover temporary file with a hidden name would show as
    // well.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(core::CurrentProject(), nullptr);
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 0);
    EXPECT_EQ(pm()->Tree()->topLevelItemCount(), 0);
    // Clears the obstacle; otherwise the second attempt would ask about Blink.cfg too and the
    // exact list of questions below would not match.
    QDir(folder + QStringLiteral("/Blink.cfg")).removeRecursively();

    // A program file left there is replaced after a Yes.
    test::writeFile(folder + QStringLiteral("/Blink.tps"), "old");
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    test::answerWizard(QStringLiteral("Blink"), folder, QStringLiteral("LPC1768"), QStringLiteral("8000000"), &answered);
    form->ActionUpdater()->updateNow();
    newProject->trigger();
    // The whole list is compared: with only Blink.tps present there is exactly one question, and
    // the new files that replace nothing ask none.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("The file \"%1/Blink.tps\" already exists. Do you want to "
                                                           "replace it ?").arg(folder)});
    ASSERT_NE(core::CurrentProject(), nullptr);
    EXPECT_TRUE(test::readFile(folder + QStringLiteral("/Blink.tps")).startsWith("program Blink;"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Blink.kvproj")).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Blink.cfg")).isFile());
    EXPECT_EQ(topLevel(), QStringList{"Blink.kvproj"});
    EXPECT_TRUE(core::ProjectGroup()->Opened());
    // The folder is remembered with a trailing slash. The next wizard offers this same path, which
    // is checked further down.
    EXPECT_EQ(core::IDESettings()->WizardPath, folder + QLatin1Char('/'));

    // Added to the group: Project2 is offered, and a Cancel creates nothing.
    QAction *add = form->action(QStringLiteral("AddNewProjectAction"));
    form->ActionUpdater()->updateNow();
    ASSERT_TRUE(add->isEnabled());
    QString offered;
    // The trigger below blocks in the wizard's own event loop, so the wizard has to be reached
    // from a timer. Each tick, 20 ms apart, looks for it as the active modal widget; once found,
    // the timer stops first, the offered texts are read while the form still exists, and the
    // reject lets the trigger return.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&offered, timer] {
        if (auto *w = qobject_cast<core::TProjectWizardForm *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            offered = w->ProjectNameEdit()->text() + QLatin1Char('|') + w->ProjectPathEdit()->text();
            w->reject();
        }
    });
    timer->start();
    add->trigger();
    EXPECT_EQ(offered, QStringLiteral("Project2|") + folder + QLatin1Char('/'));
    EXPECT_EQ(core::ProjectGroup()->ProjectCount(), 1);
    EXPECT_EQ(topLevel(), QStringList{"Blink.kvproj"});

    // Added for real: the group node holds both projects.
    prompter.clear();
    test::answerWizard(QStringLiteral("Second"), folder, QStringLiteral("LPC1768"), QStringLiteral("8000000"),
                       &answered);
    form->ActionUpdater()->updateNow();
    add->trigger();
    EXPECT_EQ(answered, QStringLiteral("finished LPC1768"));
    // With a second project the tree gains a group node on top. Blink, a top-level node until now,
    // moves below it, and the project just added becomes the current one.
    EXPECT_EQ(topLevel(), (QStringList{"ProjectGroup1.kvprojgrp", "  Blink.kvproj", "  Second.kvproj"}));
    EXPECT_EQ(core::CurrentProject()->FileName(), folder + QStringLiteral("/Second.kvproj"));
    EXPECT_TRUE(core::ProjectGroup()->MultiProject());
    prompter.queue(PromptAnswer::No);
    EXPECT_TRUE(form->CloseEmbeddedProjects());
}

TEST_F(ProjectOperationsTest, TheProjectManagerMadeLateStillGetsItsCommands)
{
    // True only if all six command hooks are filled in; a single missing one would leave its
    // command without effect on a manager made late.
    const auto hooksSet = [](const core::TProjectManagerForm *manager) {
        const core::TProjectManagerHooks &h = manager->Hooks;
        return h.OpenProjectFile && h.AddExistingProject && h.RemoveSelectedProject && h.ShowProjectOptions &&
               h.CleanProjectFolder && h.OpenDeviceDatasheet;
    };
    // Waiting in its side bar after the first paint; made by a click on its
    // tab there.
    platform::ui::TDockClient *dock = form->dockClient(QStringLiteral("ProjectManagerForm"));
    // Gives the window time to paint and to run what it deferred, which shows that neither makes
    // the content.
    test::runEventLoop(200);
    EXPECT_TRUE(dock->contentPending());
    QAbstractButton *tab = form->AutoHide()->sideBar(Qt::LeftDockWidgetArea)->tab(dock);
    ASSERT_TRUE(tab);
    test::mouseClick(tab, QPoint(4, 4));
    ASSERT_TRUE(test::waitUntil([&] { return !dock->contentPending(); }));
    ASSERT_NE(pm(), nullptr);
    EXPECT_TRUE(hooksSet(pm()));
    EXPECT_EQ(dock->content(), pm());

    // Reached before the window has painted: made then, wired alike.
    form.reset();
    form = std::make_unique<shell::TMainForm>();
    dock = form->dockClient(QStringLiteral("ProjectManagerForm"));
    EXPECT_TRUE(dock->contentPending());
    // The window has not been shown, so nothing but this call can have made the form. The checks
    // around it see the pending state end here.
    core::TProjectManagerForm *made = pm();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(dock->contentPending());
    EXPECT_EQ(dock->content(), made);
    EXPECT_TRUE(hooksSet(made));
    // A project opened now goes into that tree.
    form->OpenEmbeddedProjects(false, makeProject(QStringLiteral("Late")));
    EXPECT_EQ(topLevel(), QStringList{"Late.kvproj"});
    // Opening a project fills the form already made and does not put another in its place.
    EXPECT_EQ(pm(), made);
}

TEST_F(ProjectOperationsTest, AProjectManagerMadeAtItsFirstClickShowsTheTreeOfOneMadeBeforeTheOpening)
{
    // Without an animation the panel reaches its end position at once, so the waits for a settled
    // state are short and the pictures are not taken in mid-slide.
    platform::ui::TAutoHideManager::setSlideDuration(0);
    // Alpha with its program and units in two sections, Beta, and a group
    // of both (Beta active).
    const QString work = tree.file(QStringLiteral("work"));
    QDir().mkpath(work);
    for (const char *name : {"Alpha.tps", "Beta.tps", "blink.pas", "leds.pas", "board.inc", "notes.txt"})
        test::writeFile(work + QLatin1Char('/') + QLatin1String(name), "x");
    // Builds a section entry with the full path and the extension including its dot: "blink.pas"
    // gives ".pas".
    const auto entry = [&work](const char *name) {
        core::TProjectSectionEntry e;
        e.FileName = work + QLatin1Char('/') + QLatin1String(name);
        e.Extension = e.FileName.mid(e.FileName.lastIndexOf(QLatin1Char('.')));
        return e;
    };
    const QString alpha = work + QStringLiteral("/Alpha.kvproj");
    {
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SetSections({{QStringLiteral("Units"), {entry("blink.pas"), entry("leds.pas"), entry("board.inc")}},
                             {QStringLiteral("Docs"), {entry("notes.txt")}}});
        project.SaveToFile(alpha);
    }
    const QString beta = makeProject(QStringLiteral("Beta"));
    const QString group = work + QStringLiteral("/Both.kvprojgrp");
    form->OpenEmbeddedProjects(false, alpha);
    form->OpenEmbeddedProjects(true, beta);
    core::ProjectGroup()->SaveToFile(group);
    prompter.queue(PromptAnswer::No);
    ASSERT_TRUE(form->CloseEmbeddedProjects());

    // One case of the comparison. The expected line proves that the tree really holds the
    // interesting part, since two equally empty trees would also compare equal. Its indent is the
    // depth: "    leds.pas" has four spaces because the file lies under a section, which lies
    // under the project.
    struct TOpening {
        const char *name;
        QString file;
        bool linking;
        const char *expectedLine;
    };
    const TOpening openings[] = {
        {"a project with units", alpha, false, "    leds.pas"},
        {"a group of two projects", group, false, "  Beta.kvproj [-] (active) (selected)"},
        {"a project with its linker script", alpha, true, "    Linker Script"},
    };
    for (const TOpening &o : openings) {
        if (o.linking)
            core::setProjectPlatformFactory([](core::TIDEProject *) { return std::make_unique<LinkingPlatform>(); });
        QStringList shown[2];
        QImage pictures[2];
        // The first pass makes the manager before the opening and serves as the reference; the
        // second leaves it to the click. The flag is also the index, so the reference is at 0 and
        // the late one at 1.
        for (const bool late : {false, true}) {
            form.reset();
            form = std::make_unique<shell::TMainForm>();
            // Both passes need the same window size, or the pictures compared at the end would
            // differ for that reason alone.
            form->resize(1280, 800);
            form->show();
            ASSERT_TRUE(test::waitExposed(form.get()));
            platform::ui::TDockClient *dock = form->dockClient(QStringLiteral("ProjectManagerForm"));
            if (!late)
                ASSERT_NE(pm(), nullptr);
            // (The last project, reopened at the start, closes first.)
            prompter.queue(PromptAnswer::No);
            ASSERT_TRUE(form->CloseEmbeddedProjects());
            if (o.file.endsWith(QStringLiteral(".kvprojgrp")))
                form->OpenEmbeddedProjectGroup(o.file);
            else
                form->OpenEmbeddedProjects(false, o.file);
            ASSERT_NE(core::CurrentProject(), nullptr) << o.name;
            test::runEventLoop(50);
            if (late) {
                // Neither the opening nor the ribbon's enabling rules made it.
                form->ActionUpdater()->updateNow();
                // Asked through the function that does not make the form; pm() here would create
                // it and spoil the case being tested.
                EXPECT_EQ(core::MadeProjectManagerForm(), nullptr) << o.name;
                EXPECT_TRUE(dock->contentPending()) << o.name;
            }
            platform::ui::TAutoHideManager *autoHide = form->AutoHide();
            QAbstractButton *tab = autoHide->sideBar(Qt::LeftDockWidgetArea)->tab(dock);
            ASSERT_TRUE(tab);
            test::mouseClick(tab, QPoint(4, 4));
            ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && autoHide->openDock() == dock; }));
            test::runEventLoop(50);
            core::TProjectManagerForm *manager = core::MadeProjectManagerForm();
            ASSERT_NE(manager, nullptr) << o.name;
            ASSERT_TRUE(manager->isVisible()) << o.name;
            shown[late] = shownTree(manager);
            pictures[late] = manager->grab().toImage();
            // The panel is put away and settled before the projects are closed, so each pass ends
            // in the same state.
            autoHide->slideIn();
            ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && !autoHide->openDock(); }));
            prompter.queue(PromptAnswer::No);
            ASSERT_TRUE(form->CloseEmbeddedProjects());
        }
        if (o.linking)
            core::setProjectPlatformFactory(toolchain::CreateARMPlatform);
        // The reference is checked for its content first, then the late tree against the
        // reference, line by line and at last pixel by pixel. The pixels catch what the text
        // leaves out, such as icons, fonts or scroll position.
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(o.expectedLine))) << o.name << "\n"
                                                                             << qPrintable(shown[0].join(u'\n'));
        EXPECT_EQ(shown[1], shown[0]) << o.name;
        EXPECT_TRUE(pictures[1] == pictures[0]) << o.name;
    }
}

TEST_F(ProjectOperationsTest, TheTreeCommandsWorkOnAProjectManagerMadeAfterTheOpening)
{
    platform::ui::TAutoHideManager::setSlideDuration(0);
    const QString alpha = makeProject(QStringLiteral("Alpha"));
    const QString beta = makeProject(QStringLiteral("Beta"));
    const QString gamma = makeProject(QStringLiteral("Gamma"));
    const QString unit = tree.file(QStringLiteral("work/blink.pas"));
    test::writeFile(unit, "x");
    const QString group = tree.file(QStringLiteral("work/Both.kvprojgrp"));
    form->OpenEmbeddedProjects(false, alpha);
    form->OpenEmbeddedProjects(true, beta);
    form->OpenEmbeddedProjects(true, gamma);
    core::ProjectGroup()->SaveToFile(group);
    prompter.queue(PromptAnswer::No);
    ASSERT_TRUE(form->CloseEmbeddedProjects());
    form.reset();
    form = std::make_unique<shell::TMainForm>();
    form->show();
    ASSERT_TRUE(test::waitExposed(form.get()));

    // The ribbon's commands on the selected project, with no project
    // manager made: the active one (Gamma) is the selected one.
    form->OpenEmbeddedProjectGroup(group);
    ASSERT_EQ(core::ProjectGroup()->ProjectCount(), 3);
    QAction *remove = form->action(QStringLiteral("RemoveProjectAction"));
    form->ActionUpdater()->updateNow();
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(form->action(QStringLiteral("SaveProjectAsAction"))->isEnabled());
    EXPECT_EQ(core::MadeProjectManagerForm(), nullptr);
    prompter.queue(PromptAnswer::No);
    remove->trigger();
    ASSERT_EQ(core::ProjectGroup()->ProjectCount(), 2);
    EXPECT_EQ(core::CurrentProject()->FileName(), beta);
    // The command worked on the group without needing the tree, so even a removal does not bring
    // the manager into being.
    EXPECT_EQ(core::MadeProjectManagerForm(), nullptr);

    // Made by a click on its tab, it shows what is left.
    platform::ui::TDockClient *dock = form->dockClient(QStringLiteral("ProjectManagerForm"));
    test::mouseClick(form->AutoHide()->sideBar(Qt::LeftDockWidgetArea)->tab(dock), QPoint(4, 4));
    ASSERT_TRUE(test::waitUntil([&] { return !dock->contentPending(); }));
    ASSERT_NE(core::MadeProjectManagerForm(), nullptr);
    EXPECT_EQ(topLevel(), (QStringList{"Both.kvprojgrp", "  Alpha.kvproj", "  Beta.kvproj"}));
    QTreeWidgetItem *betaNode = pm()->FindProjectNode(core::CurrentProject()->GUID());
    ASSERT_NE(betaNode, nullptr);
    EXPECT_TRUE(core::projectNodeOf(betaNode).Active);
    EXPECT_EQ(pm()->SelectedProject(), core::CurrentProject());

    // Its commands: Alpha made the active project from its node, ...
    const core::TIDEProject *alphaProject = core::ProjectGroup()->Projects().first();
    QTreeWidgetItem *alphaNode = pm()->FindProjectNode(alphaProject->GUID());
    ASSERT_NE(alphaNode, nullptr);
    pm()->SetSelectedNode(alphaNode);
    pm()->RunCommand(core::TProjectManagerCommand::Select);
    EXPECT_EQ(core::CurrentProject(), alphaProject);
    // The node pointers were taken before the command, so the active mark has to move between the
    // existing nodes; a rebuilt tree would leave them dangling.
    EXPECT_TRUE(core::projectNodeOf(alphaNode).Active);
    EXPECT_FALSE(core::projectNodeOf(betaNode).Active);

    // ... a unit added to one of its sections, the section renamed, the
    // unit removed again, a section added.
    QTreeWidgetItem *docs = nullptr;
    for (int i = 0; i < alphaNode->childCount(); ++i)
        if (alphaNode->child(i)->text(0) == QLatin1String("Docs"))
            docs = alphaNode->child(i);
    ASSERT_NE(docs, nullptr);
    // Flattens the current project's sections, with the files indented below: "Docs", "
    // blink.pas". It reads the project and not the tree, so it proves that a tree command reached
    // the data. The current project is Alpha since the Select above.
    const auto sections = [] {
        QStringList out;
        for (const core::TProjectSection &section : core::CurrentProject()->Sections()) {
            out << section.Name;
            for (const core::TProjectSectionEntry &e : section.Entries)
                out << QStringLiteral("  ") + QFileInfo(e.FileName).fileName();
        }
        return out;
    };
    pm()->Hooks.FileDialog = [&unit](const QString &, bool) { return QStringList{unit}; };
    QString answer;
    // Accepts every text question with whatever answer holds at that moment, so the same hook
    // serves both the renaming and the new section. It refers to a local variable and is removed
    // before the test ends.
    core::setInputQuery([&answer](const QString &, const QString &, int, QString &value) {
        value = answer;
        return true;
    });
    pm()->SetSelectedNode(docs);
    pm()->RunCommand(core::TProjectManagerCommand::AddFiles);
    EXPECT_EQ(sections(), (QStringList{"Docs", "  blink.pas"}));
    answer = QStringLiteral("Units");
    pm()->RunCommand(core::TProjectManagerCommand::RenameSection);
    EXPECT_EQ(sections(), (QStringList{"Units", "  blink.pas"}));
    ASSERT_EQ(docs->childCount(), 1);
    // The docs pointer from before the adding and renaming is still used, so both commands must
    // keep the section's node, and its child count shows that the file has a node of its own.
    pm()->SetSelectedNode(docs->child(0));
    pm()->RunCommand(core::TProjectManagerCommand::RemoveFile);
    EXPECT_EQ(sections(), QStringList{"Units"});
    answer = QStringLiteral("Notes");
    pm()->SetSelectedNode(alphaNode);
    pm()->RunCommand(core::TProjectManagerCommand::AddSection);
    EXPECT_EQ(sections(), (QStringList{"Units", "Notes"}));
    EXPECT_TRUE(core::CurrentProject()->Modified());
    core::setInputQuery(nullptr);
    // Two answers are ready because there are two things with changes: Alpha's sections were
    // edited and the group has lost Gamma since it was loaded.
    prompter.queue(PromptAnswer::No);
    prompter.queue(PromptAnswer::No);
    ASSERT_TRUE(form->CloseEmbeddedProjects());
}

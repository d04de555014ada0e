#include "core/settings/ApplicationSettings.h"
#include "core/data/DataFile.h"
#include "core/backup/BackupUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/DockForms.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/Velmorix.h"
#include "shell/welcome/WelcomePageUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "shell/main/DialogPrompter.h"
#include "platform/EndSignals.h"
#include "platform/InstallPaths.h"
#include "platform/SingleInstance.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

#include <future>
#include <csignal>
#include <malloc.h>
#include <sys/stat.h>
#include <memory>

using namespace velmora;
using namespace velmora::shell;
using core::PromptAnswer;

namespace {

class MainFormTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    std::unique_ptr<TApplicationContext> context = std::make_unique<TApplicationContext>();
    core::RecordingPrompter prompter;

    std::unique_ptr<TMainForm> makeForm(const QString &commandLineFile = QString())
    {
        auto form = std::make_unique<TMainForm>(commandLineFile);
        form->resize(1280, 800);
        form->show();
        EXPECT_TRUE(test::waitExposed(form.get()));
        return form;
    }

    // A saved project of its own folder.
    QString makeProject(const QString &name)
    {
        const QString dir = tree.file(QStringLiteral("work/") + name);
        QDir().mkpath(dir);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".kvproj");
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(file);
        return file;
    }

    void writeRecentProjects(const QStringList &files)
    {
        core::TSettings settings;
        settings.SaveRecentProjects(files);
    }

    static QStringList tabGroup(TMainForm &form, platform::ui::TDockClient *dock)
    {
        QStringList names{dock->formName()};
        for (QDockWidget *d : form.tabifiedDockWidgets(dock))
            names.append(d->objectName());
        names.sort();
        return names;
    }
};

} // namespace

TEST_F(MainFormTest, FirstStartDocksEveryToolWindowIntoItsPanel)
{
    ASSERT_FALSE(QFileInfo::exists(TMainForm::DockInfosFileName()));
    auto form = makeForm();
    EXPECT_EQ(MainForm(), form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Velmora"));
    for (const TDockFormInfo &info : DockForms) {
        platform::ui::TDockClient *dock = form->dockClient(info.index);
        ASSERT_TRUE(dock) << info.formName;
        EXPECT_EQ(dock->formName(), QString::fromLatin1(info.formName));
        EXPECT_EQ(dock->windowTitle(), QString::fromLatin1(info.caption));
        EXPECT_EQ(form->dockWidgetArea(dock), info.panel) << info.formName;
        EXPECT_FALSE(dock->isFloating()) << info.formName;
        EXPECT_TRUE(dock->shown()) << info.formName;
        // The View buttons mirror the windows.
        EXPECT_TRUE(form->viewButton(info.index)->isChecked()) << info.formName;
        EXPECT_EQ(form->viewButton(info.index)->data().toInt(), info.viewTag);
        // No window has its content yet: an empty page with its caption.
        auto *caption = dock->content()->findChild<QLabel *>();
        ASSERT_TRUE(caption) << info.formName;
        EXPECT_EQ(caption->text(), QString::fromLatin1(info.caption));
    }
    // Each sits in the side bar of its panel's edge, in the order of the table.
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    ASSERT_TRUE(autoHide);
    QList<platform::ui::TDockClient *> left, right, bottom;
    for (const TDockFormInfo &info : DockForms) {
        platform::ui::TDockClient *dock = form->dockClient(info.index);
        EXPECT_TRUE(autoHide->isAutoHidden(dock)) << info.formName;
        EXPECT_TRUE(autoHide->sideBar(info.panel)->tab(dock)) << info.formName;
        (info.panel == Qt::LeftDockWidgetArea ? left : info.panel == Qt::RightDockWidgetArea ? right : bottom)
            .append(dock);
    }
    EXPECT_EQ(autoHide->sideBar(Qt::LeftDockWidgetArea)->docks(), left);
    EXPECT_EQ(autoHide->sideBar(Qt::RightDockWidgetArea)->docks(), right);
    EXPECT_EQ(autoHide->sideBar(Qt::BottomDockWidgetArea)->docks(), bottom);
    EXPECT_EQ(autoHide->slideSize(form->dockClient(2)), DefaultRightPanelWidth);
    EXPECT_EQ(autoHide->slideSize(form->dockClient(4)), DefaultLeftPanelWidth);
    EXPECT_EQ(autoHide->slideSize(form->dockClient(1)), DefaultBottomPanelHeight);
    // Pinned, the windows of a panel share it as tabs.
    for (const TDockFormInfo &info : DockForms)
        autoHide->setAutoHide(form->dockClient(info.index), false);
    test::runEventLoop(20);
    const auto group = [&](int index) { return tabGroup(*form, form->dockClient(index)); };
    EXPECT_EQ(group(1), (QStringList{QStringLiteral("CompilerMsgForm"), QStringLiteral("EventLogForm")}));
    EXPECT_EQ(group(2), (QStringList{QStringLiteral("CodeExplorerForm"), QStringLiteral("LibraryExplorerForm"),
                                     QStringLiteral("MacroEditorForm")}));
    EXPECT_EQ(group(5), (QStringList{QStringLiteral("BookMarkEditorForm"),
                                     QStringLiteral("QuickDeviceStartupConfigurationForm")}));
    EXPECT_EQ(group(7).size(), 4);
    // The right panel is 400 pixels wide, the left one 300.
    EXPECT_NEAR(form->dockClient(2)->width(), DefaultRightPanelWidth, 10);
    EXPECT_NEAR(form->dockClient(4)->width(), DefaultLeftPanelWidth, 10);

    // The ribbon: Start first, Addins never shown, groups waiting for content hidden.
    platform::ui::TRibbonBar *ribbon = form->RibbonBar();
    EXPECT_EQ(ribbon->currentPage(), form->ribbonPage(QStringLiteral("Start")));
    EXPECT_FALSE(ribbon->isTabVisible(ribbon->indexOf(form->ribbonPage(QStringLiteral("Addins")))));
    EXPECT_TRUE(form->ribbonGroup(QStringLiteral("Tools"), QStringLiteral("External Tools"))->isHidden());
    EXPECT_TRUE(form->ribbonGroup(QStringLiteral("Run"), QStringLiteral("Flash Memory Options"))->isHidden());
    // Only the page in view has its buttons; each other gets its own when
    // first selected.
    EXPECT_TRUE(form->ribbonPage(QStringLiteral("Start"))->isBuilt());
    for (const char *page : {"Project", "Run", "Code", "Documents", "View", "Tools"})
        EXPECT_FALSE(form->ribbonPage(QLatin1String(page))->isBuilt()) << page;
}

TEST_F(MainFormTest, ViewButtonsShowAndHideTheirWindows)
{
    auto form = makeForm();
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    for (const TDockFormInfo &info : DockForms) {
        QAction *button = form->viewButton(info.index);
        platform::ui::TDockClient *dock = form->dockClient(info.index);
        // At first every window waits in a side bar, shown there: the
        // first press hides it.
        ASSERT_TRUE(autoHide->isAutoHidden(dock)) << info.formName;
        EXPECT_TRUE(button->isChecked()) << info.formName;
        button->trigger();
        EXPECT_FALSE(dock->shown()) << info.formName;
        EXPECT_TRUE(dock->isHidden()) << info.formName;
        EXPECT_FALSE(button->isChecked()) << info.formName;
        button->trigger();
        EXPECT_TRUE(dock->shown()) << info.formName;
        EXPECT_TRUE(button->isChecked()) << info.formName;
        // Closed by its own close button: the View button follows.
        dock->close();
        EXPECT_FALSE(button->isChecked()) << info.formName;
        button->trigger();
        EXPECT_TRUE(dock->isVisible()) << info.formName;
    }
}

// Clicked with the mouse, as the user does: one click hides a side-bar
// window, slid out or not, and unchecks its button.
TEST_F(MainFormTest, OneClickOnAViewButtonHidesItsSideBarWindow)
{
    platform::ui::TAutoHideManager::setSlideDuration(0);
    auto form = makeForm();
    form->RibbonBar()->setCurrentPage(form->ribbonPage(QStringLiteral("View")));
    QApplication::processEvents();
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    for (const int index : {6, 5, 4}) { // Bookmarks, Quick Config., Project Manager
        QAction *view = form->viewButton(index);
        platform::ui::TDockClient *dock = form->dockClient(index);
        QToolButton *button = nullptr;
        for (QToolButton *b : form->RibbonBar()->findChildren<QToolButton *>())
            if (b->defaultAction() == view)
                button = b;
        ASSERT_TRUE(button && button->isVisible()) << index;
        ASSERT_TRUE(autoHide->isAutoHidden(dock)) << index;
        const auto click = [&] {
            test::mouseClick(button, button->rect().center());
            QApplication::processEvents();
        };
        const auto hiddenByOneClick = [&] {
            click();
            EXPECT_FALSE(dock->shown()) << index;
            EXPECT_FALSE(dock->isVisible()) << index;
            EXPECT_EQ(autoHide->openDock(), nullptr) << index;
            EXPECT_FALSE(view->isChecked()) << index;
        };
        hiddenByOneClick();
        click();
        EXPECT_TRUE(dock->shown()) << index;
        EXPECT_TRUE(dock->isVisible()) << index;
        EXPECT_TRUE(view->isChecked()) << index;
        click();
        EXPECT_FALSE(dock->shown()) << index;
        // Slid out of its side bar, it goes with one click too.
        autoHide->setAutoHide(dock, true);
        dock->show();
        autoHide->slideOut(dock);
        QApplication::processEvents();
        ASSERT_EQ(autoHide->openDock(), dock) << index;
        form->UpdateDockedFormsButtons();
        ASSERT_TRUE(view->isChecked()) << index;
        hiddenByOneClick();
    }
}

TEST_F(MainFormTest, LayoutIsSavedOnCloseAndRestoredAtTheNextStart)
{
    {
        auto form = makeForm();
        form->viewButton(11)->trigger(); // Events Log hidden
        form->addDockWidget(Qt::RightDockWidgetArea, form->dockClient(6)); // Bookmarks to the right
        EXPECT_TRUE(form->close());
    }
    ASSERT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("DockInfos.ini"))));
    auto form = makeForm();
    EXPECT_TRUE(form->dockClient(11)->isHidden());
    EXPECT_FALSE(form->viewButton(11)->isChecked());
    EXPECT_TRUE(form->viewButton(1)->isChecked());
    EXPECT_EQ(form->dockWidgetArea(form->dockClient(6)), Qt::RightDockWidgetArea);
    EXPECT_EQ(form->dockWidgetArea(form->dockClient(5)), Qt::LeftDockWidgetArea);
}

TEST_F(MainFormTest, DamagedLayoutFileGivesTheDefaultLayout)
{
    const QByteArray damaged = "[MainDockServer]\r\nVersion=1\r\nState=AAAA\r\n";
    const QString layout = tree.file(QStringLiteral("DockInfos.ini"));
    test::writeFile(layout, damaged);
    toolchain::TCompilerMessages messages;
    toolchain::setCompilerMessages(&messages);
    testing::internal::CaptureStderr();
    auto form = makeForm();
    testing::internal::GetCapturedStderr();
    for (const TDockFormInfo &info : DockForms) {
        EXPECT_EQ(form->dockWidgetArea(form->dockClient(info.index)), info.panel) << info.formName;
        EXPECT_TRUE(form->viewButton(info.index)->isChecked()) << info.formName;
    }
    // Told in the window, naming the file; the damaged file kept beside.
    QCoreApplication::processEvents();
    bool told = false;
    for (const toolchain::TMessageRow &row : messages.rows())
        told = told || (row.Text.startsWith(layout + QStringLiteral(" is damaged")) && row.Kind == toolchain::MsgFailure);
    EXPECT_TRUE(told);
    EXPECT_EQ(test::readFile(layout + QStringLiteral(".damaged")), damaged);
    form.reset();
    toolchain::setCompilerMessages(nullptr);
}

TEST_F(MainFormTest, RegisteredWindowGoesIntoItsDock)
{
    platform::ui::registerDockForm(QStringLiteral("CodeExplorerForm"), [](QWidget *parent) {
        auto *w = new QLabel(QStringLiteral("the code explorer"), parent);
        w->setObjectName(QStringLiteral("RealCodeExplorer"));
        return w;
    });
    auto form = makeForm();
    platform::ui::registerDockForm(QStringLiteral("CodeExplorerForm"), {});
    EXPECT_EQ(form->dockClient(QStringLiteral("CodeExplorerForm"))->content()->objectName(),
              QStringLiteral("RealCodeExplorer"));
    EXPECT_EQ(form->dockClient(QStringLiteral("LibraryExplorerForm"))->content()->objectName(),
              QStringLiteral("EmptyDockPage"));
}

TEST_F(MainFormTest, ErrorsReachingTheEventLoopAreShownAndRemoveTheUnpackedUnits)
{
    // A build that has unpacked units into its own folder; the installation
    // tree's Libs/ is not the build's to clean.
    for (const char *f : {"Libs/system.ppu", "Libs/keep.tps", "Libs/sub/deep.ppu"})
        test::writeFile(tree.file(QString::fromLatin1(f)), "x");
    core::TDataFile(tree.file(QStringLiteral("Libs/SysCfg.ecl"))).WriteStream(QStringLiteral("LPC1768"), QStringLiteral("RELEASE_SHORT_ppuFile"), QByteArray("ppu"));
    core::TIDEProject project;
    project.SetFileName(tree.file(QStringLiteral("work/Blink/Blink.kvproj")));
    project.SetDevice(QStringLiteral("LPC1768"));
    QDir().mkpath(tree.file(QStringLiteral("work/Blink")));
    toolchain::TBuildJob job(&project);
    ASSERT_TRUE(job.ExtractSysCfgUnit(toolchain::bmRelease));
    const QString units = job.unitFolder();
    ASSERT_TRUE(QFileInfo::exists(units + QStringLiteral("SysCfg.ppu")));

    auto form = makeForm();
    QTimer::singleShot(0, form.get(), [] { throw core::EFileError(QStringLiteral("a failed build")); });
    test::runEventLoop(20);
    EXPECT_FALSE(QFileInfo::exists(units));
    for (const char *f : {"Libs/system.ppu", "Libs/keep.tps", "Libs/sub/deep.ppu"})
        EXPECT_TRUE(QFileInfo::exists(tree.file(QString::fromLatin1(f)))) << f;
    // The error is shown (and the window stays).
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions().first().kind, core::PromptKind::Error);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("a failed build")});
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, ClosingWithAModifiedProjectAsksToSaveIt)
{
    const QString file = makeProject(QStringLiteral("Blinky"));
    auto form = makeForm();
    form->OpenEmbeddedProjects(false, file);
    core::TIDEProject *project = core::CurrentProject();
    ASSERT_TRUE(project);
    project->SetDevice(QStringLiteral("LPC1343"));
    ASSERT_TRUE(project->Modified());
    const QString question =
        QStringLiteral("Project \"Blinky\" has been changed. Do you want to save changes ?");

    // Cancel keeps everything open, but the layout is written.
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(prompter.texts(), QStringList{question});
    EXPECT_EQ(core::CurrentProject(), project);
    EXPECT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("DockInfos.ini"))));

    // Yes saves the project and closes.
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompter.texts(), QStringList{question});
    EXPECT_EQ(core::CurrentProject(), nullptr);
    EXPECT_TRUE(test::readFile(file).contains("LPC1343"));
}

TEST_F(MainFormTest, CancelAtAnyCloseQuestionKeepsEveryDocumentOpen)
{
    // The project's program modified, an unmodified unit beside it (its tab
    // closes without a question) and a modified project: a Cancel at the
    // document's question or at the project's leaves every tab as it was.
    const QString file = makeProject(QStringLiteral("Blinky"));
    const QString program = tree.file(QStringLiteral("work/Blinky/Blinky.tps"));
    const QString unit = tree.file(QStringLiteral("work/Blinky/Leds.tps"));
    test::writeFile(program, "program Blinky;\r\nbegin\r\nend.\r\n");
    test::writeFile(unit, "unit Leds;\r\nend.\r\n");
    auto form = makeForm();
    form->OpenEmbeddedProjects(false, file);
    ASSERT_TRUE(core::CurrentProject());
    TDocumentManager *documents = DocumentManager();
    ASSERT_TRUE(documents->OpenSource(unit));
    TDocument *edited = documents->FindDocument(program);
    ASSERT_TRUE(edited);
    edited->GetEditor()->insertAt(QStringLiteral("{ edited }"), 0, 0);
    core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));
    const int tabs = documents->DocumentCount();

    for (const QList<PromptAnswer> &answers :
         {QList<PromptAnswer>{PromptAnswer::Cancel}, QList<PromptAnswer>{PromptAnswer::Yes, PromptAnswer::Cancel}}) {
        prompter.clear();
        for (PromptAnswer answer : answers)
            prompter.queue(answer);
        EXPECT_FALSE(form->close());
        EXPECT_EQ(prompter.questions().size(), answers.size());
        EXPECT_EQ(documents->DocumentCount(), tabs);
        EXPECT_TRUE(documents->FindDocument(unit));
        ASSERT_EQ(documents->FindDocument(program), edited);
        EXPECT_TRUE(edited->Modified);
        EXPECT_TRUE(edited->GetSourceEditorForm()->Text().startsWith(QStringLiteral("{ edited }")));
        EXPECT_FALSE(test::readFile(program).startsWith("{ edited }"));
        EXPECT_EQ(core::CurrentProject()->FileName(), file);
    }
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(test::readFile(program).startsWith("{ edited }"));
}

// A save question is modal, so events still arrive while it waits: a second
// start hands a file over, the user closes the window, the idle rules run.
TEST_F(MainFormTest, ProjectCommandsWaitWhileASaveQuestionIsOpen)
{
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));
    auto form = makeForm();
    form->OpenEmbeddedProjects(false, first);
    ASSERT_TRUE(core::CurrentProject());
    core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));

    struct WhileAsking : core::IPrompter {
        TMainForm *form = nullptr;
        QString second;
        QStringList questions;
        bool running = false;
        QStringList enabled;
        core::PromptAnswer ask(core::PromptKind, const QString &, const QString &text,
                               core::PromptButtons) override
        {
            questions.append(text);
            if (questions.size() == 1) {
                running = form->ProjectOperationRunning();
                form->ActionUpdater()->updateNow();
                for (const char *name : {"OpenProjectButton", "OpenDocumentsButton", "CompileAction"})
                    if (form->action(QLatin1String(name))->isEnabled())
                        enabled.append(QLatin1String(name));
                form->WMInstanceOpenFile(second);
                form->OpenEmbeddedProjectGroup(second);
                EXPECT_FALSE(form->close());
            }
            return core::PromptAnswer::Cancel;
        }
    } asking;
    asking.form = form.get();
    asking.second = second;
    core::IPrompter *previous = core::setPrompter(&asking);
    EXPECT_FALSE(form->CloseEmbeddedProjects());
    core::setPrompter(previous);

    EXPECT_TRUE(asking.running);
    EXPECT_TRUE(asking.enabled.isEmpty()) << asking.enabled.join(' ').toStdString();
    // Nothing ran inside the question: no second question, same project.
    EXPECT_EQ(asking.questions.size(), 1) << asking.questions.join('\n').toStdString();
    ASSERT_TRUE(core::CurrentProject());
    EXPECT_EQ(core::CurrentProject()->FileName(), first);
    EXPECT_FALSE(form->ProjectOperationRunning());
    form->ActionUpdater()->updateNow();
    EXPECT_TRUE(form->action(QStringLiteral("OpenProjectButton"))->isEnabled());
    EXPECT_TRUE(form->action(QStringLiteral("CompileAction"))->isEnabled());
}

// Second starts hand projects over while the current project has changes.
// The save question waits for an answer; meanwhile the first sender goes
// away (killed, say) and a further start, a real one, hands a project over.
// Answering No opens the first sender's project, then the further one's.
TEST_F(MainFormTest, HandOversDuringASaveQuestionWaitForItsAnswer)
{
    // Freed memory is overwritten at once: what reads a socket that is gone
    // fails at once.
    mallopt(M_PERTURB, 0xA5);
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));
    const QString third = makeProject(QStringLiteral("Third"));
    auto form = makeForm();
    form->OpenEmbeddedProjects(false, first);
    ASSERT_TRUE(core::CurrentProject());
    core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));

    // This window is the running instance, as the main block makes it.
    const QString socket = platform::singleInstanceSocketPath(platform::programDir());
    platform::TSingleInstanceServer server(socket);
    ASSERT_TRUE(server.listen());
    writeHandOverFile(tree.file(QStringLiteral("velmorix.xml")), THandOverInfo{QCoreApplication::applicationPid(), socket});
    connectHandOvers(server, *form);
    TDialogPrompter dialogs;
    core::IPrompter *previous = core::setPrompter(&dialogs);

    // The sender that goes away: its bytes come once its connection is
    // taken, as a start's do that the running instance answers quickly.
    QLocalSocket gone;
    gone.connectToServer(socket);
    ASSERT_TRUE(gone.waitForConnected(5000));
    ASSERT_TRUE(test::waitUntil([&] { return !server.findChildren<QLocalSocket *>().isEmpty(); }));
    // The question is not asked from inside the socket's own signal, whose
    // code goes on with the socket after the question's event loop.
    bool signalReturned = false;
    QLocalSocket *taken = server.findChildren<QLocalSocket *>().first();
    QObject::connect(taken, &QLocalSocket::readyRead, taken, [&] { signalReturned = true; });
    gone.write(platform::handOverFrame(second));
    gone.flush();

    QProcess later;
    QStringList questions;
    int step = 0;
    // The question's own event loop runs this.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (step == 0 && box) {
            questions << box->text();
            EXPECT_TRUE(signalReturned);
            gone.abort();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELMORA_HOME"), tree.path());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            later.setProcessEnvironment(env);
            later.start(QStringLiteral(VELMORA_INSTALL_TREE "/velmorix"), {third});
            step = 1;
        } else if (step == 1 && box && server.waiting() == 1
                   && server.findChildren<QLocalSocket *>().size() == 1) {
            // The gone sender's socket is no more; the further start waits.
            EXPECT_FALSE(form->RecentProjects().contains(third));
            box->button(QMessageBox::No)->click();
            step = 2;
        } else if (step == 2 && box) {
            questions << box->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    driver.start(10);
    ASSERT_TRUE(test::waitUntil(
        [&] { return step == 2 && core::CurrentProject() && core::CurrentProject()->FileName() == third; }, 60000))
        << step;
    ASSERT_TRUE(later.state() == QProcess::NotRunning || later.waitForFinished(20000));
    EXPECT_EQ(later.exitCode(), 0);
    driver.stop();
    core::setPrompter(previous);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Project \"First\" has been changed. Do you want to save changes ?")});
    // The first sender's project was opened before the further one's.
    EXPECT_EQ(form->RecentProjects().mid(0, 3), (QStringList{third, second, first}));
    EXPECT_EQ(server.waiting(), 0);
    mallopt(M_PERTURB, 0);
}

// A handed-over file that cannot be opened is told with its name, and the
// starts after it are served as before.
TEST_F(MainFormTest, AHandOverThatFailsIsToldAndTheNextOneIsServed)
{
    const QString good = makeProject(QStringLiteral("Good"));
    const QString dir = tree.file(QStringLiteral("work"));
    const QString deep = dir + QStringLiteral("/Deep.kvprojgrp");
    {
        QByteArray bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PROJECTGROUP_FILE>";
        for (int i = 0; i < 200000; ++i)
            bytes += "<a>";
        test::writeFile(deep, bytes);
    }
    const QString fifo = dir + QStringLiteral("/Pipe.kvproj");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir + QStringLiteral("/Zero.tps");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    auto form = makeForm();
    form->OpenEmbeddedProjects(false, good);
    const QString socket = platform::singleInstanceSocketPath(platform::programDir());
    platform::TSingleInstanceServer server(socket);
    ASSERT_TRUE(server.listen());
    connectHandOvers(server, *form);
    const auto handOver = [&](const QString &file) {
        auto sent = std::async(std::launch::async, [&] { return platform::handOverToInstance(socket, file); });
        EXPECT_TRUE(test::waitUntil(
            [&] { return sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 30000))
            << file.toStdString();
        return sent.get();
    };
    for (const QString &bad : {fifo, zero, deep}) {
        prompter.clear();
        EXPECT_TRUE(handOver(bad)) << bad.toStdString();
        ASSERT_FALSE(prompter.texts().isEmpty()) << bad.toStdString();
        EXPECT_TRUE(prompter.texts().last().contains(bad)) << prompter.texts().last().toStdString();
        // What is no file closes nothing.
        if (bad != deep) {
            ASSERT_TRUE(core::CurrentProject());
            EXPECT_EQ(core::CurrentProject()->FileName(), good);
        }
    }
    const QString next = makeProject(QStringLiteral("Next"));
    EXPECT_TRUE(handOver(next));
    ASSERT_TRUE(core::CurrentProject());
    EXPECT_EQ(core::CurrentProject()->FileName(), next);
}

// SIGTERM (a kill) or SIGHUP (a logout) ends the program as a close does,
// without a question: the per-user file keeps the breakpoint set just
// before, the layout and the recent list are written, and the unit and the
// project changed but not saved keep their files as they were.
TEST_F(MainFormTest, AnEndSignalClosesAsTheWindowDoesWithoutQuestions)
{
    for (const int number : {SIGTERM, SIGHUP}) {
        const QString project = makeProject(QStringLiteral("Ended%1").arg(number));
        QString program;
        {
            core::TIDEProject p;
            p.LoadFromFile(project);
            program = p.GetProgramFile();
        }
        test::writeFile(program, "program Ended;\r\nbegin\r\n  Counter := 1;\r\nend.\r\n");
        QFile::remove(tree.file(QStringLiteral("DockInfos.ini")));
        core::IDESettings()->SaveUserConfig = true;
        auto form = makeForm();
        form->OpenEmbeddedProjects(false, project);
        ASSERT_TRUE(core::CurrentProject());
        const QString userFile = core::ProjectGroup()->GetUserFileName();
        TDocument *document = DocumentManager()->FindDocument(program);
        ASSERT_TRUE(document) << program.toStdString();
        document->GetSourceEditorForm()->ToggleBreakpoint(3);
        document->GetEditor()->insertAt(QStringLiteral("{ not saved }"), 0, 0);
        core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));
        const QByteArray programBytes = test::readFile(program);
        const QByteArray projectBytes = test::readFile(project);
        prompter.clear();

        platform::TEndSignals watcher;
        ASSERT_TRUE(watcher.isWatching());
        QObject::connect(&watcher, &platform::TEndSignals::endRequested, form.get(),
                         [&form] { form->EndWithoutQuestions(); });
        ::raise(number);
        EXPECT_TRUE(test::waitUntil([&] { return !form->isVisible(); })) << number;
        EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();
        EXPECT_EQ(test::readFile(program), programBytes);
        EXPECT_EQ(test::readFile(project), projectBytes);
        EXPECT_TRUE(test::readFile(userFile).contains("<Breakpoints Count=\"1\">")) << test::readFile(userFile).toStdString();
        EXPECT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("DockInfos.ini"))));
        EXPECT_TRUE(test::readFile(tree.file(QStringLiteral("MRU.xml"))).contains(QFileInfo(project).fileName().toLatin1()));
    }
}

// A desktop session that asks before it ends gets the save questions of a
// close: Cancel stops the logout, Yes saves; nothing closes either way.
TEST_F(MainFormTest, TheSessionsEndAsksTheSaveQuestionsAndClosesNothing)
{
    const QString project = makeProject(QStringLiteral("Session"));
    QString program;
    {
        core::TIDEProject p;
        p.LoadFromFile(project);
        program = p.GetProgramFile();
    }
    test::writeFile(program, "program Session;\r\nbegin\r\nend.\r\n");
    auto form = makeForm();
    form->OpenEmbeddedProjects(false, project);
    TDocument *document = DocumentManager()->FindDocument(program);
    ASSERT_TRUE(document);
    document->GetEditor()->insertAt(QStringLiteral("{ edited }"), 0, 0);
    core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));

    prompter.clear();
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(form->QuerySaveBeforeSessionEnd());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Do you want to save changes to the file \"Session.tps\" ?")});
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(form->QuerySaveBeforeSessionEnd());
    EXPECT_EQ(prompter.texts().size(), 2) << prompter.texts().join('\n').toStdString();
    EXPECT_TRUE(test::readFile(program).startsWith("{ edited }"));
    EXPECT_TRUE(test::readFile(project).contains("LPC1343"));
    EXPECT_EQ(DocumentManager()->FindDocument(program), document);
    ASSERT_TRUE(core::CurrentProject());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, LastProjectIsReopenedWhenSoSet)
{
    const QString project = makeProject(QStringLiteral("Last"));
    const QString capitals = tree.file(QStringLiteral("work/Last/Copy.KVPROJ"));
    QFile::copy(project, capitals);
    struct Case {
        const char *what;
        QString first;
        bool openLastProject;
        bool opened;
    } cases[] = {
        {"set", project, true, true},
        {"not set", project, false, false},
        {"deleted from disk", tree.file(QStringLiteral("work/Gone/Gone.kvproj")), true, false},
        {"extension in capitals", capitals, true, false},
    };
    for (const Case &c : cases) {
        core::IDESettings()->OpenLastProject = c.openLastProject;
        core::IDESettings()->SaveSettings();
        writeRecentProjects({c.first, project});
        auto form = makeForm();
        core::TIDEProject *current = core::CurrentProject();
        EXPECT_EQ(current != nullptr, c.opened) << c.what;
        if (current && c.opened) {
            EXPECT_EQ(current->FileName(), project) << c.what;
        }
        EXPECT_EQ(form->RecentProjects().first(), c.first) << c.what;
        ASSERT_TRUE(form->close()) << c.what;
    }
}

TEST_F(MainFormTest, HandedOverFilesAreOpenedByTheirExtension)
{
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));
    const QString capitals = tree.file(QStringLiteral("work/Second/Second.KVPROJ"));
    QFile::copy(second, capitals);
    core::IDESettings()->OpenLastProject = false;
    core::IDESettings()->SaveSettings();
    auto form = makeForm();
    form->OpenEmbeddedProjects(false, first);
    ASSERT_TRUE(core::CurrentProject());

    // Not opened: a missing file, a capital extension, no file at all.
    for (const QString &f : {tree.file(QStringLiteral("work/none.kvproj")), capitals, QString()}) {
        form->WMInstanceOpenFile(f);
        EXPECT_EQ(core::CurrentProject()->FileName(), first) << f.toStdString();
    }
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();
    // Nor what is no regular file, though it bears a project's name: the
    // open projects stay, nobody waits on the FIFO, and the user is told.
    for (const auto kind : {test::HostileFile::Fifo, test::HostileFile::LinkToFifo,
                            test::HostileFile::LinkToDevZero}) {
        const QString f = tree.file(QStringLiteral("work/x.kvproj"));
        test::HostileFile hostile(f, kind, test::readFile(second));
        prompter.clear();
        form->WMInstanceOpenFile(f);
        ASSERT_TRUE(core::CurrentProject()) << test::HostileFile::name(kind);
        EXPECT_EQ(core::CurrentProject()->FileName(), first) << test::HostileFile::name(kind);
        EXPECT_FALSE(hostile.releasedAReader()) << test::HostileFile::name(kind);
        EXPECT_EQ(prompter.texts(), QStringList{f + QStringLiteral(": Not a regular file")})
            << test::HostileFile::name(kind);
    }
    prompter.clear();
    // A project replaces the open ones, after their save prompts.
    core::CurrentProject()->SetDevice(QStringLiteral("LPC1343"));
    prompter.queue(PromptAnswer::Cancel);
    form->WMInstanceOpenFile(second);
    EXPECT_EQ(core::CurrentProject()->FileName(), first);
    prompter.queue(PromptAnswer::No);
    form->WMInstanceOpenFile(second);
    ASSERT_TRUE(core::CurrentProject());
    EXPECT_EQ(core::CurrentProject()->FileName(), second);
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(form->RecentProjects().first(), second);
    EXPECT_TRUE(test::readFile(tree.file(QStringLiteral("MRU.xml"))).contains("Second.kvproj"));
}

TEST_F(MainFormTest, CommandLineProjectIsOpenedOnceTheEventLoopRuns)
{
    const QString project = makeProject(QStringLiteral("Cmd"));
    TMainForm form(project);
    EXPECT_EQ(core::CurrentProject(), nullptr);
    form.show();
    test::runEventLoop(10);
    ASSERT_TRUE(core::CurrentProject());
    EXPECT_EQ(core::CurrentProject()->FileName(), project);
    EXPECT_EQ(form.RibbonBar()->currentPage(), form.ribbonPage(QStringLiteral("Project")));
}

TEST_F(MainFormTest, ARelativeCommandLineProjectIsKeptWithItsFullPath)
{
    // Started in the installation's folder with work/Rel/Rel.kvproj: the
    // project, its backup list and the recent list hold the full path, and
    // the project opened again by another name is listed once.
    const QString project = makeProject(QStringLiteral("Rel"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tree.path()));
    {
        TMainForm form(QStringLiteral("work/Rel/Rel.kvproj"));
        form.show();
        test::runEventLoop(10);
        QDir::setCurrent(before);
        ASSERT_TRUE(core::CurrentProject());
        EXPECT_EQ(core::CurrentProject()->FileName(), project);
        EXPECT_EQ(core::TBackupList::defaultFor(core::CurrentProject()->FileName()).Files.first(), project);
        EXPECT_EQ(form.RecentProjects(), QStringList{project});

        ASSERT_TRUE(QFile::link(tree.file(QStringLiteral("work")), tree.file(QStringLiteral("link"))));
        ASSERT_TRUE(form.CloseEmbeddedProjects());
        form.OpenEmbeddedProjects(false, tree.file(QStringLiteral("link/Rel/../Rel/Rel.kvproj")));
        ASSERT_TRUE(core::CurrentProject());
        EXPECT_EQ(form.RecentProjects().size(), 1) << form.RecentProjects().join(' ').toStdString();
        EXPECT_EQ(form.RecentProjects().first(), tree.file(QStringLiteral("link/Rel/Rel.kvproj")));
    }
    QDir::setCurrent(before);
}

TEST_F(MainFormTest, DestroyingTheWindowEmptiesTheHandOverFile)
{
    writeHandOverFile(handOverFilePath(), THandOverInfo{QCoreApplication::applicationPid(), QStringLiteral("s")});
    makeForm().reset();
    EXPECT_FALSE(readHandOverFile(handOverFilePath()).valid());
    EXPECT_TRUE(QFileInfo::exists(handOverFilePath()));
}

namespace {

// A document as the tab bar sees it; it removes its tab when it closes,
// unless its save prompt was cancelled.
struct FakeDocument : IEditorBarDocument {
    TEditorBar *bar;
    int kind;
    bool cancelClose = false;
    QStringList *log;
    QString name;
    FakeDocument(TEditorBar *b, int k, QString n, QStringList *l) : bar(b), kind(k), log(l), name(std::move(n)) {}
    int DocumentClass() const override { return kind; }
    void Activate() override { log->append(QStringLiteral("activate ") + name); }
    void Close() override
    {
        log->append(QStringLiteral("close ") + name);
        if (!cancelClose)
            bar->removeTab(bar->indexOfDocument(this));
    }
    void RefreshRecentProjects() override { log->append(QStringLiteral("recent ") + name); }
};

} // namespace

TEST_F(MainFormTest, EditorBarActivatesAndClosesTheDocumentsOfItsTabs)
{
    auto form = makeForm();
    TEditorBar *bar = form->EditorBar();
    EXPECT_TRUE(bar->isHidden());
    QStringList log;
    FakeDocument welcome(bar, 0, QStringLiteral("welcome"), &log);
    FakeDocument unit(bar, 1, QStringLiteral("unit"), &log);
    bar->addDocumentTab(QStringLiteral("Welcome"), &welcome);
    EXPECT_TRUE(bar->isVisible());
    bar->addDocumentTab(QStringLiteral("Unit1.tps"), &unit);
    log.clear();

    bar->setCurrentIndex(1);
    EXPECT_EQ(log, QStringList{QStringLiteral("activate unit")});
    log.clear();
    bar->setCurrentIndex(0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("activate welcome"), QStringLiteral("recent welcome")}));
    log.clear();
    form->WMRefreshWelcomeMRU();
    EXPECT_EQ(log, QStringList{QStringLiteral("recent welcome")});

    // A cancelled close keeps the tab; the last tab closed hides the bar.
    unit.cancelClose = true;
    log.clear();
    form->EditorBarTabClosed(1);
    EXPECT_EQ(log, QStringList{QStringLiteral("close unit")});
    EXPECT_EQ(bar->count(), 2);
    unit.cancelClose = false;
    form->EditorBarTabClosed(1);
    EXPECT_TRUE(bar->isVisible());
    form->EditorBarTabClosed(0);
    EXPECT_EQ(bar->count(), 0);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(MainFormTest, FirstWindowStaysInsideTheWorkAreaOfItsScreen)
{
    TMainForm form;
    form.show();
    ASSERT_TRUE(test::waitExposed(&form));
    test::runEventLoop(20);
    const QRect available = form.screen()->availableGeometry();
    // The whole window, frame and status bar included.
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " " << form.frameGeometry().width()
        << "x" << form.frameGeometry().height();
    EXPECT_LE(form.maximumHeight(), available.height());
    const QRect status(form.mapToGlobal(form.statusBar()->geometry().topLeft()), form.statusBar()->size());
    EXPECT_TRUE(available.contains(status));
    // It has the room it may have.
    EXPECT_GE(form.frameGeometry().height(), available.height() - 2);
}

TEST_F(MainFormTest, DockSizesAndSideBarsSurviveARestart)
{
    const auto pinnedWidth = [](TMainForm &form, int index) { return form.dockClient(index)->width(); };
    {
        auto form = makeForm();
        platform::ui::TAutoHideManager *autoHide = form->AutoHide();
        // The project manager pinned and widened to 258, the code explorer
        // pinned at 200; the rest stays at the edges.
        autoHide->setAutoHide(form->dockClient(4), false);
        autoHide->setAutoHide(form->dockClient(2), false);
        test::runEventLoop(20);
        form->resizeDocks({form->dockClient(4), form->dockClient(2)}, {258, 200}, Qt::Horizontal);
        ASSERT_TRUE(test::waitUntil([&] { return pinnedWidth(*form, 4) == 258 && pinnedWidth(*form, 2) == 200; }))
            << pinnedWidth(*form, 4) << " " << pinnedWidth(*form, 2);
        autoHide->setAutoHide(form->dockClient(1), true, 175);
        EXPECT_TRUE(form->close());
    }
    // The next start, and one more without touching anything: nothing moves.
    for (int run = 0; run < 2; ++run) {
        auto form = makeForm();
        test::runEventLoop(20);
        platform::ui::TAutoHideManager *autoHide = form->AutoHide();
        EXPECT_NEAR(pinnedWidth(*form, 4), 258, 2) << "run " << run;
        EXPECT_NEAR(pinnedWidth(*form, 2), 200, 2) << "run " << run;
        EXPECT_FALSE(autoHide->isAutoHidden(form->dockClient(4)));
        EXPECT_TRUE(form->dockClient(4)->isVisible());
        EXPECT_TRUE(autoHide->isAutoHidden(form->dockClient(0)));
        EXPECT_EQ(autoHide->slideSize(form->dockClient(0)), DefaultRightPanelWidth);
        EXPECT_EQ(autoHide->slideSize(form->dockClient(1)), 175);
        EXPECT_TRUE(form->viewButton(0)->isChecked());
        EXPECT_TRUE(form->viewButton(4)->isChecked());
        EXPECT_TRUE(form->close());
    }
}

TEST_F(MainFormTest, DefaultLayoutLeavesTheWindowToTheEditor)
{
    auto form = makeForm();
    test::runEventLoop(20);
    // Every tool window waits at an edge: the work area takes nearly all of
    // the room between the ribbon and the status bar.
    const QRect work = form->WorkArea()->geometry();
    const int between = form->statusBar()->geometry().top() - form->RibbonBar()->geometry().bottom();
    EXPECT_GE(work.width(), form->width() - 2 * 40) << work.width();
    EXPECT_GE(work.height(), between - 40) << work.height();

    // A tab slides its window out over the editor; the work area keeps its size.
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *projects = form->dockClient(4);
    QAbstractButton *tab = autoHide->sideBar(Qt::LeftDockWidgetArea)->tab(projects);
    ASSERT_TRUE(tab);
    test::mouseClick(tab, QPoint(4, 4));
    ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled(); }));
    EXPECT_EQ(autoHide->openDock(), projects);
    EXPECT_EQ(autoHide->panel()->width(), DefaultLeftPanelWidth);
    EXPECT_TRUE(autoHide->panel()->geometry().intersects(work));
    EXPECT_EQ(form->WorkArea()->geometry(), work);
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty()) {
        form->grab().save(shots + QStringLiteral("/slid-out.png"));
    }
}

TEST_F(MainFormTest, EveryWindowPinnedKeepsItsPanelSizesOverRestarts)
{
    // The layout of a user who pinned every window: panels of 300, 400 and
    // 140 pixels around the work area.
    // A panel's size: that of its widest (tallest) window on screen (the
    // windows behind a tab are moved out of the window).
    const auto sizes = [](TMainForm &form) {
        QList<int> panel{0, 0, 0};
        for (const TDockFormInfo &info : DockForms) {
            platform::ui::TDockClient *dock = form.dockClient(info.index);
            if (!dock->isVisible() || !form.rect().contains(dock->geometry()))
                continue;
            const int i = info.panel == Qt::LeftDockWidgetArea ? 0 : info.panel == Qt::RightDockWidgetArea ? 1 : 2;
            panel[i] = std::max(panel[i], i == 2 ? dock->height() : dock->width());
        }
        return panel;
    };
    QList<int> before;
    {
        auto form = makeForm();
        for (const TDockFormInfo &info : DockForms)
            form->AutoHide()->setAutoHide(form->dockClient(info.index), false);
        test::runEventLoop(20);
        form->resizeDocks({form->dockClient(4), form->dockClient(2)}, {DefaultLeftPanelWidth, DefaultRightPanelWidth},
                          Qt::Horizontal);
        form->resizeDocks({form->dockClient(1)}, {DefaultBottomPanelHeight}, Qt::Vertical);
        test::runEventLoop(20);
        before = sizes(*form);
        EXPECT_TRUE(form->close());
    }
    for (int run = 0; run < 2; ++run) {
        auto form = makeForm();
        test::runEventLoop(20);
        const QList<int> now = sizes(*form);
        for (int i = 0; i < now.size(); ++i)
            EXPECT_NEAR(now[i], before[i], 2) << "run " << run << ", panel " << i;
        EXPECT_TRUE(form->AutoHide()->autoHidden().isEmpty());
        EXPECT_TRUE(form->close());
    }
}

TEST_F(MainFormTest, WindowGeometryIsRestoredBeforeTheWindowIsShown)
{
    QRect saved;
    {
        TMainForm form;
        form.setGeometry(120, 90, 700, 520);
        form.show();
        ASSERT_TRUE(test::waitExposed(&form));
        test::runEventLoop(20);
        saved = form.geometry();
        EXPECT_TRUE(form.close());
    }
    // The next window has that place and size from its creation on, so the
    // panels are laid out once, at their final size.
    TMainForm form;
    EXPECT_EQ(form.geometry().size(), saved.size());
    form.show();
    ASSERT_TRUE(test::waitExposed(&form));
    test::runEventLoop(20);
    EXPECT_EQ(form.geometry(), saved);
}

// At start the welcome page opens when the settings ask for it, first in the
// tab bar, and a file given on the command line opens after it and is the
// active tab; with the setting off there is no welcome page.
// The window's own bars (side bars, status bar, the separators of its
// docked windows, the ribbon's tabs, the welcome page) draw themselves: no
// widget of the window carries a style sheet, nor the window itself (the
// theme is drawn by the program's style).
TEST_F(MainFormTest, TheWindowsBarsDrawTheirLookWithoutStyleSheetsOfTheirOwn)
{
    platform::ui::TAutoHideManager::setSlideDuration(0);
    core::IDESettings()->ShowWelcomePage = true;
    core::IDESettings()->SaveSettings();
    auto form = makeForm();
    form->FormShow();
    QCoreApplication::processEvents();
    ASSERT_NE(form->findChild<TWelcomePageForm *>(), nullptr);

    const QString own = form->styleSheet();
    EXPECT_TRUE(own.isEmpty()) << qPrintable(own);
    QStringList styled;
    // Menus are windows of their own and keep the theme's menu rules.
    for (const QWidget *w : form->findChildren<QWidget *>())
        if (!w->styleSheet().isEmpty() && !qobject_cast<const QMenu *>(w) && !qobject_cast<const QMenu *>(w->window()))
            styled << w->objectName() + QStringLiteral(" (") + QLatin1String(w->metaObject()->className())
                          + QStringLiteral("): ") + w->styleSheet();
    EXPECT_TRUE(styled.isEmpty()) << qPrintable(styled.join(QLatin1Char('\n')));

    // The look they keep: a line over the status bar's gradient, flat side
    // bars, separators 4 pixels wide around a pinned window.
    const QImage status = form->statusBar()->grab().toImage();
    EXPECT_EQ(QColor(status.pixel(status.width() / 2, 0)), QColor(0xB6, 0xBE, 0xB8));
    EXPECT_GT(QColor(status.pixel(status.width() / 2, 1)).lightness(),
              QColor(status.pixel(status.width() / 2, status.height() - 1)).lightness());
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TAutoHideSideBar *left = autoHide->sideBar(Qt::LeftDockWidgetArea);
    const QImage bar = left->grab().toImage();
    EXPECT_EQ(QColor(bar.pixel(bar.width() / 2, bar.height() - 2)), QColor(0xE6, 0xEB, 0xE7));

    platform::ui::TDockClient *messages = form->dockClient(QStringLiteral("CompilerMsgForm"));
    autoHide->setAutoHide(messages, false);
    ASSERT_TRUE(test::waitUntil([&] { return messages->isVisible() && !autoHide->isAutoHidden(messages); }));
    test::runEventLoop(50);
    const int gapTop = form->centralWidget()->geometry().bottom() + 1;
    EXPECT_EQ(messages->geometry().top() - gapTop, 4);
    const QImage window = form->grab().toImage();
    const QPoint middle(form->centralWidget()->geometry().center().x(), gapTop + 2);
    EXPECT_EQ(QColor(window.pixel(middle)), QColor(0xD5, 0xDD, 0xD6));

    // The status bar's items never hold the window wider than the rest needs.
    form->resize(200, form->height());
    test::runEventLoop(50);
    EXPECT_LT(form->width(), form->statusBar()->sizeHint().width());
}

TEST_F(MainFormTest, WelcomePageAtStartComesBeforeTheCommandLineFile)
{
    const QString unit = tree.file(QStringLiteral("work/Start.tps"));
    QDir().mkpath(QFileInfo(unit).path());
    test::writeFile(unit, "unit Start;\r\ninterface\r\nimplementation\r\nend.\r\n");
    std::unique_ptr<TMainForm> form;
    for (const bool welcome : {true, false}) {
        SCOPED_TRACE(welcome ? "welcome page on" : "welcome page off");
        form.reset();
        context.reset();
        context = std::make_unique<TApplicationContext>();
        core::IDESettings()->ShowWelcomePage = welcome;
        core::IDESettings()->SaveSettings(); // the window reads them at creation
        // As the program starts: shown, then the welcome page, then the
        // posted command-line file.
        form = std::make_unique<TMainForm>(unit);
        form->show();
        form->FormShow();
        QCoreApplication::processEvents();
        TDocumentManager *documents = DocumentManager();
        ASSERT_NE(documents, nullptr);
        ASSERT_EQ(documents->DocumentCount(), welcome ? 2 : 1);
        if (welcome) {
            EXPECT_EQ(documents->GetDocument(0)->DocumentClass(), dcWelcomePage);
        }
        ASSERT_NE(documents->ActiveDocument(), nullptr);
        EXPECT_EQ(documents->ActiveDocument()->FileName, unit);
        EXPECT_EQ(form->action(QStringLiteral("ShowWelcomePageAction"))->isChecked(), welcome);
    }
    form.reset();
}

TEST_F(MainFormTest, FailureRowsShowTheMessagesWindowAndItsRowsLeadTheCaret)
{
    platform::ui::registerDockForm(QStringLiteral("CompilerMsgForm"), [](QWidget *parent) -> QWidget * {
        return new toolchain::ui::TCompilerMsgForm(parent);
    });
    auto form = makeForm();
    platform::ui::registerDockForm(QStringLiteral("CompilerMsgForm"), {});
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *messages = form->dockClient(QStringLiteral("CompilerMsgForm"));
    ASSERT_TRUE(autoHide && messages && toolchain::CompilerMessages());
    ASSERT_TRUE(autoHide->isAutoHidden(messages));

    // Other kinds leave it in its side bar; a failure slides it out.
    for (const int kind : {toolchain::MsgPlain, toolchain::MsgNote, toolchain::MsgWarning, toolchain::MsgSuccess})
        toolchain::AddMessage(QString(), QString(), QStringLiteral("row"), kind);
    test::runEventLoop(20);
    EXPECT_EQ(autoHide->openDock(), nullptr);
    toolchain::AddMessage(QString(), QString(), QStringLiteral("Compilation aborted."), toolchain::MsgFailure);
    ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled(); }));
    EXPECT_EQ(autoHide->openDock(), messages);
    autoHide->slideIn();
    ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && !autoHide->openDock(); }));

    // Pinned behind the Events Log in its tab group: raised.
    autoHide->setAutoHide(messages, false);
    autoHide->setAutoHide(form->dockClient(QStringLiteral("EventLogForm")), false);
    form->dockClient(QStringLiteral("EventLogForm"))->raise();
    test::runEventLoop(20);
    ASSERT_TRUE(messages->visibleRegion().isEmpty());
    toolchain::AddMessage(QString(), QString(), QStringLiteral("Debugger initalization failure."),
                          toolchain::MsgFailure);
    test::runEventLoop(20);
    EXPECT_FALSE(messages->visibleRegion().isEmpty());

    // A located row puts the caret on its line and column, in view.
    const QString unit = tree.file(QStringLiteral("work/Lead.tps"));
    QDir().mkpath(QFileInfo(unit).path());
    QByteArray text = "unit Lead;\r\ninterface\r\nimplementation\r\n";
    for (int i = 0; i < 200; ++i)
        text += "  // filler\r\n";
    text += "  X := Y + 1;\r\nend.\r\n";
    test::writeFile(unit, text);
    TDocument *document = DocumentManager()->OpenSource(unit);
    ASSERT_TRUE(document && document->GetSourceEditorForm());
    QsciScintilla *editor = document->GetEditor();
    editor->setCursorPosition(0, 0);
    editor->setFirstVisibleLine(0);
    toolchain::GotoMessageRow({QStringLiteral("204 / 8"), QStringLiteral("lead.tps"), QStringLiteral("Error: x"), 0});
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 203);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(document->GetSourceEditorForm()->MarkedLine(), 204);
    EXPECT_LE(editor->firstVisibleLine(), 203);
    EXPECT_GT(editor->firstVisibleLine() + editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN), 203);
    form.reset();
}

namespace {

// Registers, while it lives, a content for each named tool window that counts
// how often it is made.
class CountedToolWindows
{
public:
    explicit CountedToolWindows(const QStringList &names) : m_names(names)
    {
        for (const QString &name : m_names)
            platform::ui::registerDockForm(name, [this, name](QWidget *parent) {
                ++made[name];
                auto *w = new QLabel(QStringLiteral("the real ") + name, parent);
                w->setObjectName(QStringLiteral("Real") + name);
                return w;
            });
    }
    ~CountedToolWindows()
    {
        for (const QString &name : m_names)
            platform::ui::registerDockForm(name, {});
    }
    QHash<QString, int> made;

private:
    QStringList m_names;
};

} // namespace

TEST_F(MainFormTest, SideBarWindowsAreMadeAtTheirFirstClickAndOnlyThen)
{
    platform::ui::TAutoHideManager::setSlideDuration(0);
    const QStringList names{QStringLiteral("CodeExplorerForm"), QStringLiteral("LibraryExplorerForm"),
                            QStringLiteral("BookMarkEditorForm"), QStringLiteral("EventLogForm")};
    CountedToolWindows windows(names);
    auto form = std::make_unique<TMainForm>();
    form->resize(1280, 800);
    form->show();
    // The first start: every window waits in its side bar.
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *explorer = form->dockClient(QStringLiteral("CodeExplorerForm"));
    ASSERT_TRUE(autoHide->isAutoHidden(explorer));

    // Brought before the user (as a command that wants it does), it slides
    // out with its content at once.
    QAction *view = form->viewButton(2);
    ASSERT_EQ(dockFormIndexOfTag(view->data().toInt()), 2);
    form->ShowDockForm(explorer);
    EXPECT_EQ(autoHide->openDock(), explorer);
    EXPECT_TRUE(view->isChecked());
    ASSERT_TRUE(explorer->content());
    EXPECT_EQ(explorer->content()->objectName(), QStringLiteral("RealCodeExplorerForm"));
    EXPECT_TRUE(explorer->content()->isVisible());
    EXPECT_TRUE(autoHide->panel()->isAncestorOf(explorer->content()));

    // Slid back, the content returns to its dock.
    autoHide->slideIn();
    ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && !autoHide->openDock(); }));
    EXPECT_EQ(explorer->content()->parentWidget(), explorer);

    // The others still wait once the window has painted and the work posted
    // meanwhile is done; the Messages holds its list from the start.
    ASSERT_TRUE(test::waitExposed(form.get()));
    test::runEventLoop(200);
    EXPECT_FALSE(form->dockClient(QStringLiteral("CompilerMsgForm"))->contentPending());
    for (const QString &name : names.mid(1)) {
        EXPECT_TRUE(form->dockClient(name)->contentPending()) << qPrintable(name);
        EXPECT_EQ(windows.made.value(name), 0) << qPrintable(name);
    }
    // A click on its tab at the window's edge slides each out with its
    // content; a second click after it went back makes nothing new.
    for (int click = 0; click < 2; ++click)
        for (const QString &name : names) {
            platform::ui::TDockClient *dock = form->dockClient(name);
            const auto info = std::find_if(DockForms.begin(), DockForms.end(), [&](const TDockFormInfo &i) {
                return name == QLatin1String(i.formName);
            });
            QAbstractButton *tab = autoHide->sideBar(info->panel)->tab(dock);
            ASSERT_TRUE(tab) << qPrintable(name);
            test::mouseClick(tab, QPoint(4, 4));
            ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && autoHide->openDock() == dock; }))
                << qPrintable(name);
            // What the panel shows, looked at without making anything.
            const QList<QWidget *> shown = autoHide->panel()->findChildren<QWidget *>(QStringLiteral("Real") + name);
            ASSERT_EQ(shown.size(), 1) << qPrintable(name);
            QWidget *content = shown.first();
            EXPECT_TRUE(content->isVisible()) << qPrintable(name);
            EXPECT_TRUE(autoHide->panel()->isAncestorOf(content)) << qPrintable(name);
            EXPECT_EQ(windows.made.value(name), 1) << qPrintable(name);
            autoHide->slideIn();
            ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && !autoHide->openDock(); }));
        }

    // A source editor opened makes none of the windows still in the side
    // bars: each reads the editor when it is first shown.
    ASSERT_TRUE(DocumentManager()->NewUnit());
    test::runEventLoop(50);
    for (const TDockFormInfo &info : DockForms) {
        const QString name = QString::fromLatin1(info.formName);
        EXPECT_EQ(form->dockClient(info.index)->contentPending(),
                  !names.contains(name) && name != QLatin1String("CompilerMsgForm"))
            << info.formName;
    }
}

namespace {

// Stand-ins for the project's tool windows: each installs the entry the
// project commands load it through, and records the project it was given.
struct TProjectWindowCase {
    const char *formName;
    using Loaded = std::function<void(core::TIDEProject *)>;
    void (*install)(core::TProjectToolWindows &entries, Loaded loaded);
};

const TProjectWindowCase ProjectWindowCases[] = {
    {"QuickDeviceStartupConfigurationForm", [](core::TProjectToolWindows &e, TProjectWindowCase::Loaded loaded) { e.LoadQuickConfiguration = loaded; }},
    {"LibraryExplorerForm", [](core::TProjectToolWindows &e, TProjectWindowCase::Loaded loaded) { e.LoadLibraryExplorer = loaded; }},
    {"RegisterViewerForm", [](core::TProjectToolWindows &e, TProjectWindowCase::Loaded loaded) { e.LoadRegisterViewer = loaded; }},
    {"DebugWindowForm", [](core::TProjectToolWindows &e, TProjectWindowCase::Loaded loaded) { e.LoadDebugRegisters = loaded; }},
    {"BreakpointViewerForm",
     [](core::TProjectToolWindows &e, TProjectWindowCase::Loaded loaded) { e.RefreshBreakpoints = [loaded] { loaded(core::CurrentProject()); }; }},
};

} // namespace

TEST_F(MainFormTest, AnOpenedProjectReachesEachToolWindowAtItsFirstClick)
{
    platform::ui::TAutoHideManager::setSlideDuration(0);
    QHash<QString, QString> loaded; // form name: the file of the project it was given
    QHash<QString, platform::ui::DockFormFactory> real;
    for (const TProjectWindowCase &c : ProjectWindowCases) {
        const QString name = QString::fromLatin1(c.formName);
        real.insert(name, platform::ui::dockFormFactory(name));
        platform::ui::registerDockForm(name, [&loaded, c, name](QWidget *parent) {
            c.install(core::projectToolWindows(), [&loaded, name](core::TIDEProject *project) {
                loaded[name] = project ? project->FileName() : QStringLiteral("(none)");
            });
            return new QLabel(name, parent);
        });
    }
    const QString project = makeProject(QStringLiteral("Lazy"));
    QFile program(QFileInfo(project).path() + QStringLiteral("/Lazy.tps"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("program Lazy;\r\n\r\nprocedure Blink;\r\nbegin\r\nend;\r\n\r\nbegin\r\n  Blink;\r\nend.\r\n");
    program.close();
    {
        auto form = makeForm();
        form->OpenEmbeddedProjects(false, project);
        ASSERT_TRUE(DocumentManager()->ActiveDocument());
        ASSERT_TRUE(DocumentManager()->ActiveDocument()->GetSourceEditorForm());
        test::runEventLoop(100);
        // Nothing in the side bars was made for the project or its editor
        // (the code explorer and the bookmarks read the active editor when
        // they are made).
        platform::ui::TAutoHideManager *autoHide = form->AutoHide();
        const QStringList sideBar = real.keys() + QStringList{QStringLiteral("CodeExplorerForm"),
                                                              QStringLiteral("BookMarkEditorForm")};
        for (const QString &name : sideBar) {
            ASSERT_TRUE(autoHide->isAutoHidden(form->dockClient(name))) << qPrintable(name);
            EXPECT_TRUE(form->dockClient(name)->contentPending()) << qPrintable(name);
        }
        EXPECT_TRUE(loaded.isEmpty());

        const auto click = [&](const QString &name) {
            platform::ui::TDockClient *dock = form->dockClient(name);
            const auto info = std::find_if(DockForms.begin(), DockForms.end(),
                                           [&](const TDockFormInfo &i) { return name == QLatin1String(i.formName); });
            test::mouseClick(autoHide->sideBar(info->panel)->tab(dock), QPoint(4, 4));
            return test::waitUntil([&] { return autoHide->isSettled() && autoHide->openDock() == dock; });
        };
        // Each, at its first click, shows the open project.
        for (const TProjectWindowCase &c : ProjectWindowCases) {
            const QString name = QString::fromLatin1(c.formName);
            ASSERT_TRUE(click(name)) << c.formName;
            EXPECT_EQ(loaded.value(name), project) << c.formName;
            autoHide->slideIn();
            ASSERT_TRUE(test::waitUntil([&] { return autoHide->isSettled() && !autoHide->openDock(); }));
        }
        ASSERT_TRUE(form->close());
    }
    core::projectToolWindows() = core::TProjectToolWindows();
    for (auto it = real.cbegin(); it != real.cend(); ++it)
        platform::ui::registerDockForm(it.key(), it.value());
}

TEST_F(MainFormTest, WindowsInViewHaveTheirContentAtTheFirstPaintAndHiddenOnesWhenShown)
{
    platform::ui::TAutoHideManager::setSlideDuration(0);
    // A layout with the code explorer pinned in its panel and the event log
    // closed.
    {
        auto form = makeForm();
        form->AutoHide()->setAutoHide(form->dockClient(QStringLiteral("CodeExplorerForm")), false);
        form->AutoHide()->setAutoHide(form->dockClient(QStringLiteral("EventLogForm")), false);
        form->dockClient(QStringLiteral("EventLogForm"))->close();
        test::runEventLoop(20);
        ASSERT_TRUE(form->close());
    }
    CountedToolWindows windows({QStringLiteral("CodeExplorerForm"), QStringLiteral("EventLogForm")});
    auto form = std::make_unique<TMainForm>();
    form->resize(1280, 800);
    // Nothing of the events posted by the show has run yet: the window in
    // view shows its content in the first paint.
    form->show();
    platform::ui::TDockClient *explorer = form->dockClient(QStringLiteral("CodeExplorerForm"));
    platform::ui::TDockClient *log = form->dockClient(QStringLiteral("EventLogForm"));
    ASSERT_TRUE(explorer->isVisible());
    EXPECT_FALSE(explorer->contentPending());
    EXPECT_EQ(explorer->widget() ? explorer->widget()->objectName() : QString(),
              QStringLiteral("RealCodeExplorerForm"));
    EXPECT_TRUE(explorer->widget() && explorer->widget()->isVisible());
    EXPECT_FALSE(log->isVisible());
    EXPECT_FALSE(form->viewButton(11)->isChecked());
    // The windows the restored layout keeps in the side bars wait for the
    // first paint, though the layout took them out of the bars and put them
    // back as the window showed.
    platform::ui::TDockClient *library = form->dockClient(QStringLiteral("LibraryExplorerForm"));
    ASSERT_TRUE(form->AutoHide()->isAutoHidden(library));
    EXPECT_TRUE(library->contentPending());

    // The closed window, opened by its ribbon command, is shown with its
    // content at once.
    form->viewButton(11)->trigger();
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->widget() ? log->widget()->objectName() : QString(), QStringLiteral("RealEventLogForm"));
    EXPECT_TRUE(log->widget() && log->widget()->isVisible());
    EXPECT_EQ(windows.made.value(QStringLiteral("EventLogForm")), 1);
    EXPECT_EQ(windows.made.value(QStringLiteral("CodeExplorerForm")), 1);
}


// A group opened and closed again without a change asks nothing, for the
// project that is not current either: when the window closes, and when the
// projects close for a new one.
TEST_F(MainFormTest, AGroupOpenedAndClosedUnchangedAsksNothing)
{
    const QString p1 = makeProject(QStringLiteral("P1"));
    const QString p2 = makeProject(QStringLiteral("P2"));
    const QString groupFile = tree.file(QStringLiteral("work/G.kvprojgrp"));
    {
        core::TIDEProjectGroup group;
        group.Reset();
        group.AddProjectFromFile(p1);
        group.SelectProject(group.AddProjectFromFile(p2)->GUID());
        group.SaveToFile(groupFile);
    }
    const QByteArray p1Bytes = test::readFile(p1);
    auto form = makeForm();
    form->OpenEmbeddedProjectGroup(groupFile);
    ASSERT_EQ(core::ProjectGroup()->ProjectCount(), 2);
    ASSERT_EQ(core::CurrentProject()->FileName(), p2);
    EXPECT_TRUE(form->CloseEmbeddedProjects());
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();

    form->OpenEmbeddedProjectGroup(groupFile);
    test::runEventLoop(100);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(test::readFile(p1), p1Bytes);
}

// A settings file that does not read is told at start: its Messages row
// comes while the window is made (the splash's time), and the Messages
// window slides out once the window is on screen.
TEST_F(MainFormTest, ADamagedSettingsFileIsShownInTheMessagesAtStart)
{
    test::writeFile(tree.file(QStringLiteral("Settings.xml")), "\x01\x02garbage\xff\xfe<<<>>>");
    toolchain::TCompilerMessages messages;
    toolchain::setCompilerMessages(&messages);
    testing::internal::CaptureStderr();
    auto form = std::make_unique<TMainForm>();
    testing::internal::GetCapturedStderr();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_FALSE(messages.rows().isEmpty());
    EXPECT_TRUE(messages.rows().first().Text.startsWith(tree.file(QStringLiteral("Settings.xml")) + u':'))
        << messages.rows().first().Text.toStdString();
    form->resize(1280, 800);
    form->show();
    ASSERT_TRUE(test::waitExposed(form.get()));
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *messagesDock = form->dockClient(QStringLiteral("CompilerMsgForm"));
    QElapsedTimer clock;
    clock.start();
    while (autoHide->openDock() != messagesDock && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(autoHide->openDock(), messagesDock);
    form.reset();
    toolchain::setCompilerMessages(nullptr);
}

// The road a user takes: open a project in the main window, press Compile,
// and get the HEX file, with the build's rows in the Messages window.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "platform/ui/DockClient.h"
#include "core/base/Prompter.h"
#include "platform/InstallPaths.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <functional>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

const char kBlink[] = "program Blink;\r\n"
                      "\r\n"
                      "uses\r\n"
                      "  SysInit, LPC17xxGPIO;\r\n"
                      "\r\n"
                      "const\r\n"
                      "  LED = 1 shl 18;\r\n"
                      "\r\n"
                      "begin\r\n"
                      "  GPIO_SetDir(GPIO_PORT1, LED, GPIO_OUTPUT);\r\n"
                      "  while True do\r\n"
                      "    GPIO_Toggle(GPIO_PORT1, LED);\r\n"
                      "end.\r\n";

// A program folder of the test's own whose tool chain, containers, device
// definitions and resource library link to the installation tree the build
// made; settings and unpacked units stay in the test's folder.
class CompileCommandTest : public ::testing::Test
{
protected:
    test::ToolchainTree programTree;
    QTemporaryDir projectDir;
    core::RecordingPrompter prompter;

    std::unique_ptr<shell::TApplicationContext> context;
    // The Messages window lives in the program's docks; its list is what counts.
    toolchain::TCompilerMessages messagesList;
    std::unique_ptr<shell::TMainForm> form;

    void SetUp() override
    {
        programTree.copyFromTree({"EditorSettings.xml", "Tools.xml", "CodeAssist.xml"});
    }
    void TearDown() override
    {
        if (form)
            form->close();
        form.reset();
        if (toolchain::CompilerMessages() == &messagesList)
            toolchain::setCompilerMessages(nullptr);
        context.reset();
    }

    // Blink's project written (`edit` changes it first) and opened in the
    // main window, then Compile pressed.
    void compileBlink(const std::function<void(core::TIDEProject &)> &edit = {})
    {
        ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/Bin/fpcvexa")).exists());
        const QString folder = projectDir.path() + QLatin1Char('/');
        test::writeFile(folder + QStringLiteral("Blink.tps"), kBlink);
        {
            core::TIDEProject project;
            project.Clear();
            project.SetDevice(QStringLiteral("LPC1768"));
            if (edit)
                edit(project);
            project.SaveToFile(folder + QStringLiteral("Blink.kvproj"));
        }

        context = std::make_unique<shell::TApplicationContext>();
        if (!toolchain::CompilerMessages())
            toolchain::setCompilerMessages(&messagesList);
        core::IDESettings()->ShowCompilerWindow = false;
        form = std::make_unique<shell::TMainForm>(folder + QStringLiteral("Blink.kvproj"));
        form->show();
        QElapsedTimer opened;
        opened.start();
        while (!core::CurrentProject() && opened.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(core::CurrentProject(), nullptr);
        // The program file opened with the project.
        ASSERT_NE(shell::DocumentManager()->FindDocument(folder + QStringLiteral("Blink.tps")), nullptr);

        QAction *compile = form->action(QStringLiteral("CompileAction"));
        ASSERT_NE(compile, nullptr);
        form->ActionUpdater()->updateNow();
        ASSERT_TRUE(compile->isEnabled());
        compile->trigger();
    }
};

} // namespace

TEST_F(CompileCommandTest, CompileFromTheRibbonBuildsTheOpenProject)
{
    ASSERT_NO_FATAL_FAILURE(compileBlink());
    const QString folder = projectDir.path() + QLatin1Char('/');
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Blink.hex")).isFile());
    toolchain::TCompilerMessages *messages = toolchain::CompilerMessages();
    ASSERT_NE(messages, nullptr);
    ASSERT_GT(messages->count(), 0);
    EXPECT_EQ(messages->rows().last().Text, QStringLiteral("Blink.kvproj was compiled successfully !"));
    EXPECT_EQ(messages->rows().last().Kind, toolchain::MsgSuccess);
    EXPECT_TRUE(QDir(programTree.root() + QStringLiteral("Libs")).entryList({"*.ppu", "*.o"}, QDir::Files).isEmpty());
    EXPECT_TRUE(prompter.questions().isEmpty()) << prompter.texts().join('\n').toStdString();
}

// The build counts the build number up: the project manager's tree shows
// the number the Messages and the saved project hold.
TEST_F(CompileCommandTest, TheProjectManagerShowsTheBuildNumberTheCompileCountedUp)
{
    platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
        return new core::TProjectManagerForm(parent);
    });
    ASSERT_NO_FATAL_FAILURE(compileBlink([](core::TIDEProject &project) {
        project.SetUseVersion(true);
        project.SetAutoIncrementBuild(true);
        project.SetMajorVersion(QStringLiteral("1"));
        project.SetMinorVersion(QStringLiteral("2"));
        project.SetReleaseVersion(QStringLiteral("3"));
        project.SetBuildNumber(QStringLiteral("4"));
    }));
    toolchain::TCompilerMessages *messages = toolchain::CompilerMessages();
    ASSERT_TRUE(messages && messages->count() > 0);
    EXPECT_TRUE(messages->rows().last().Text.endsWith(QLatin1String("version 1.2.3 Build 5")))
        << messages->rows().last().Text.toStdString();
    core::TProjectManagerForm *pm = core::ProjectManagerForm();
    ASSERT_NE(pm, nullptr);
    QTreeWidgetItem *node = pm->FindProjectNode(core::CurrentProject()->GUID());
    ASSERT_TRUE(node && node->childCount() > 0);
    EXPECT_EQ(node->child(0)->text(0), QStringLiteral("Version: 1.2.3 Build 5"));
    form->close();
    form.reset();
    platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), {});
}

// A start-up configuration cut short: the window says so as the project
// opens, and Compile builds on the default clocks only when the user takes
// them, with the damaged file kept beside the new one.
TEST_F(CompileCommandTest, ADamagedStartupConfigurationIsNotBuiltOnUntilTheDefaultsAreChosen)
{
    const QString folder = projectDir.path() + QLatin1Char('/');
    test::writeFile(folder + QStringLiteral("Blink.tps"), kBlink);
    auto context = std::make_unique<shell::TApplicationContext>();
    const QString cfg = folder + QStringLiteral("Blink.cfg");
    {
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        ASSERT_NE(project.Platform(), nullptr);
        project.Platform()->SelectDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(folder + QStringLiteral("Blink.kvproj"));
    }
    const QByteArray damaged = test::readFile(cfg).left(1000);
    ASSERT_EQ(damaged.size(), 1000);
    test::writeFile(cfg, damaged);

    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    core::IDESettings()->ShowCompilerWindow = false;
    auto form = std::make_unique<shell::TMainForm>(folder + QStringLiteral("Blink.kvproj"));
    form->show();
    toolchain::TCompilerMessages *messages = toolchain::CompilerMessages();
    auto told = [&](const QString &text) {
        for (const toolchain::TMessageRow &row : messages->rows())
            if (row.Text.contains(text))
                return true;
        return false;
    };
    EXPECT_TRUE(test::waitFor([&] { return told(QStringLiteral("could not be read: ") + cfg); }, 5000));
    ASSERT_NE(core::CurrentProject(), nullptr);
    QAction *compile = form->action(QStringLiteral("CompileAction"));
    ASSERT_NE(compile, nullptr);
    form->ActionUpdater()->updateNow();
    ASSERT_TRUE(compile->isEnabled());

    // Not the defaults: no build, the file as it was.
    prompter.queue(core::PromptAnswer::No);
    compile->trigger();
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(
        QStringLiteral("The start-up configuration \"Blink.cfg\" could not be read:\n") + cfg))
        << prompter.texts().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Blink.hex")));
    ASSERT_GT(messages->count(), 0);
    EXPECT_TRUE(messages->rows().last().Text.endsWith(QStringLiteral("Compilation aborted.")))
        << messages->rows().last().Text.toStdString();
    EXPECT_EQ(test::readFile(cfg), damaged);

    // The defaults taken: built, and the damaged file kept beside.
    prompter.queue(core::PromptAnswer::Yes);
    compile->trigger();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Blink.hex")).isFile());
    EXPECT_EQ(messages->rows().last().Text, QStringLiteral("Blink.kvproj was compiled successfully !"));
    EXPECT_EQ(test::readFile(cfg + QStringLiteral(".damaged")), damaged);
    EXPECT_TRUE(test::readFile(cfg).trimmed().endsWith("</CONFIGURATION_FILE>"));
    EXPECT_EQ(prompter.questions().size(), 2);
    form->close();
    if (toolchain::CompilerMessages() == &messagesList)
        toolchain::setCompilerMessages(nullptr);
}

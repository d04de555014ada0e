// A new user's first steps: the main window's new-project command, the
// wizard answered through its controls, then Compile with the real compiler.
// One device of each family that has start-up routines.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/project/ui/ProjectWizardUnit.h"
#include "platform/InstallPaths.h"
#include "platform/ui/DockClient.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "tests/shell/WizardAnswers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// One device of each family.
struct TDeviceCase {
    const char *device;
    const char *crystal;
};
const TDeviceCase kDevices[] = {
    {"LPC1768", "12000000"},
    {"LPC1788", "12000000"},
    {"LPC1343", "12000000"},
    {"LPC1549", "12000000"},
    {"ATSAM3S4C", "12000000"},
    {"ATSAM3X8E", "12000000"},
};

// A program folder of the test's own whose tool chain, containers, device
// definitions and resource library link to the installation tree the build
// made; settings and unpacked units stay in the test's folder.
class NewProjectCommandTest : public ::testing::TestWithParam<TDeviceCase>
{
protected:
    test::ToolchainTree programTree;
    QTemporaryDir projectDir;
    core::RecordingPrompter prompter;

    void SetUp() override
    {
        programTree.copyFromTree({"EditorSettings.xml", "Tools.xml", "CodeAssist.xml"});
        // The program's docks register the project manager; here the test does.
        platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
            return new core::TProjectManagerForm(parent);
        });
    }
    void TearDown() override
    {
        platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), {});
    }
};

} // namespace

TEST_P(NewProjectCommandTest, WizardProjectCompilesAndShowsInTheProjectManager)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/Bin/fpcvexa")).exists());
    const QString device = QLatin1String(GetParam().device);
    const QString folder = projectDir.path() + QLatin1Char('/');

    auto context = std::make_unique<shell::TApplicationContext>();
    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    core::IDESettings()->ShowCompilerWindow = false;
    auto form = std::make_unique<shell::TMainForm>();
    form->show();

    QAction *newProject = form->action(QStringLiteral("NewProjectButton"));
    ASSERT_NE(newProject, nullptr);
    form->ActionUpdater()->updateNow();
    ASSERT_TRUE(newProject->isEnabled());
    QString answered;
    test::answerWizard(QStringLiteral("Blink"), projectDir.path(), device, QLatin1String(GetParam().crystal), &answered);
    newProject->trigger();
    ASSERT_EQ(answered, QStringLiteral("finished ") + device);

    // The project and its four files.
    core::TIDEProject *project = core::CurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->FileName(), folder + QStringLiteral("Blink.kvproj"));
    EXPECT_EQ(project->Device(), device);
    EXPECT_FALSE(project->Modified());
    for (const char *ext : {".kvproj", ".cfg", ".tps", ".sysinit"})
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Blink") + QLatin1String(ext)).isFile()) << ext;
    EXPECT_TRUE(test::readFile(folder + QStringLiteral("Blink.cfg")).contains(GetParam().crystal));
    EXPECT_EQ(core::IDESettings()->WizardPath, folder);
    EXPECT_NE(shell::DocumentManager()->FindDocument(folder + QStringLiteral("Blink.tps")), nullptr);
    // The tree shows it.
    core::TProjectManagerForm *pm = core::ProjectManagerForm();
    ASSERT_NE(pm, nullptr);
    QTreeWidgetItem *node = pm->FindProjectNode(project->GUID());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("Blink.kvproj"));
    EXPECT_EQ(node->child(0)->text(0), QStringLiteral("Device Target: ") + device);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(core::ProjectGroup()->NewProjectCounter(), 2);

    // Compile: the program's template, as written, builds.
    QAction *compile = form->action(QStringLiteral("CompileAction"));
    ASSERT_NE(compile, nullptr);
    form->ActionUpdater()->updateNow();
    ASSERT_TRUE(compile->isEnabled());
    compile->trigger();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Blink.hex")).isFile());
    toolchain::TCompilerMessages *messages = toolchain::CompilerMessages();
    ASSERT_NE(messages, nullptr);
    ASSERT_GT(messages->count(), 0);
    QStringList rows;
    for (const auto &row : messages->rows())
        rows << row.Text;
    EXPECT_EQ(messages->rows().last().Text, QStringLiteral("Blink.kvproj was compiled successfully !"))
        << rows.join('\n').toStdString();
    EXPECT_EQ(messages->rows().last().Kind, toolchain::MsgSuccess);
    EXPECT_TRUE(prompter.questions().isEmpty()) << prompter.texts().join('\n').toStdString();
    // The clock set-up runs once: the start-up unit's initialization calls
    // it, the program does not call it again.
    QProcess objdump;
    objdump.start(QStringLiteral("arm-none-eabi-objdump"), {QStringLiteral("-d"), folder + QStringLiteral("Blink.elf")});
    ASSERT_TRUE(objdump.waitForFinished(30000));
    const QString disassembly = QString::fromLatin1(objdump.readAllStandardOutput());
    const qsizetype calls =
        disassembly.count(QRegularExpression(QStringLiteral("\\sbl\\s+[0-9a-f]+ <SYSINIT_\\$\\$_SYSTEMINITIALIZATION>")));
    EXPECT_EQ(calls, 1) << disassembly.size();

    // A second new project in the same place asks before replacing the
    // files left there; No creates nothing.
    QFile::remove(folder + QStringLiteral("Blink.kvproj"));
    const QByteArray program = test::readFile(folder + QStringLiteral("Blink.tps"));
    // (A save question for the compiled project may come first: No too.)
    prompter.queue(core::PromptAnswer::No);
    prompter.queue(core::PromptAnswer::No);
    answered.clear();
    test::answerWizard(QStringLiteral("Blink"), projectDir.path(), device, QLatin1String(GetParam().crystal), &answered);
    form->ActionUpdater()->updateNow();
    newProject->trigger();
    EXPECT_EQ(answered, QStringLiteral("finished ") + device);
    ASSERT_FALSE(prompter.texts().isEmpty());
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("The file \"%1\" already exists. Do you want to replace it ?").arg(folder + "Blink.cfg"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Blink.kvproj")));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("Blink.tps")), program);
    EXPECT_EQ(core::CurrentProject(), nullptr);

    form->close();
    if (toolchain::CompilerMessages() == &messagesList)
        toolchain::setCompilerMessages(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Families, NewProjectCommandTest, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<TDeviceCase> &info) {
                             return std::string(info.param.device);
                         });

// The program with the shipped sample plug-in switched on: the main window
// loads it while it is made, its command in the Tools page adds a Messages
// row with the device's memory sizes, and closing the window unloads it.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "platform/ui/RibbonBar.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "shell/plugins/PluginCommands.h"
#include "shell/plugins/PluginManager.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;

namespace {

const QString SampleCommand = QStringLiteral("PluginCommand:velmora.sample.memorysizes:0");

class PluginEndToEndTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    core::RecordingPrompter prompter;
    std::unique_ptr<TApplicationContext> context;

    PluginEndToEndTest()
    {
        const QString shipped = QStringLiteral(VELMORA_INSTALL_TREE "/User/Plugins/");
        QDir().mkpath(tree.file("User/Plugins"));
        QFile::copy(shipped + QStringLiteral("SamplePlugin.so"), tree.file("User/Plugins/SamplePlugin.so"));
        QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/McuDefs/LPC1768.def"), tree.file("McuDefs/LPC1768.def"));
        // The shipped list names the sample inactive; switched on here.
        QByteArray list = test::readFile(shipped + QStringLiteral("Plugins.xml"));
        EXPECT_TRUE(list.contains("Active=\"0\""));
        list.replace("Active=\"0\"", "Active=\"1\"");
        // And one whose file is gone: told once the Messages window exists.
        list.replace("</PLUGINS>", "  <Item1 Name=\"Gone\" ID=\"gone\" Path=\"Gone.so\" Active=\"1\"/>\r\n</PLUGINS>");
        test::writeFile(tree.file("User/Plugins/Plugins.xml"), list);
        // The Messages window in its dock, as the program registers it.
        platform::ui::registerDockForm(QStringLiteral("CompilerMsgForm"), [](QWidget *parent) -> QWidget * {
            return new toolchain::ui::TCompilerMsgForm(parent);
        });
        context = std::make_unique<TApplicationContext>();
    }
    ~PluginEndToEndTest() override
    {
        context.reset();
        platform::ui::registerDockForm(QStringLiteral("CompilerMsgForm"), {});
    }

    QString makeProject()
    {
        const QString dir = tree.file(QStringLiteral("work/Blinky"));
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/Blinky.kvproj");
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(file);
        return file;
    }
};

} // namespace

TEST_F(PluginEndToEndTest, SamplePluginLoadsAddsItsRowAndUnloadsWithTheWindow)
{
    TPluginManager *plugins = PluginManager();
    ASSERT_NE(plugins, nullptr);
    auto form = std::make_unique<TMainForm>();
    form->resize(1280, 800);
    form->show();
    ASSERT_TRUE(test::waitExposed(form.get()));

    ASSERT_EQ(plugins->LoadedPlugins().size(), 1u);
    EXPECT_EQ(plugins->RegisteredPlugins().GetItem(0).PluginName, QStringLiteral("Memory Sizes"));
    QAction *command = form->findChild<QAction *>(SampleCommand);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Memory Sizes"));
    ASSERT_NE(form->findChild<QAction *>(QStringLiteral("InstallPluginButton")), nullptr);

    toolchain::TCompilerMessages *messages = toolchain::CompilerMessages();
    ASSERT_NE(messages, nullptr);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->row(0).Text, QStringLiteral("Plug-in file not found: ") + tree.file("User/Plugins/Gone.so"));
    EXPECT_EQ(messages->row(0).Kind, toolchain::MsgFailure);
    // Without a project the plug-in says so.
    command->trigger();
    ASSERT_GE(messages->count(), 1);
    EXPECT_EQ(messages->rows().last().Text, QStringLiteral("Memory Sizes: no project is open."));

    form->OpenEmbeddedProjects(false, makeProject());
    ASSERT_NE(core::CurrentProject(), nullptr);
    messages->Clear();
    // The Messages window waits in its side bar; the command's row brings it out.
    platform::ui::TDockClient *messageDock = form->dockClient(QStringLiteral("CompilerMsgForm"));
    ASSERT_NE(messageDock, nullptr);
    form->AutoHide()->slideIn();
    test::runEventLoop(50);
    ASSERT_NE(form->AutoHide()->openDock(), messageDock);
    command->trigger();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->row(0).Text, QStringLiteral("LPC1768: ROM size $80000, RAM size $8000"));
    EXPECT_EQ(messages->row(0).Kind, toolchain::MsgNote);
    EXPECT_TRUE(form->AutoHide()->openDock() == messageDock ||
                (!form->AutoHide()->isAutoHidden(messageDock) && messageDock->isVisible()));

    // What the user sees: the Tools page with the plug-in's button and the
    // Messages window with its row.
    form->RibbonBar()->setCurrentIndex(form->RibbonBar()->indexOf(form->ribbonPage(QStringLiteral("Tools"))));
    if (platform::ui::TDockClient *dock = form->dockClient(QStringLiteral("CompilerMsgForm"))) {
        dock->show();
        dock->raise();
    }
    test::runEventLoop(100);
    const QString shots = QStringLiteral("/work/wt/shots");
    if (QFileInfo(shots).isDir())
        form->grab().save(shots + QStringLiteral("/h7-sample-plugin.png"));

    // The window's end unloads the plug-in; its button goes with it.
    form.reset();
    EXPECT_TRUE(plugins->LoadedPlugins().empty());
    context.reset();
    EXPECT_EQ(PluginManager(), nullptr);
}

TEST_F(PluginEndToEndTest, InstallCommandInstallsAndSavesTheList)
{
    // Switched off again, and installed anew from elsewhere.
    test::writeFile(tree.file("User/Plugins/Plugins.xml"),
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PLUGINS Version=\"1\">\r\n</PLUGINS>\r\n");
    const QString download = tree.file(QStringLiteral("downloads/SamplePlugin.so"));
    QDir().mkpath(tree.file("downloads"));
    ASSERT_TRUE(QFile::rename(tree.file("User/Plugins/SamplePlugin.so"), download));
    auto form = std::make_unique<TMainForm>();
    EXPECT_TRUE(PluginManager()->LoadedPlugins().empty());
    setPluginFileDialog([download](QString &chosen) {
        chosen = download;
        return true;
    });
    QAction *install = form->findChild<QAction *>(QStringLiteral("InstallPluginButton"));
    ASSERT_NE(install, nullptr);
    install->trigger();
    setPluginFileDialog({});
    // The user is told that the plug-in starts with the next start.
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("The plug-in \"Memory Sizes\" is installed. It starts with the next start of Velmora."));
    EXPECT_TRUE(QFileInfo::exists(tree.file("User/Plugins/SamplePlugin.so")));
    const QByteArray list = test::readFile(tree.file("User/Plugins/Plugins.xml"));
    EXPECT_TRUE(list.contains("<Item0 Name=\"Memory Sizes\" ID=\"velmora.sample.memorysizes\" Path=\"SamplePlugin.so\" "
                              "Active=\"1\"/>"))
        << list.toStdString();
    // Installed, not yet started: its command waits for the next start.
    ASSERT_EQ(PluginManager()->LoadedPlugins().size(), 1u);
    EXPECT_TRUE(PluginManager()->RegisteredPlugins().GetItem(0).Restart);
    EXPECT_EQ(form->findChild<QAction *>(SampleCommand), nullptr);
    form.reset();
    EXPECT_TRUE(PluginManager()->LoadedPlugins().empty());
}

// The plug-ins' debugger services on a real session (gdb and cm3sim): the
// target file is the session's quoted ELF path, before, during and after
// it; a command sent through the service reaches gdb and is answered.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "shell/plugins/PluginManager.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QAction>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

class PluginDebuggerServicesTest : public test::MainWindowSessionFixture
{
};

} // namespace

TEST_F(PluginDebuggerServicesTest, TargetFileAndCommandsFollowTheSession)
{
    const QString folder = writeBlinkProject();
    auto context = std::make_unique<shell::TApplicationContext>();
    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    core::IDESettings()->ShowCompilerWindow = false;
    auto form = std::make_unique<shell::TMainForm>(folder + QStringLiteral("Blink.kvproj"));
    core::IDESettings()->DebuggerSettings.HardDebugPriority = true;
    ASSERT_TRUE(test::waitFor([] { return core::CurrentProject() != nullptr; }, 5000));
    shell::TPluginManager *plugins = shell::PluginManager();
    ASSERT_NE(plugins, nullptr);
    plugin::IIdeDebuggerServices *debuggerServices =
        plugin::queryInterface<plugin::IIdeDebuggerServices>(static_cast<plugin::IIdePathServices *>(plugins));
    ASSERT_NE(debuggerServices, nullptr);
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    ASSERT_NE(debugger, nullptr);
    EXPECT_EQ(debuggerServices->GetTargetFile(), QString());

    QAction *f8 = form->action(QStringLiteral("StartDebuggingSessionAction"));
    QAction *stop = form->action(QStringLiteral("StopDebugAction"));
    ASSERT_TRUE(f8 && stop);
    form->ActionUpdater()->updateNow();
    f8->trigger();
    ASSERT_TRUE(debugger->Running());
    ASSERT_TRUE(test::waitFor([&] { return debugger->QueuedCommands() == 0 && !debugger->StopFile().isEmpty(); }));
    const QString elf = QStringLiteral("\"") + folder + QStringLiteral("Blink.elf\"");
    EXPECT_EQ(debuggerServices->GetTargetFile(), elf);

    // One line to gdb: the command, a blank, the argument and CR LF; gdb
    // answers it.
    const qint64 before = debugger->BytesWritten();
    debuggerServices->SendCommand(QStringLiteral("print"), QStringLiteral("1+2"));
    EXPECT_TRUE(test::waitFor([&] { return debugger->QueuedCommands() == 0; }));
    EXPECT_EQ(debugger->BytesWritten() - before, qint64(QByteArrayLiteral("print 1+2\r\n").size()));
    EXPECT_TRUE(debugger->Running());

    form->ActionUpdater()->updateNow();
    stop->trigger();
    EXPECT_FALSE(debugger->Running());
    // The last session's file stays.
    EXPECT_EQ(debuggerServices->GetTargetFile(), elf);
    form.reset();
    context.reset();
    toolchain::setCompilerMessages(nullptr);
}

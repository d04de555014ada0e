// Compile flashes the HEX file after a release build only when the selected
// hardware back end can, with UseFlash and FlashAfterCompile both on; Build
// (Shift+F9) never flashes. J-Flash is a stand-in that records its
// arguments; the build is the real one.

#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/backends/JLinkDebugger.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// Runs four menu commands in one main window and tells from a log file whether the flash tool was
// started. The tool is a shell script the test writes into its own tool folder, and the log exists
// only if that script ran. Each round sets the two flags, deletes the earlier results, triggers
// the action and lets the flash job end before it looks for the log.
class CompileFlashCommandTest : public test::MainWindowSessionFixture
{
};

} // namespace

TEST_F(CompileFlashCommandTest, CompileFlashesOnlyWhenBothSettingsAreOn)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/Bin/fpcvexa")).exists());
    const QString folder = writeBlinkProject();
    const QString tools = programDir.path() + QStringLiteral("/J Link");
    QDir().mkpath(tools);
    const QString log = programDir.path() + QStringLiteral("/argv.txt");
    const QString jflash = tools + QStringLiteral("/JFlashARM");
    // Each argument gets a line of its own, so one that contains spaces can still be matched
    // whole. The redirection covers the loop, so the log appears even when there are no arguments.
    test::writeFile(jflash, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                                .arg(log)
                                .toUtf8());
    QFile::setPermissions(jflash, QFile::permissions(jflash) | QFileDevice::ExeOwner);
    test::writeFile(tools + QStringLiteral("/LPC1768.jflash"), "project");

    auto context = std::make_unique<shell::TApplicationContext>();
    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    core::IDESettings()->ShowCompilerWindow = false;
    auto form = std::make_unique<shell::TMainForm>(folder + QStringLiteral("Blink.kvproj"));
    form->show();
    ASSERT_TRUE(test::waitFor([] { return core::CurrentProject() != nullptr; }, 5000));
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    core::TDebuggerSettings &settings = core::IDESettings()->DebuggerSettings;
    settings.ToolPath = tools;
    settings.ScriptPaths = {tools};
    auto *jlink = dynamic_cast<toolchain::TJLINKDebugger *>(debugger->BackEnd(QStringLiteral("JLINK")));
    ASSERT_NE(jlink, nullptr);

    const QString hex = folder + QStringLiteral("Blink.hex");
    // The first two rows each turn one setting off; the third has both on but goes through Build,
    // so only the last expects a log.
    const struct {
        const char *action;
        bool useFlash;
        bool flashAfterCompile;
        bool flashes;
    } cases[] = {
        {"CompileAction", false, true, false},
        {"CompileAction", true, false, false},
        {"BuildAction", true, true, false},
        {"CompileProjectAction", true, true, true},
    };
    for (const auto &c : cases) {
        settings.UseFlash = c.useFlash;
        settings.FlashAfterCompile = c.flashAfterCompile;
        debugger->SelectDebugger(QStringLiteral("JLINK"));
        // Without this, the HEX file from one round would satisfy the check in the next.
        QFile::remove(hex);
        QFile::remove(log);
        QAction *a = form->action(QLatin1String(c.action));
        form->ActionUpdater()->updateNow();
        ASSERT_TRUE(a->isEnabled()) << c.action;
        a->trigger();
        EXPECT_TRUE(QFileInfo(hex).isFile()) << c.action;
        // A job that was started must end first, or a missing log could just mean the script had
        // not run yet.
        EXPECT_TRUE(test::waitFor([&] { return !jlink->flashJob().isRunning(); }, 10000));
        if (c.flashes) {
            ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(log); }, 10000)) << c.action;
            // The trailing newline makes the path match to the end of its argument.
            EXPECT_TRUE(test::readFile(log).contains("-open" + hex.toUtf8() + "\n")) << test::readFile(log).toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(log)) << c.action << " " << c.useFlash << c.flashAfterCompile;
        }
    }
    form->close();
    form.reset();
    context.reset();
    // The list is a local object, so the global pointer must not outlive it; a list registered by
    // someone else stays in place.
    if (toolchain::CompilerMessages() == &messagesList)
        toolchain::setCompilerMessages(nullptr);
}

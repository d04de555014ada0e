// The debug windows as the project commands reach them: opening a project
// loads the register viewer with its device, closing empties it, and a
// destroyed window leaves no entry behind.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "platform/InstallPaths.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/debug/ui/DebugWindowsEntries.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain::ui;

// Follows the table of callbacks through which project commands reach the tool windows. Connecting
// a window fills its entries, callToolWindow runs them, and destroying the window must clear them
// again. The table is shared by the whole process, so the test puts it back at its end.
TEST(DebugWindowsEntries, ProjectCommandsLoadAndEmptyTheWindows)
{
    platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
    // Declared before the windows, so its destructor runs after theirs and resets the table and
    // the program directory last, even if the test is left early.
    struct Restore {
        ~Restore()
        {
            core::projectToolWindows() = core::TProjectToolWindows();
            platform::setProgramDirOverride(QString());
        }
    } restore;
    core::TIDEProject project;
    project.Clear();
    project.SetDevice(QStringLiteral("LPC1313"));

    auto viewer = std::make_unique<TRegisterViewerForm>();
    auto debug = std::make_unique<TDebugWindowForm>();
    auto core = std::make_unique<TCoreRegisterForm>();
    auto breakpoints = std::make_unique<TBreakpointViewerForm>();
    ConnectToProjectCommands(viewer.get());
    ConnectToProjectCommands(debug.get());
    ConnectToProjectCommands(core.get());
    ConnectToProjectCommands(breakpoints.get());
    core::TProjectToolWindows &entries = core::projectToolWindows();

    // The row count shows that the device set above was found in the install tree; without rows
    // here, the emptiness check after clearing would prove nothing.
    core::callToolWindow(entries.LoadRegisterViewer, &project);
    EXPECT_GT(viewer->model()->rowCount(), 3);
    core::callToolWindow(entries.ClearRegisterViewer);
    EXPECT_EQ(viewer->model()->rowCount(), 0);
    // The others answer without a session.
    core::callToolWindow(entries.LoadDebugRegisters, &project);
    core::callToolWindow(entries.ClearDebugWindow);
    core::callToolWindow(entries.ResetCoreRegisters);
    core::callToolWindow(entries.RefreshBreakpoints);
    core::callToolWindow(entries.ClearBreakpoints);

    viewer.reset();
    debug.reset();
    core.reset();
    breakpoints.reset();
    // The reference still names the shared table, not a copy. An entry left set would call into a
    // destroyed window.
    EXPECT_FALSE(entries.LoadRegisterViewer || entries.ClearRegisterViewer || entries.LoadDebugRegisters
                 || entries.ClearDebugWindow || entries.ResetCoreRegisters || entries.RefreshBreakpoints
                 || entries.ClearBreakpoints);
}

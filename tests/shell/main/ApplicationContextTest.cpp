/*
 * Checks who sets the program-wide pointers and when they are cleared. The first test compares all
 * the accessors before, during and after the life of an application context. The second nests two
 * sets of test globals and checks that each scope adds only what it was given and takes only that
 * away when it ends.
 */
#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/theme/TovalekIDEThemes.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/debug/DebugSession.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::shell;

namespace {

// What the accessors point at, in start-up order.
QList<const void *> globals()
{
    // Serves only for the platform lookup. The pointer found for it outlives it in the list, but
    // is only compared, never followed.
    core::TIDEProject project;
    // The build hooks are an object, not a pointer that can be null, so their address counts only
    // once closeSourceDocument is set.
    return {core::IDETheme(),
            core::IDESettings(),
            core::ProjectGroup(),
            toolchain::TARMPlatform::of(&project),
            toolchain::BreakpointStore(),
            DocumentManager(),
            core::projectDocuments(),
            toolchain::SourceNavigator(),
            toolchain::buildHooks().closeSourceDocument ? &toolchain::buildHooks() : nullptr,
            toolchain::IDEDebugger(),
            toolchain::DebugSession()};
}

} // namespace

TEST(ApplicationContext, SetsTheProgramsGlobalsAndClearsThemAtShutdown)
{
    test::TempInstallTree tree;
    const QList<const void *> none(globals().size(), nullptr);
    // Must hold first: a global left over from another test would make the checks below mean
    // nothing.
    ASSERT_EQ(globals(), none);
    {
        TApplicationContext context;
        const QList<const void *> set = globals();
        for (int i = 0; i < set.size(); ++i)
            EXPECT_NE(set.at(i), nullptr) << "global " << i;
        // The debugger follows the program's breakpoint store; the build
        // hooks reach its simulator scripts.
        EXPECT_EQ(toolchain::IDEDebugger()->breakpointStore(), toolchain::BreakpointStore());
        EXPECT_TRUE(toolchain::buildHooks().clearSimScripts && toolchain::buildHooks().loadSimFile);
        EXPECT_EQ(core::projectDocuments(), DocumentManager());
        EXPECT_EQ(toolchain::SourceNavigator(), DocumentManager());
    }
    EXPECT_EQ(globals(), none);
}

TEST(ApplicationContext, ATestSetsOnlyWhatItBrings)
{
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    core::TIDEProjectGroup group;
    {
        test::TShellGlobals outer;
        outer.with(&store).set();
        {
            test::TShellGlobals inner;
            inner.with(&group).withARMPlatform().set();
            // Still the outer scope's store: the inner one was given none and leaves it alone.
            EXPECT_EQ(toolchain::BreakpointStore(), &store);
            EXPECT_EQ(core::ProjectGroup(), &group);
            EXPECT_EQ(core::IDESettings(), nullptr);
            EXPECT_EQ(DocumentManager(), nullptr);
            core::TIDEProject project;
            EXPECT_NE(toolchain::TARMPlatform::of(&project), nullptr);
        }
        // The end of the inner scope clears its group but not the outer scope's store.
        EXPECT_EQ(core::ProjectGroup(), nullptr);
        EXPECT_EQ(toolchain::BreakpointStore(), &store);
    }
    EXPECT_EQ(toolchain::BreakpointStore(), nullptr);
}

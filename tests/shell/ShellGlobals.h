#pragma once

// The program's globals for a test: the list the application context sets
// at start-up and clears at shutdown, pointed at the test's own objects and
// set by the same code. What a test does not bring stays unset. Declare it
// after the objects it points at, so it clears them before they go; a second
// one adds parts for a single test.
//
//     test::TShellGlobals globals;   // after `store` and `group`
//     globals.with(&store).with(&group).set();

#include "shell/main/ApplicationContext.h"

#include <memory>

namespace velmora::test {

class TShellGlobals
{
public:
    TShellGlobals &with(core::TTovalekTheme *theme) { return part(m_parts.Theme, theme); }
    TShellGlobals &with(core::TSettings *settings) { return part(m_parts.Settings, settings); }
    TShellGlobals &with(core::TIDEProjectGroup *group) { return part(m_parts.ProjectGroup, group); }
    TShellGlobals &with(toolchain::TBreakpointStore *store) { return part(m_parts.Breakpoints, store); }
    TShellGlobals &with(shell::TDocumentManager *documents) { return part(m_parts.Documents, documents); }
    TShellGlobals &with(toolchain::IDebugSession *session) { return part(m_parts.DebugSession, session); }
    TShellGlobals &withARMPlatform() { return part(m_parts.ARMPlatform, true); }
    TShellGlobals &withBuildHooks() { return part(m_parts.BuildHooks, true); }

    // Sets the parts given so far.
    TShellGlobals &set()
    {
        m_context.reset();
        m_context = std::make_unique<shell::TApplicationContext>(m_parts);
        return *this;
    }
    // Clears them in the mirror order (also when the helper goes).
    void clear() { m_context.reset(); }

private:
    template <class T> TShellGlobals &part(T &slot, T value)
    {
        slot = value;
        return *this;
    }

    shell::TApplicationContext::TParts m_parts;
    std::unique_ptr<shell::TApplicationContext> m_context;
};

} // namespace velmora::test

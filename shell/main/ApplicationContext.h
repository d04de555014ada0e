#pragma once

// The program's global objects and every global accessor that points at
// them or at what they offer (IDETheme(), IDESettings(), ProjectGroup(),
// DocumentManager(), the hooks between the subsystems, ...). This one place
// sets them at start-up, in the order below, and clears them at shutdown in
// the mirror order. The program's context makes every object; a test's
// context points the same list at the test's own objects and leaves the
// parts it does not bring unset (tests/shell/ShellGlobals.h).
//
// Start-up order:
//  1. the colour theme                IDETheme()
//  2. the settings object             IDESettings()
//  3. the project group               ProjectGroup(), the group's save dialog
//  4. the ARM platform                projects' platform factory, the device
//                                     library and compiler directives hooks
//  5. the breakpoint store            BreakpointStore()
//  6. the document manager            DocumentManager(), the project group's
//                                     documents, the Messages list's source
//                                     navigator, the devices' web page opener
//  7. the build's hooks               closing a generated source document
//  8. the debugger                    IDEDebugger(), following the breakpoint
//                                     store; the build's simulator-script hooks
//  9. the debug session               DebugSession() (the program's: the
//                                     shell adapter over the debugger)
// 10. the code tools                  CodeCompletionEngine()
// 11. the plug-in manager             PluginManager() (its plug-ins load
//                                     with the main window)
// Shutdown: 11 to 1 (the plug-ins are unloaded first); the current project is forgotten with the group. Each
// object the context made is freed right after its accessors are cleared,
// so the documents go before the store they hand their breakpoints back to.

#include "core/project/ProjectDefinitionUnit.h"

#include <memory>

namespace velmora::core {
class TSettings;
class TTovalekTheme;
} // namespace velmora::core

namespace velmora::codetools {
class TCodeCompletionEngine;
} // namespace velmora::codetools

namespace velmora::toolchain {
class IDebugSession;
class TBreakpointStore;
class TIDEDebugger;
} // namespace velmora::toolchain

namespace velmora::shell {

class TDocumentManager;
class TDebugSessionAdapter;
class TPluginManager;

class TApplicationContext
{
public:
    // What the globals point at; a part left empty is neither set nor cleared.
    struct TParts {
        core::TTovalekTheme *Theme = nullptr;
        core::TSettings *Settings = nullptr;
        core::TIDEProjectGroup *ProjectGroup = nullptr;
        core::TSaveDialogHook ProjectGroupSaveDialog;
        bool ARMPlatform = false;
        toolchain::TBreakpointStore *Breakpoints = nullptr;
        TDocumentManager *Documents = nullptr;
        bool BuildHooks = false;
        toolchain::TIDEDebugger *Debugger = nullptr;
        toolchain::IDebugSession *DebugSession = nullptr;
        codetools::TCodeCompletionEngine *CodeCompletion = nullptr;
        TPluginManager *Plugins = nullptr;
    };

    // The program: makes every object and sets everything.
    TApplicationContext();
    // Sets the given parts (owned by the caller).
    explicit TApplicationContext(const TParts &parts);
    ~TApplicationContext();
    TApplicationContext(const TApplicationContext &) = delete;
    TApplicationContext &operator=(const TApplicationContext &) = delete;

    const TParts &Parts() const { return m_parts; }

private:
    void start();
    void stop();

    TParts m_parts;
    // The objects of the program's context.
    std::unique_ptr<core::TTovalekTheme> m_theme;
    std::unique_ptr<core::TSettings> m_settings;
    std::unique_ptr<core::TIDEProjectGroup> m_projectGroup;
    std::unique_ptr<toolchain::TBreakpointStore> m_breakpointStore;
    std::unique_ptr<TDocumentManager> m_documentManager;
    std::unique_ptr<toolchain::TIDEDebugger> m_debugger;
    std::unique_ptr<TDebugSessionAdapter> m_debugSession;
    std::unique_ptr<codetools::TCodeCompletionEngine> m_codeCompletion;
    std::unique_ptr<TPluginManager> m_pluginManager;
};

} // namespace velmora::shell

#pragma once

// The tool windows that show the current project (quick configuration,
// library explorer, register viewer, debug window, core registers,
// breakpoint list, code explorer, bookmarks), as the main window's project
// commands reach them. Each window's unit installs its entries when the
// window exists; an entry left empty does nothing, so the commands run the
// same with or without the window.

#include <functional>
#include <utility>

namespace velmora::core {

class TIDEProject;

struct TProjectToolWindows {
    // The quick configuration: show the project's start-up properties and
    // its manual mode (the project's manual-SysInit flag); empty it.
    std::function<void(TIDEProject *project)> LoadQuickConfiguration;
    std::function<void()> ClearQuickConfiguration;
    // Switches the quick configuration to or from its manual mode.
    std::function<void(bool manual)> SetQuickConfigurationManualMode;
    // The library explorer: the libraries of the project's device.
    std::function<void(TIDEProject *project)> LoadLibraryExplorer;
    std::function<void()> ClearLibraryExplorer;
    // The register viewer for the project's device.
    std::function<void(TIDEProject *project)> LoadRegisterViewer;
    std::function<void()> ClearRegisterViewer;
    // The debug window's register list.
    std::function<void(TIDEProject *project)> LoadDebugRegisters;
    std::function<void()> ClearDebugWindow;
    std::function<void()> ResetCoreRegisters;
    std::function<void()> RefreshBreakpoints;
    std::function<void()> ClearBreakpoints;
    std::function<void()> ClearCodeExplorer;
    std::function<void()> ClearBookmarks;
};

// The program's entries (one set for the run).
TProjectToolWindows &projectToolWindows();

// Calls an entry when it is installed.
template <class F, class... A> void callToolWindow(const F &entry, A &&...args)
{
    if (entry)
        entry(std::forward<A>(args)...);
}

} // namespace velmora::core

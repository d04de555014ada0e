#pragma once

// The twelve dockable tool windows of the main window, in their order of
// creation (which is also the index of their icon). Each window's content is
// supplied by its own unit through platform/ui/DockClient.h
// (registerDockForm with the form name below); until then its dock holds an
// empty page with its caption.

#include <Qt>

#include <array>

namespace velmora::shell {

struct TDockFormInfo {
    int index;
    const char *formName;  // the global's name, also the window's name in the layout file
    const char *caption;
    Qt::DockWidgetArea panel;  // default panel
    int viewTag;               // tag of its View page button
    const char *icon;          // resources/icons/<icon>.svg
    // The default layout stacks a panel's windows in one or two tab groups
    // (0 first, 1 below or beside it); `front` is the tab shown first.
    int stack;
    bool front;
};

inline constexpr int DockFormCount = 12;

inline constexpr std::array<TDockFormInfo, DockFormCount> DockForms = {{
    {0, "MacroEditorForm", "Macro Editor", Qt::RightDockWidgetArea, 730, "macro-editor", 0, false},
    {1, "CompilerMsgForm", "Messages", Qt::BottomDockWidgetArea, 750, "messages", 0, true},
    {2, "CodeExplorerForm", "Code Explorer", Qt::RightDockWidgetArea, 710, "code-explorer", 0, true},
    {3, "LibraryExplorerForm", "Library Explorer", Qt::RightDockWidgetArea, 720, "library-explorer", 0, false},
    {4, "ProjectManagerForm", "Project Manager", Qt::LeftDockWidgetArea, 700, "project-manager", 0, true},
    {5, "QuickDeviceStartupConfigurationForm", "Quick Configuration", Qt::LeftDockWidgetArea, 740, "quick-config", 1, true},
    {6, "BookMarkEditorForm", "Bookmarks", Qt::LeftDockWidgetArea, 760, "bookmarks", 1, false},
    {7, "RegisterViewerForm", "Register Viewer", Qt::RightDockWidgetArea, 770, "register-viewer", 1, true},
    {8, "DebugWindowForm", "Debug Window", Qt::RightDockWidgetArea, 780, "debug-window", 1, false},
    {9, "CoreRegisterForm", "Core Registers", Qt::RightDockWidgetArea, 790, "core-registers", 1, false},
    {10, "BreakpointViewerForm", "Breakpoint List", Qt::RightDockWidgetArea, 800, "breakpoint-list", 1, false},
    {11, "EventLogForm", "Events Log", Qt::BottomDockWidgetArea, 810, "events-log", 0, false},
}};

// The index of the window named by a View button's tag, or -1.
inline constexpr int dockFormIndexOfTag(int tag)
{
    for (const TDockFormInfo &info : DockForms)
        if (info.viewTag == tag)
            return info.index;
    return -1;
}

// Default panel sizes.
inline constexpr int DefaultRightPanelWidth = 400;
inline constexpr int DefaultLeftPanelWidth = 300;
inline constexpr int DefaultBottomPanelHeight = 140;

} // namespace velmora::shell

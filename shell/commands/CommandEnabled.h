#pragma once

// When the main window's project, file, build, debug and flash commands may
// run. The state is a snapshot taken when the program is idle (or a menu
// opens); the rule is a pure function of it, so a test can go through every
// command and every state that flips it without a window.
//
// Busy stands for an operation under way that answers questions or waits
// for a child process while events still arrive (opening or closing
// projects, a build, a flash operation, a session starting): the commands
// that would collide with it are disabled until it ends. Stop, the step
// commands and F9 while a session runs never collide.
//
// Qt Core only.

#include <QString>

namespace velmora::shell {

enum class TMainCommand : int {
    // Projects and files
    NewProject,
    NewUnit,
    CreateGroup,
    Open,
    OpenProject, // "Recent Project", its button part
    NewTask,
    AddProject,  // the "Add Project" button (opens its drop-down)
    AddExistingProject,
    AddNewProject,
    RemoveProject,
    CloseAll,
    Save,
    SaveDocumentAs,
    SaveProjectAs,
    SaveAll,
    // Build, debug and flash
    Compile,        // F9
    CompileButtons, // the two "Compile Project" buttons
    Build,          // Shift+F9
    StartDebugging, // F8
    Simulator,
    HardDebug,
    Stop,
    Step,
    StepInto,
    StepInstruction,
    Continue,
    FlashErase,
    FlashWrite,
    FlashRead,
    FlashVerify,
    StartupConfig,
    ProjectOptions,
    Clean,
    Count
};

struct TCommandState {
    // The project group.
    bool GroupOpened = false;
    int ProjectCount = 0;
    bool GroupModified = false; // the group or one of its projects
    // The project manager has a project selected.
    bool ProjectSelected = false;
    bool HasCurrentProject = false;
    bool ManualSysInit = false; // the current project keeps its SysInit by hand
    // Documents: some tab other than the welcome page; some source editor tab.
    bool HasDocumentTab = false;
    bool HasSourceEditorTab = false;
    int ActiveDocumentClass = -1; // -1: no active document
    int ActiveSourceKind = 0;
    bool DocumentModified = false; // some document
    // Debugging.
    bool SessionRunning = false;
    bool HardwareBackEnd = false; // a hardware back end is selected
    bool BackEndCanFlash = false; // it can program flash
    bool UseFlash = false;        // and its UseFlash setting is on
    bool Busy = false;
};

bool CommandEnabled(TMainCommand command, const TCommandState &state);

// The main window's action of a command ("CompileAction", ...).
QString CommandActionName(TMainCommand command);

} // namespace velmora::shell

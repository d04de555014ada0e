/*
 * Decides from a snapshot of the shell's state whether a main command may run, and gives the name
 * of the action that stands for it. CommandEnabled first applies the busy state as a common gate
 * and then the command's own rule. Both functions depend only on their arguments, so they can be
 * called at any time and in any order.
 */
#include "shell/commands/CommandEnabled.h"

namespace velmora::shell {

namespace {

// The document manager's class of a source editor.
constexpr int kSourceEditor = 1;

// Lists the commands that stay possible while the shell is busy. The default is true, so a command
// added to the enum is blocked during that time until it is named here.
bool collidesWithBusy(TMainCommand command)
{
    switch (command) {
    case TMainCommand::Save:
    case TMainCommand::SaveDocumentAs:
    case TMainCommand::Stop:
    case TMainCommand::Step:
    case TMainCommand::StepInto:
    case TMainCommand::StepInstruction:
    case TMainCommand::Continue:
        return false;
    default:
        return true;
    }
}

} // namespace

bool CommandEnabled(TMainCommand command, const TCommandState &s)
{
    // F9 and F8 only send a gdb command while a session runs.
    const bool sessionCommand =
        s.SessionRunning && (command == TMainCommand::Compile || command == TMainCommand::StartDebugging);
    // Passing this gate is not yet permission. Busy with a session running, Compile goes on to its
    // own rule and still needs a project, while Build is refused here.
    if (s.Busy && collidesWithBusy(command) && !sessionCommand)
        return false;
    const bool project = s.HasCurrentProject;
    // Used by the commands that must not start during a debugging session.
    const bool idleProject = project && !s.SessionRunning;
    switch (command) {
    case TMainCommand::NewProject:
    case TMainCommand::NewUnit:
    case TMainCommand::CreateGroup:
    case TMainCommand::Open:
    case TMainCommand::OpenProject:
    case TMainCommand::NewTask:
        return true;
    case TMainCommand::AddProject:
    case TMainCommand::AddExistingProject:
    case TMainCommand::AddNewProject:
        return s.GroupOpened;
    case TMainCommand::RemoveProject:
        // The count must be above 1, so the last project of a group cannot be removed: with one
        // project the answer is false even if it is selected.
        return s.GroupOpened && s.ProjectCount > 1 && s.ProjectSelected;
    case TMainCommand::CloseAll:
        return s.HasDocumentTab || s.GroupOpened;
    case TMainCommand::Save:
        return project || s.HasSourceEditorTab;
    case TMainCommand::SaveDocumentAs:
        return s.ActiveDocumentClass == kSourceEditor &&
               (s.ActiveSourceKind == 2 || s.ActiveSourceKind == 3 || s.ActiveSourceKind == 5);
    case TMainCommand::SaveProjectAs:
        return s.GroupOpened && s.ProjectSelected;
    case TMainCommand::SaveAll:
        return s.DocumentModified || s.GroupModified;
    case TMainCommand::Compile:
    case TMainCommand::StartDebugging:
        // Unlike the build commands below, these two stay enabled during a session.
        return project;
    case TMainCommand::CompileButtons:
    case TMainCommand::Build:
    case TMainCommand::Simulator:
        return idleProject;
    case TMainCommand::HardDebug:
        return idleProject && s.HardwareBackEnd;
    case TMainCommand::Stop:
    case TMainCommand::Step:
    case TMainCommand::StepInto:
    case TMainCommand::StepInstruction:
    case TMainCommand::Continue:
        return project && s.SessionRunning;
    case TMainCommand::FlashErase:
    case TMainCommand::FlashWrite:
    case TMainCommand::FlashRead:
    case TMainCommand::FlashVerify:
        // The four flash commands share one rule: no session, a hardware back end that can flash,
        // and flash use switched on. One missing condition disables them all.
        return idleProject && s.HardwareBackEnd && s.BackEndCanFlash && s.UseFlash;
    case TMainCommand::StartupConfig:
        return project && !s.ManualSysInit;
    case TMainCommand::ProjectOptions:
    case TMainCommand::Clean:
        return project;
    // Count is the number of commands, not a command. Naming it instead of writing a default lets
    // compilers warn when a new enumerator has no case; it ends in the false below.
    case TMainCommand::Count:
        break;
    }
    return false;
}

QString CommandActionName(TMainCommand command)
{
    // Indexed by the enum's value, so the order must follow TMainCommand. A new command needs its
    // name at the same position as its enumerator.
    static const char *const names[] = {
        "NewProjectButton",   "NewUnitButton",       "CreateGroupButton",     "OpenProjectButton",
        "OpenDocumentsButton", "NewTaskAction",      "AddProjectButton",      "AddExistingProjectAction",
        "AddNewProjectAction", "RemoveProjectAction", "CloseAllAction",       "SaveAction",
        "SaveDocumentAsAction", "SaveProjectAsAction", "SaveAllAction",       "CompileAction",
        "CompileProjectAction", "BuildAction",        "StartDebuggingSessionAction", "StartSimulationAction",
        "StartHardDebugAction", "StopDebugAction",    "StepDebugAction",      "StepIntoDebugAction",
        "NextLineDebugAction", "ContinueDebugAction", "FlashEraseAction",     "FlashWriteAction",
        "FlashReadAction",     "FlashVerifyAction",   "ShowProjectConfigAction", "ShowProjectOptionsAction",
        "CleanAction",
    };
    // Catches a missing or surplus name when compiling, but not two names in the wrong order.
    static_assert(sizeof(names) / sizeof(names[0]) == size_t(TMainCommand::Count), "one name per command");
    const int i = int(command);
    // Count itself and values outside the enum give a null string instead of reading past the
    // table.
    return i >= 0 && i < int(TMainCommand::Count) ? QString::fromLatin1(names[i]) : QString();
}

} // namespace velmora::shell

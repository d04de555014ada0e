#pragma once

namespace velmora::shell {

class TMainForm;

// The main window's commands that open projects and sources, and that build
// the current project; each connects to its ribbon action and gives the
// action its enabling rule.
void InstallOpenCommands(TMainForm *form);
void InstallBuildCommands(TMainForm *form);
// The debug session commands (F8, Stop, the step commands), the selected
// hardware back end and the label naming the active one.
void InstallDebugCommands(TMainForm *form);

} // namespace velmora::shell

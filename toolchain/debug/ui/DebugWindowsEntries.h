#pragma once

// The debug windows as the project commands reach them: opening, selecting
// and closing a project load or empty the register viewer, the debug
// window's register list, the core registers and the breakpoint list. Each
// Connect makes its window the one the entries call; the entries are removed
// again when the window is destroyed.

namespace velmora::toolchain::ui {

class TBreakpointViewerForm;
class TCoreRegisterForm;
class TDebugWindowForm;
class TRegisterViewerForm;

void ConnectToProjectCommands(TRegisterViewerForm *form);
void ConnectToProjectCommands(TDebugWindowForm *form);
void ConnectToProjectCommands(TCoreRegisterForm *form);
void ConnectToProjectCommands(TBreakpointViewerForm *form);

} // namespace velmora::toolchain::ui

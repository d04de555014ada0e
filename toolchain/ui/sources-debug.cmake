# The debug windows: the value editor, the register windows, the breakpoint
# windows and the debug window.
list(APPEND VELMORA_SOURCES
  DebugValueEditorUnit.h DebugValueEditorUnit.cpp
  CoreRegisterUnit.h CoreRegisterUnit.cpp
  DebugEditors.h DebugEditors.cpp
  BreakpointPropertiesUnit.h BreakpointPropertiesUnit.cpp
  BreakpointViewerUnit.h BreakpointViewerUnit.cpp
  RegisterViewerUnit.h RegisterViewerUnit.cpp
  DebugWindowUnit.h DebugWindowUnit.cpp
  DebugWindowsEntries.h DebugWindowsEntries.cpp)

# The debug windows: the value editor, the register windows and the debug
# window.
list(APPEND VELMORA_SOURCES
  DebugValueEditorUnit.h DebugValueEditorUnit.cpp CoreRegisterUnit.h
  CoreRegisterUnit.cpp DebugEditors.h DebugEditors.cpp RegisterViewerUnit.h
  RegisterViewerUnit.cpp DebugWindowUnit.h DebugWindowUnit.cpp DebugWindowsEntries.h
  DebugWindowsEntries.cpp)

# The debug session driver and its back ends: gdb as a child process, the
# session model the debug windows show, the GDB servers and the simulator.
list(APPEND VELMORA_SOURCES
  debug/EmbeddedDebuggerUtils.h debug/EmbeddedDebuggerUtils.cpp
  debug/DebugSessionModel.h debug/DebugSessionModel.cpp
  debug/IDEDebuggerUnit.h debug/IDEDebuggerUnit.cpp)

# The debugger: gdb's output read into records, the simulator scripts that end
# a peripheral's polling loop, the session driver with gdb as a child process,
# the session model the debug windows show, and what the windows ask of the
# session (its state, the names it can show, gdb requests answered through
# handlers).
list(APPEND VELMORA_SOURCES
  GdbOutputParser.h GdbOutputParser.cpp EmbeddedSimulatorUtils.h
  EmbeddedSimulatorUtils.cpp EmbeddedDebuggerUtils.h EmbeddedDebuggerUtils.cpp
  DebugSessionModel.h DebugSessionModel.cpp IDEDebuggerUnit.h IDEDebuggerUnit.cpp
  DebugSession.h DebugSession.cpp)

# The debugger's pieces that need no process: gdb's output read into records,
# and the simulator scripts that end a peripheral's polling loop.
list(APPEND VELMORA_SOURCES
  debug/GdbOutputParser.h debug/GdbOutputParser.cpp
  debug/EmbeddedSimulatorUtils.h debug/EmbeddedSimulatorUtils.cpp)

# The debugger's hardware back ends and the flash operations: J-Flash and
# OpenOCD command lines, and the jobs that run them.
list(APPEND VELMORA_SOURCES
  debug/EmbeddedFlashUtils.h debug/EmbeddedFlashUtils.cpp)
# The hardware back ends over the debugger's base (EmbeddedDebuggerUtils).
list(APPEND VELMORA_SOURCES
  debug/JLinkDebugger.h debug/JLinkDebugger.cpp
  debug/OpenOCDDebugger.h debug/OpenOCDDebugger.cpp)

# The debugger's hardware back ends over its base (EmbeddedDebuggerUtils)
# and the flash operations: J-Flash and OpenOCD command lines, and the jobs
# that run them.
list(APPEND VELMORA_SOURCES
  EmbeddedFlashUtils.h EmbeddedFlashUtils.cpp JLinkDebugger.h JLinkDebugger.cpp
  OpenOCDDebugger.h OpenOCDDebugger.cpp)

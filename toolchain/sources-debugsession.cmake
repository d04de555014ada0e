# What the windows ask of the debug session: its state, the names it can
# show, and gdb requests answered through handlers.
list(APPEND VELMORA_SOURCES
  debug/DebugSession.h debug/DebugSession.cpp)

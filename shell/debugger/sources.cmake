# The debug session as the editors and windows see it.
list(APPEND VELMORA_SOURCES
  DebugSessionAdapter.h DebugSessionAdapter.cpp)

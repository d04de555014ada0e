# The breakpoint list and the breakpoint properties window.
list(APPEND VELMORA_SOURCES
  BreakpointPropertiesUnit.h BreakpointPropertiesUnit.cpp BreakpointViewerUnit.h
  BreakpointViewerUnit.cpp)

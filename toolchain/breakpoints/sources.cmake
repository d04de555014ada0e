# The user's source breakpoints, kept for the debugger and shown by the
# editors' gutters and the breakpoint list.
list(APPEND VELMORA_SOURCES
  BreakpointStore.h BreakpointStore.cpp)

# The Help Center window.
list(APPEND VELMORA_SOURCES
  HelpViewerUnit.h HelpViewerUnit.cpp)

# The Messages window.
list(APPEND VELMORA_SOURCES
  CompilerMsgForm.h CompilerMsgForm.cpp)

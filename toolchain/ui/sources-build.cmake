# The Messages window and the build window.
list(APPEND VELMORA_SOURCES
  CompilerMsgForm.h CompilerMsgForm.cpp
  CompilerWindowForm.h CompilerWindowForm.cpp)

# The build window.
list(APPEND VELMORA_SOURCES
  CompilerWindowForm.h CompilerWindowForm.cpp)

# The compiler's and the tools' messages read into rows.
list(APPEND VELMORA_SOURCES
  CompilerMsgUnit.h CompilerMsgUnit.cpp)

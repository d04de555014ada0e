list(APPEND VELMORA_SOURCES CompilerMsgUnit.h CompilerMsgUnit.cpp)

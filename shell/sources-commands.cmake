list(APPEND VELMORA_SOURCES MainCommands.h MainCommands.cpp)

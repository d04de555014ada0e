list(APPEND VELMORA_SOURCES ProjectServiceCommands.h ProjectServiceCommands.cpp)
list(APPEND VELMORA_SOURCES RepositoryCommands.h RepositoryCommands.cpp)

list(APPEND VELMORA_SOURCES ProjectServiceCommands.h ProjectServiceCommands.cpp)
list(APPEND VELMORA_SOURCES RepositoryCommands.h RepositoryCommands.cpp)
list(APPEND VELMORA_SOURCES ExternalTools.h ExternalTools.cpp)
list(APPEND VELMORA_SOURCES AppOptionsUnit.h AppOptionsUnit.cpp)

list(APPEND VELMORA_SOURCES ProjectDefinitionUnit.h ProjectDefinitionUnit.cpp)
list(APPEND VELMORA_SOURCES FileOpenRules.h FileOpenRules.cpp)

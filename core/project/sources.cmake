# The project model (its file, groups and options) and which files open as what.
list(APPEND VELMORA_SOURCES
  ProjectDefinitionUnit.h ProjectDefinitionUnit.cpp FileOpenRules.h FileOpenRules.cpp)

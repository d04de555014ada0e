# The build of a project into a HEX file.
list(APPEND VELMORA_SOURCES
  CompilerWindowUnit.h CompilerWindowUnit.cpp)

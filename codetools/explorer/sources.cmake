# The code explorer's outline.
list(APPEND VELMORA_SOURCES
  PascalCodeExplorer.h PascalCodeExplorer.cpp)

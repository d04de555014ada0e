# Library descriptions and the library index.
list(APPEND VELMORA_SOURCES
  EmbeddedLibraryUnit.h EmbeddedLibraryUnit.cpp EmbeddedLibraryUtils.h
  EmbeddedLibraryUtils.cpp)

# The text search engine of the editor's search, replace and quick search.
list(APPEND VELMORA_SOURCES
  TextSearch.h TextSearch.cpp)

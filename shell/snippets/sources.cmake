# The snippet manager and its snippet dialog.
list(APPEND VELMORA_SOURCES
  SnippetManagementUnit.h SnippetManagementUnit.cpp)

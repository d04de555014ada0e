# The editing commands of the Code page and the editor menu, search and
# replace, the bookmark and macro windows.
list(APPEND VELMORA_SOURCES
  EditorCommandRules.h EditorCommandRules.cpp)

# The editing commands of the Code page and the editor menu, search and
# replace, the bookmark and macro windows.
list(APPEND VELMORA_SOURCES
  EditorCommandRules.h EditorCommandRules.cpp ModalRunner.h ModalRunner.cpp SearchUnit.h
  SearchUnit.cpp EditorCommands.h EditorCommands.cpp BookmarkEditorUnit.h
  BookmarkEditorUnit.cpp MacroEditorUnit.h MacroEditorUnit.cpp)

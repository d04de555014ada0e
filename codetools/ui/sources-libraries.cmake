# The library explorer and the library function editor, with their pictures.
list(APPEND VELMORA_SOURCES
  LibraryExplorerForm.h LibraryExplorerForm.cpp
  LibraryFunctionEditorForm.h LibraryFunctionEditorForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../resources/library.qrc)

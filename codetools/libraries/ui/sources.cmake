# The library explorer and the library function editor, with their pictures.
list(APPEND VELMORA_SOURCES
  LibraryExplorerForm.h LibraryExplorerForm.cpp LibraryFunctionEditorForm.h
  LibraryFunctionEditorForm.cpp ${PROJECT_SOURCE_DIR}/resources/library.qrc)

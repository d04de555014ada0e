# The code explorer window and its pictures.
list(APPEND VELMORA_SOURCES
  CodeExplorerForm.h CodeExplorerForm.cpp ${PROJECT_SOURCE_DIR}/resources/codetools.qrc)

# The code explorer window and its pictures.
list(APPEND VELMORA_SOURCES CodeExplorerForm.h CodeExplorerForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../resources/codetools.qrc)

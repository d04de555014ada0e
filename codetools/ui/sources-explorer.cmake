# The code explorer window.
list(APPEND VELMORA_SOURCES CodeExplorerForm.h CodeExplorerForm.cpp)

# The project options dialog.
list(APPEND VELMORA_SOURCES ProjectOptionsUnit.h ProjectOptionsUnit.cpp)

# Ribbon bar, dock windows and their layout file, idle command enabling.
list(APPEND VELMORA_SOURCES
  RibbonBar.h RibbonBar.cpp
  DockClient.h DockClient.cpp
  ActionUpdater.h ActionUpdater.cpp)

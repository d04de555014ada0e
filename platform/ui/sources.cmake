# Ribbon bar, dock windows and their layout file, idle command enabling.
list(APPEND VELMORA_SOURCES
  RibbonBar.h RibbonBar.cpp
  DockClient.h DockClient.cpp
  DockLayout.h DockLayout.cpp
  AutoHide.h AutoHide.cpp
  WindowGeometry.h WindowGeometry.cpp
  ActionUpdater.h ActionUpdater.cpp
  RefusedResource.h)

# Popup menus that report when they close.
list(APPEND VELMORA_SOURCES PopupListEx.h PopupListEx.cpp)

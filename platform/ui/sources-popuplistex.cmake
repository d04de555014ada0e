# Popup menus that report when they close.
list(APPEND VELMORA_SOURCES PopupListEx.h PopupListEx.cpp)

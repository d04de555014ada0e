# The colour themes.
list(APPEND VELMORA_SOURCES
  TovalekIDEThemes.h TovalekIDEThemes.cpp)

list(APPEND VELMORA_SOURCES ThemeStyle.h ThemeStyle.cpp ThemeDelegates.h ThemeDelegates.cpp
  theme/velmora_theme.qrc)

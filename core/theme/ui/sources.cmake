# The theme applied to widgets: the style, the painted delegates and their pictures.
list(APPEND VELMORA_SOURCES
  ThemeStyle.h ThemeStyle.cpp ThemeDelegates.h ThemeDelegates.cpp
  theme/velmora_theme.qrc)

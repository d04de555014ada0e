list(APPEND VELMORA_SOURCES TovalekIDEThemes.h TovalekIDEThemes.cpp
  ApplicationSettings.h ApplicationSettings.cpp
  EditorSettings.h EditorSettings.cpp
  ToolsSettings.h ToolsSettings.cpp
  CodeAssistSettings.h CodeAssistSettings.cpp)

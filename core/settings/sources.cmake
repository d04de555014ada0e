# The program's settings: the general, editor, tools and code-assist options.
list(APPEND VELMORA_SOURCES
  ApplicationSettings.h ApplicationSettings.cpp EditorSettings.h EditorSettings.cpp
  ToolsSettings.h ToolsSettings.cpp CodeAssistSettings.h CodeAssistSettings.cpp)

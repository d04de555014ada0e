# The Tools page's commands that open the terminals, the converter and the
# chart, and the user's external tools.
list(APPEND VELMORA_SOURCES
  ToolsCommands.h ToolsCommands.cpp ExternalTools.h ExternalTools.cpp)

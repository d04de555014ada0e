# The Tools page's commands that open the terminals, the converter and the chart.
list(APPEND VELMORA_SOURCES ToolsCommands.h ToolsCommands.cpp)

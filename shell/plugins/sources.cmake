# The plug-in manager (the IDE side of the plug-in interface) and the main
# window's plug-in commands.
list(APPEND VELMORA_SOURCES
  PluginManager.h PluginManager.cpp PluginCommands.h PluginCommands.cpp)

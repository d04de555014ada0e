# The help viewer's page providers: help store pages and library reference
# pages, and the help store's navigation map.
list(APPEND VELMORA_SOURCES
  HelpConnections.h HelpConnections.cpp HelpMap.h HelpMap.cpp)

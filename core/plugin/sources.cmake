# The plug-in interface: one header that plug-ins compile against with Qt Core
# and nothing else of the program.
if(NOT TARGET velmora_plugin_api)
  add_library(velmora_plugin_api INTERFACE)
  # Only this folder: a plug-in includes "VelmoraPlugin.h" and no other header of ours.
  target_include_directories(velmora_plugin_api INTERFACE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(velmora_plugin_api INTERFACE Qt6::Core)
endif()
list(APPEND VELMORA_SOURCES VelmoraPlugin.h)

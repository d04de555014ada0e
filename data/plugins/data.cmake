# The sample plug-in, built against the plug-in interface alone and put into
# User/Plugins/ with a plug-in list that names it inactive. The list is copied
# again only when its source changes, so a list the program saved in a
# development tree stays.
add_library(velmora_sample_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/sample/SamplePlugin.cpp)
target_link_libraries(velmora_sample_plugin PRIVATE velmora_plugin_api)
set_target_properties(velmora_sample_plugin PROPERTIES
  PREFIX "" OUTPUT_NAME SamplePlugin AUTOMOC OFF
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${VELMORA_INSTALL_TREE}/User/Plugins)
velmora_warnings(velmora_sample_plugin)
add_dependencies(velmora_data velmora_sample_plugin)

set(plugin_list_source ${CMAKE_CURRENT_LIST_DIR}/Plugins.xml)
set(plugin_list_target ${VELMORA_INSTALL_TREE}/User/Plugins/Plugins.xml)
add_custom_command(OUTPUT ${plugin_list_target}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_INSTALL_TREE}/User/Plugins
  COMMAND ${CMAKE_COMMAND} -E copy ${plugin_list_source} ${plugin_list_target}
  DEPENDS ${plugin_list_source}
  COMMENT "Plug-in list"
  VERBATIM)
add_custom_target(velmora_plugin_list DEPENDS ${plugin_list_target})
add_dependencies(velmora_data velmora_plugin_list)

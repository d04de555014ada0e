# The help store Help.hlp beside the program: every page, picture and style
# sheet of data/help/ as a record named after the file, and the navigation
# map from map.txt (velmora-data pack-help).
file(GLOB_RECURSE help_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*)
list(REMOVE_ITEM help_files ${CMAKE_CURRENT_LIST_DIR}/data.cmake)
set(help_store ${VELMORA_INSTALL_TREE}/Help.hlp)
add_custom_command(OUTPUT ${help_store}
  COMMAND $<TARGET_FILE:velmora-data> pack-help ${help_store} ${CMAKE_CURRENT_LIST_DIR}
  DEPENDS ${help_files} velmora-data
  COMMENT "Packing the help store Help.hlp"
  VERBATIM)
add_custom_target(velmora_help_store DEPENDS ${help_store})
add_dependencies(velmora_data velmora_help_store)

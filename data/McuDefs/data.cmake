# Device definitions: McuDefs/<DEVICE>.def in the installation tree for every
# device source in devices/. Each is assembled into component text (the
# register declarations of registers/ pulled in where the source includes
# them), checked, and stored as one zlib stream.
set(mcudefs_gen ${CMAKE_BINARY_DIR}/data/McuDefs)
file(MAKE_DIRECTORY ${mcudefs_gen})
file(GLOB mcudefs_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/devices/*.txt)
file(GLOB mcudefs_registers CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/registers/*.inc)
list(SORT mcudefs_sources)

set(mcudefs_outputs)
foreach(source ${mcudefs_sources})
  get_filename_component(device ${source} NAME_WE)
  set(text ${mcudefs_gen}/${device}.txt)
  set(def ${VELMORA_INSTALL_TREE}/McuDefs/${device}.def)
  add_custom_command(OUTPUT ${def}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${text} -P ${CMAKE_CURRENT_LIST_DIR}/assemble.cmake
    COMMAND $<TARGET_FILE:velmora-data> check-component ${text}
    COMMAND $<TARGET_FILE:velmora-data> compress ${text} ${def}
    DEPENDS ${source} ${mcudefs_registers} ${CMAKE_CURRENT_LIST_DIR}/assemble.cmake velmora-data
    COMMENT "Device definition ${device}.def"
    VERBATIM)
  list(APPEND mcudefs_outputs ${def})
endforeach()
add_custom_target(velmora_mcudefs DEPENDS ${mcudefs_outputs})
add_dependencies(velmora_data velmora_mcudefs)

# OpenOCD's configuration for the devices: one script per device family in
# OpenOCD/ of the installation tree. The adapter is given before the script
# on OpenOCD's command line, the device's flash size as FLASHSIZE.
file(GLOB openocd_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cfg)
set(openocd_outputs)
foreach(source ${openocd_scripts})
  get_filename_component(name ${source} NAME)
  set(target ${VELMORA_INSTALL_TREE}/OpenOCD/${name})
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    DEPENDS ${source}
    COMMENT "OpenOCD script ${name}"
    VERBATIM)
  list(APPEND openocd_outputs ${target})
endforeach()
add_custom_target(velmora_openocd_scripts DEPENDS ${openocd_outputs})
add_dependencies(velmora_data velmora_openocd_scripts)

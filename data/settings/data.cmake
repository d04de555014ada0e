# The editor, tool and code-assist settings the installation ships, copied
# beside the program. A file is copied again only when its source changes, so
# options saved in a development tree stay until the shipped file changes.
set(settings_files EditorSettings.xml Tools.xml CodeAssist.xml)
set(settings_outputs)
foreach(name ${settings_files})
  set(source ${CMAKE_CURRENT_LIST_DIR}/${name})
  set(target ${VELMORA_INSTALL_TREE}/${name})
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    DEPENDS ${source}
    COMMENT "Settings file ${name}"
    VERBATIM)
  list(APPEND settings_outputs ${target})
endforeach()
add_custom_target(velmora_settings_files DEPENDS ${settings_outputs})
add_dependencies(velmora_data velmora_settings_files)

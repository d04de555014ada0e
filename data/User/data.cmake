# The template index (empty project and unit groups) and the template folder.
# The index is copied again only when its source changes, so templates saved in
# a development tree stay until the shipped file changes.
file(MAKE_DIRECTORY ${VELMORA_INSTALL_TREE}/User/Templates)
set(source ${CMAKE_CURRENT_LIST_DIR}/Templates.xml)
set(target ${VELMORA_INSTALL_TREE}/User/Templates.xml)
add_custom_command(OUTPUT ${target}
  COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
  DEPENDS ${source}
  COMMENT "Template index"
  VERBATIM)
add_custom_target(velmora_template_index DEPENDS ${target})
add_dependencies(velmora_data velmora_template_index)

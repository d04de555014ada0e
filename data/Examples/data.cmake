# The example projects of the installation's Examples/ folder (the welcome
# page's "Open example folder"), copied as they are.
file(GLOB_RECURSE example_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/*)
list(REMOVE_ITEM example_files data.cmake)
set(example_outputs)
foreach(f ${example_files})
  add_custom_command(OUTPUT ${VELMORA_INSTALL_TREE}/Examples/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${f} ${VELMORA_INSTALL_TREE}/Examples/${f}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${f}
    COMMENT "Example ${f}"
    VERBATIM)
  list(APPEND example_outputs ${VELMORA_INSTALL_TREE}/Examples/${f})
endforeach()
add_custom_target(velmora_examples DEPENDS ${example_outputs})
add_dependencies(velmora_data velmora_examples)

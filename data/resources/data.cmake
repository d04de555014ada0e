# The resource library libvexa.rcc beside the program: every file of
# data/resources/text/ is one TEXT resource named like the file (no
# extension), stored as its zlib stream, packed with rcc into a binary
# resource file.
set(resource_gen ${CMAKE_BINARY_DIR}/data/resources)
set(resource_library ${VELMORA_INSTALL_TREE}/libvexa.rcc)
file(GLOB resource_texts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/text/*)
list(SORT resource_texts)

set(resource_streams)
set(resource_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
foreach(text ${resource_texts})
  get_filename_component(name ${text} NAME)
  # Editor leftovers are not resources.
  if(name MATCHES "^\\." OR name MATCHES "~$" OR IS_DIRECTORY ${text})
    continue()
  endif()
  set(stream ${resource_gen}/text/${name})
  add_custom_command(OUTPUT ${stream}
    COMMAND $<TARGET_FILE:velmora-data> compress ${text} ${stream}
    DEPENDS ${text} velmora-data
    COMMENT "Compressing resource text ${name}"
    VERBATIM)
  list(APPEND resource_streams ${stream})
  string(APPEND resource_qrc "  <file alias=\"text/${name}\">${stream}</file>\n")
endforeach()
string(APPEND resource_qrc "</qresource>\n</RCC>\n")
file(MAKE_DIRECTORY ${resource_gen}/text)
file(CONFIGURE OUTPUT ${resource_gen}/libvexa.qrc CONTENT "${resource_qrc}" @ONLY)

add_custom_command(OUTPUT ${resource_library}
  COMMAND $<TARGET_FILE:Qt6::rcc> --binary --no-compress ${resource_gen}/libvexa.qrc -o ${resource_library}
  DEPENDS ${resource_gen}/libvexa.qrc ${resource_streams}
  COMMENT "Packing the resource library libvexa.rcc"
  VERBATIM)
add_custom_target(velmora_resource_library DEPENDS ${resource_library})
add_dependencies(velmora_data velmora_resource_library)

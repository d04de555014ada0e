# velmora-data: packs and dumps keyed containers and compresses component
# text for the installation data. Built with the project, not installed.
add_executable(velmora-data ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(velmora-data PRIVATE velmora_core velmora_codetools velmora_toolchain ZLIB::ZLIB)
velmora_warnings(velmora-data)
add_test(NAME velmora_data_tool
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:velmora-data> -DWORK=${CMAKE_BINARY_DIR}/velmora-data-test
          -P ${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)

# Library reference pages of the Help Center.
add_executable(bench_helppages ${CMAKE_CURRENT_LIST_DIR}/HelpPagesBench.cpp)
target_link_libraries(bench_helppages PRIVATE velmora_codetools benchmark::benchmark ZLIB::ZLIB)
target_compile_definitions(bench_helppages PRIVATE VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}")
add_dependencies(bench_helppages velmora_data)

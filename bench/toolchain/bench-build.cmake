# A 2,000-line project built through the build job beside the bare compiler
# command (needs the installation tree with its tool chain), and the Pascal
# parser engines on a 20,000-line unit.
add_executable(bench_build ${CMAKE_CURRENT_LIST_DIR}/BuildBench.cpp)
target_link_libraries(bench_build PRIVATE velmora_toolchain velmora_pascal velmora_bench_files benchmark::benchmark)
target_compile_definitions(bench_build PRIVATE VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}")
add_dependencies(bench_build velmora_data)

# cm3sim beside qemu-system-arm on the same counting loops (bench/cm3sim/
# countloop.pas and fairloop.pas), built with the installation's compiler; both
# driven through gdb's remote protocol, the ignored breakpoint hits by gdb. Run bench_cm3sim after the tool chain is built.
add_executable(bench_cm3sim ${CMAKE_CURRENT_LIST_DIR}/Cm3SimBench.cpp)
target_link_libraries(bench_cm3sim PRIVATE velmora_cm3sim benchmark::benchmark)
target_compile_definitions(bench_cm3sim PRIVATE
  VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}"
  VELMORA_BENCH_SOURCE="${CMAKE_CURRENT_LIST_DIR}/cm3sim/countloop.pas"
  VELMORA_BENCH_FAIR_SOURCE="${CMAKE_CURRENT_LIST_DIR}/cm3sim/fairloop.pas"
  VELMORA_CM3SIM_FALLBACK="${PROJECT_SOURCE_DIR}/build-unicorn-system/velmora/Bin/cm3sim")
add_dependencies(bench_cm3sim cm3sim)
velmora_warnings(bench_cm3sim)

# The debug windows on recorded gdb output (no gdb): a stop to refreshed
# watch and core-register views, the breakpoint list, the register tree.
if(VELMORA_BUILD_GUI)
  add_executable(bench_debugwindows ${CMAKE_CURRENT_LIST_DIR}/DebugWindowsBench.cpp)
  target_link_libraries(bench_debugwindows PRIVATE velmora_toolchain_ui velmora_bench_main)
  target_compile_definitions(bench_debugwindows PRIVATE VELMORA_GDB_DATA="${PROJECT_SOURCE_DIR}/tests/data/gdb"
                                                        VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}")
  velmora_warnings(bench_debugwindows)
endif()

# The session driver on recorded gdb output (no gdb): a stop chunk to the
# execution line and the updated session model; and a simulator session's
# start to main with the real gdb and cm3sim beside gdb's batch mode.
add_executable(bench_debugsession ${CMAKE_CURRENT_LIST_DIR}/DebugSessionBench.cpp)
target_link_libraries(bench_debugsession PRIVATE velmora_toolchain benchmark::benchmark)
target_compile_definitions(bench_debugsession PRIVATE VELMORA_GDB_DATA="${PROJECT_SOURCE_DIR}/tests/data/gdb"
  VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}"
  VELMORA_STARTUP_SOURCE="${CMAKE_CURRENT_LIST_DIR}/cm3sim/fairloop.pas")
velmora_warnings(bench_debugsession)

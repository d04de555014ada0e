# gdb's answer to a "continue" that stops at a breakpoint (recorded on cm3sim,
# tests/data/gdb/) and to the "info registers" that follows, into records.
add_executable(bench_gdb ${CMAKE_CURRENT_LIST_DIR}/GdbBench.cpp)
target_link_libraries(bench_gdb PRIVATE velmora_toolchain benchmark::benchmark)
target_compile_definitions(bench_gdb PRIVATE VELMORA_GDB_DATA="${PROJECT_SOURCE_DIR}/tests/data/gdb")
velmora_warnings(bench_gdb)

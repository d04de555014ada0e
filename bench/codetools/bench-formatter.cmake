# Formatting and HTML conversion of a 20,000-line unit, beside ptop.
add_executable(bench_formatter ${CMAKE_CURRENT_LIST_DIR}/FormatterBench.cpp)
target_link_libraries(bench_formatter PRIVATE velmora_codetools benchmark::benchmark)

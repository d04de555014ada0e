# Reading 1,000 records from a 10 MB keyed container, and parsing and binding
# a 1 MB component text.
add_executable(bench_data ${CMAKE_CURRENT_LIST_DIR}/DataBench.cpp)
target_link_libraries(bench_data PRIVATE velmora_core benchmark::benchmark)

# Reading per-user and project files whose lists hold 5,000 to 200,000
# children (linear in the number of children).
add_executable(bench_project ${CMAKE_CURRENT_LIST_DIR}/ProjectFilesBench.cpp)
target_link_libraries(bench_project PRIVATE velmora_core benchmark::benchmark)

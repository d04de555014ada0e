# The project manager's tree for a project with 2,000 section entries.
if(TARGET velmora_core_ui)
  add_executable(bench_projects ${CMAKE_CURRENT_LIST_DIR}/ProjectManagerBench.cpp)
  target_link_libraries(bench_projects PRIVATE velmora_core_ui velmora_bench_main)
endif()

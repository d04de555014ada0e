# The library explorer on 30 generated libraries of 40 routines each: filling
# the tree, and one keystroke of the routine filter (walk and repaint).
if(VELMORA_BUILD_GUI)
  add_executable(bench_libraries ${CMAKE_CURRENT_LIST_DIR}/LibraryExplorerBench.cpp)
  target_link_libraries(bench_libraries PRIVATE velmora_codetools_ui velmora_bench_main)
  velmora_warnings(bench_libraries)
endif()

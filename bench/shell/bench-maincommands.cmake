# The main window's commands: the enabling function over every command (one
# idle pass), and opening a project that reopens 20 files until the last tab
# is painted.
if(VELMORA_BUILD_GUI)
  add_executable(bench_maincommands ${CMAKE_CURRENT_LIST_DIR}/MainCommandsBench.cpp)
  target_link_libraries(bench_maincommands PRIVATE velmora_bench_main_window)
  velmora_warnings(bench_maincommands)
endif()

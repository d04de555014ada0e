# The configuration window's refresh after an edit, over the LPC1768's pages.
if(VELMORA_BUILD_GUI)
  add_executable(bench_startup_config ${CMAKE_CURRENT_LIST_DIR}/StartupConfigBench.cpp)
  target_link_libraries(bench_startup_config PRIVATE velmora_toolchain_ui Qt6::Widgets benchmark::benchmark)
endif()

# What the benchmarks share: copies of the installation tree and generated
# sources (velmora_bench_files), and for the widget benchmarks their main()
# (velmora_bench_main) and the shell's main window over a fresh home
# (velmora_bench_main_window).
add_library(velmora_bench_files STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchFiles.h ${CMAKE_CURRENT_LIST_DIR}/BenchFiles.cpp)
target_include_directories(velmora_bench_files PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora_bench_files PUBLIC Qt6::Core)
velmora_warnings(velmora_bench_files)

if(VELMORA_BUILD_GUI)
  add_library(velmora_bench_main STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchMain.h ${CMAKE_CURRENT_LIST_DIR}/BenchMain.cpp)
  target_include_directories(velmora_bench_main PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velmora_bench_main PUBLIC Qt6::Widgets benchmark::benchmark)
  velmora_warnings(velmora_bench_main)

  add_library(velmora_bench_main_window STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchMainWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/BenchMainWindow.cpp)
  target_link_libraries(velmora_bench_main_window PUBLIC velmora_bench_main velmora_shell)
  velmora_warnings(velmora_bench_main_window)
endif()

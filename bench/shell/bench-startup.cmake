# Start-up: the program from a fresh installation tree to its main window
# shown, against a QMainWindow with a QsciScintilla (bench_startup_anchor),
# alternating; prints both medians, their spread and the ratio.
if(VELMORA_BUILD_GUI)
  add_executable(bench_startup_anchor ${CMAKE_CURRENT_LIST_DIR}/StartupAnchor.cpp)
  target_link_libraries(bench_startup_anchor PRIVATE Qt6::Widgets ${QSCINTILLA_LIBRARY})
  target_include_directories(bench_startup_anchor PRIVATE ${QSCINTILLA_INCLUDE_DIR})
  velmora_warnings(bench_startup_anchor)

  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
  target_link_libraries(bench_startup PRIVATE velmora_bench_files)
  target_compile_definitions(bench_startup PRIVATE VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}"
    VELMORA_STARTUP_ANCHOR="$<TARGET_FILE:bench_startup_anchor>")
  add_dependencies(bench_startup velmorix bench_startup_anchor)
  velmora_warnings(bench_startup)
endif()

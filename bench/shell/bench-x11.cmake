# Typing, opening, start-up, memory and F9 measured from outside the program
# on Xvfb with openbox (bench_x11), against a plain QsciScintilla window
# (bench_x11_anchor) driven the same way.
if(VELMORA_BUILD_GUI)
  add_executable(bench_x11_anchor ${CMAKE_CURRENT_LIST_DIR}/XBenchAnchor.cpp)
  target_link_libraries(bench_x11_anchor PRIVATE Qt6::Widgets Qt6::Network ${QSCINTILLA_LIBRARY})
  target_include_directories(bench_x11_anchor PRIVATE ${QSCINTILLA_INCLUDE_DIR})
  velmora_warnings(bench_x11_anchor)

  add_executable(bench_x11 ${CMAKE_CURRENT_LIST_DIR}/XBench.cpp)
  target_link_libraries(bench_x11 PRIVATE velmora_bench_files)
  target_compile_definitions(bench_x11 PRIVATE VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}"
    VELMORA_X11_ANCHOR="$<TARGET_FILE:bench_x11_anchor>")
  add_dependencies(bench_x11 velmorix bench_x11_anchor)
  velmora_warnings(bench_x11)
endif()

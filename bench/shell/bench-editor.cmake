# Search and replace in the editor on a generated 50,000-line unit: replace-all
# of 10,000 matches, one quick-search keystroke, a search near the end.
if(VELMORA_BUILD_GUI)
  add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/EditorSearchBench.cpp)
  target_link_libraries(bench_editor PRIVATE velmora_shell velmora_bench_main)
endif()

# Typing and opening in a 50,000-line unit: the program's editor in the main
# window against a plain QsciScintilla in the same run.
if(VELMORA_BUILD_GUI)
  add_executable(bench_editor_typing ${CMAKE_CURRENT_LIST_DIR}/EditorTypingBench.cpp)
  target_link_libraries(bench_editor_typing PRIVATE velmora_bench_main_window)
  velmora_warnings(bench_editor_typing)
endif()

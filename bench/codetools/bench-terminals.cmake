# The TCP/IP terminal under a flood and a storm of clients (127.0.0.1 only):
# a peer sending 300 MB (the window's worst event-loop stall, target under
# 100 ms per read burst; its memory, bounded by what the pane shows) and
# 2,000 clients connecting and closing (the count must come back to 0).
if(TARGET velmora_codetools_ui)
  add_executable(bench_terminals ${CMAKE_CURRENT_LIST_DIR}/TerminalsBench.cpp)
  target_link_libraries(bench_terminals PRIVATE velmora_codetools_ui velmora_bench_main)
endif()

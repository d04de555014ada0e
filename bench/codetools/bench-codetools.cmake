# Code tools: Ctrl+Space on a 20,000-line unit that uses ten units of about
# 1,000 lines (target under 50 ms), and the code explorer's rebuild of that
# unit (target under 30 ms), outline alone and through the window.
if(TARGET velmora_codetools_ui)
  add_executable(bench_codetools ${CMAKE_CURRENT_LIST_DIR}/CodeToolsBench.cpp)
  target_link_libraries(bench_codetools PRIVATE velmora_codetools_ui velmora_bench_main)
endif()

# The project cleaner listing a 20,000-file tree (model and window), and a
# backup of 200 files totalling 100 MB beside the real "zip -r" of the same files.
if(VELMORA_BUILD_GUI)
  add_executable(bench_backup ${CMAKE_CURRENT_LIST_DIR}/BackupCleanBench.cpp)
  target_link_libraries(bench_backup PRIVATE velmora_core_ui velmora_bench_main)
endif()

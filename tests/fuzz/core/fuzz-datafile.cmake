velmora_fuzzer(NAME fuzz_datafile DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/datafile.fuzz.cpp)

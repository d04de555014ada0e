velmora_fuzzer(NAME fuzz_library DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/library.fuzz.cpp)

velmora_fuzzer(NAME fuzz_library DEPS velmora_codetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/library.fuzz.cpp)

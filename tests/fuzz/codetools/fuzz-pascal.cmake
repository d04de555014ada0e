velmora_fuzzer(NAME fuzz_pascal DEPS velmora_codetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/pascal.fuzz.cpp)

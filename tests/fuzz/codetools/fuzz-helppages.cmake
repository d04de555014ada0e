velmora_fuzzer(NAME fuzz_helppages DEPS velmora_codetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/helppages.fuzz.cpp)

velmora_fuzzer(NAME fuzz_mathparser DEPS velmora_codetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/mathparser.fuzz.cpp)

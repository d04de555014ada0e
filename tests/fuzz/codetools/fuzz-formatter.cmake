velmora_fuzzer(NAME fuzz_formatter DEPS velmora_codetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/formatter.fuzz.cpp)
velmora_fuzzer(NAME fuzz_pastohtml DEPS velmora_codetools SOURCES ${CMAKE_CURRENT_LIST_DIR}/pastohtml.fuzz.cpp)

velmora_fuzzer(NAME fuzz_richtext DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/richtext.fuzz.cpp)

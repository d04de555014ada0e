velmora_fuzzer(NAME fuzz_zlib DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/zlib.fuzz.cpp)

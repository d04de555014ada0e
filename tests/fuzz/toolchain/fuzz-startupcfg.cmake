velmora_fuzzer(NAME fuzz_startupcfg DEPS velmora_toolchain SOURCES ${CMAKE_CURRENT_LIST_DIR}/startupcfg.fuzz.cpp)

velmora_fuzzer(NAME fuzz_gdb DEPS velmora_toolchain SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdb.fuzz.cpp)

velmora_fuzzer(NAME fuzz_devicedef DEPS velmora_toolchain SOURCES ${CMAKE_CURRENT_LIST_DIR}/devicedef.fuzz.cpp)

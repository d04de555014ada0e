velmora_fuzzer(NAME fuzz_settings DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings.fuzz.cpp)

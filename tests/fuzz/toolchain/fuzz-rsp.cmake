velmora_fuzzer(NAME fuzz_rsp DEPS velmora_cm3sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/rsp.fuzz.cpp)

velmora_fuzzer(NAME fuzz_componenttext DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/componenttext.fuzz.cpp)

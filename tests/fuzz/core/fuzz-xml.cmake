velmora_fuzzer(NAME fuzz_xml DEPS velmora_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml.fuzz.cpp)

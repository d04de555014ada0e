# Load and save of a 2 MB document through TXMLParser, beside QDomDocument
# on the same bytes when Qt Xml is available.
add_executable(bench_xml ${CMAKE_CURRENT_LIST_DIR}/XMLBench.cpp)
target_link_libraries(bench_xml PRIVATE velmora_core benchmark::benchmark)
if(TARGET Qt6::Xml)
  target_link_libraries(bench_xml PRIVATE Qt6::Xml)
  target_compile_definitions(bench_xml PRIVATE VELMORA_BENCH_QDOM=1)
endif()

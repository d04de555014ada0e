# The Pascal parser on Free Pascal's own sources (Debian's fpc-source-3.2.2):
# lines per second and files with grammar messages over all of rtl/ and
# packages/, and per real unit beside fcl-passrc, Free Pascal's own parser,
# which the bench builds with the host fpc from passrc_driver.pp.
add_executable(bench_pascal_parser ${CMAKE_CURRENT_LIST_DIR}/PascalParserBench.cpp)
target_link_libraries(bench_pascal_parser PRIVATE velmora_pascal Qt6::Core)
target_compile_definitions(bench_pascal_parser PRIVATE
  VELMORA_PASSRC_DRIVER="${CMAKE_CURRENT_LIST_DIR}/passrc_driver.pp")

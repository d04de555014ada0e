# The build of a project into a HEX file.
list(APPEND VELMORA_SOURCES
  CompilerWindowUnit.h CompilerWindowUnit.cpp)

# The build tests end a program in the middle of its build: a small one
# that builds a project (tests/toolchain/helpers), made once the library and
# its tests exist.
function(velmora_build_helper_link)
  if(TARGET velmora_toolchain_tests AND NOT TARGET velmora_build_helper)
    add_executable(velmora_build_helper ${PROJECT_SOURCE_DIR}/tests/toolchain/helpers/BuildHelper.cpp)
    target_link_libraries(velmora_build_helper PRIVATE velmora_toolchain)
    velmora_warnings(velmora_build_helper)
    add_dependencies(velmora_toolchain_tests velmora_build_helper)
    target_compile_definitions(velmora_toolchain_tests PRIVATE
      VELMORA_BUILD_HELPER="$<TARGET_FILE:velmora_build_helper>")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_build_helper_link)

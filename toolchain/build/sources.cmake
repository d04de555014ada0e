# The build of a project into a HEX file.
list(APPEND VELMORA_SOURCES
  CompilerWindowUnit.h CompilerWindowUnit.cpp)

# The build tests end a program in the middle of its build: a small one
# that builds a project (tests/toolchain/helpers).
velmora_test_helper(NAME velmora_build_helper SOURCE ${PROJECT_SOURCE_DIR}/tests/toolchain/helpers/BuildHelper.cpp
  TESTS velmora_toolchain_tests DEFINE VELMORA_BUILD_HELPER DEPS velmora_toolchain)

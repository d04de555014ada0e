# cm3sim: the Cortex-M3 simulator gdb attaches to in simulator debug sessions.
# Its machine and protocol layer form a library of their own, so that only the
# simulator and its tests link Unicorn.
include(${PROJECT_SOURCE_DIR}/cmake/Unicorn.cmake)

set(_cm3sim ${CMAKE_CURRENT_LIST_DIR})
velmora_library(NAME velmora_cm3sim QT Core DEPS velmora_unicorn SOURCES
  ${_cm3sim}/Cm3Machine.h ${_cm3sim}/Cm3Machine.cpp
  ${_cm3sim}/Cm3SimOptions.h ${_cm3sim}/Cm3SimOptions.cpp
  ${_cm3sim}/RspFramer.h ${_cm3sim}/RspFramer.cpp
  ${_cm3sim}/RspServer.h ${_cm3sim}/RspServer.cpp)

# The program reads device definitions (--device) through the tool-chain layer.
add_executable(cm3sim ${_cm3sim}/main.cpp)
target_link_libraries(cm3sim PRIVATE velmora_cm3sim velmora_toolchain)
velmora_warnings(cm3sim)
set_target_properties(cm3sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_INSTALL_TREE}/Bin)

# The simulator's own tests (tests/toolchain/cm3sim/, the machine, options and
# protocol layer) form one small executable, so a build with the other
# Unicorn can run them alone; the tool-chain tests run the program under gdb.
# Both are set up once every directory is read (the test helpers come later).
function(velmora_cm3sim_link_tests)
  if(TARGET velmora_test_main)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/toolchain/cm3sim/*.cpp)
    velmora_test(NAME velmora_cm3sim_tests DEPS velmora_cm3sim SOURCES ${sources})
    add_dependencies(velmora_cm3sim_tests cm3sim)
  endif()
  if(TARGET velmora_toolchain_toolchain_tests)
    add_dependencies(velmora_toolchain_toolchain_tests cm3sim)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_cm3sim_link_tests)

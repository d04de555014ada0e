# Programs of the installation tree built from platform/.

# cm3sim: the Cortex-M3 simulator gdb attaches to in simulator debug sessions.
# Its machine and protocol layer form a library of their own, so that only the
# simulator and its tests link Unicorn.
find_path(UNICORN_INCLUDE_DIR unicorn/unicorn.h)
find_library(UNICORN_LIBRARY unicorn)
if(NOT UNICORN_INCLUDE_DIR OR NOT UNICORN_LIBRARY)
  message(FATAL_ERROR "Unicorn is missing (package libunicorn-dev; scripts/setup installs it)")
endif()
add_library(velmora_unicorn INTERFACE)
target_include_directories(velmora_unicorn SYSTEM INTERFACE ${UNICORN_INCLUDE_DIR})
target_link_libraries(velmora_unicorn INTERFACE ${UNICORN_LIBRARY})

set(_cm3sim ${CMAKE_CURRENT_LIST_DIR}/cm3sim)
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

# The platform tests (made later, in tests/) test the library and run the
# program: link them once every directory is read.
function(velmora_cm3sim_link_tests)
  foreach(t velmora_platform_tests velmora_platform_toolchain_tests)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE velmora_cm3sim)
      add_dependencies(${t} cm3sim)
    endif()
  endforeach()
  # The start-up tests build their programs through the build job.
  if(TARGET velmora_platform_toolchain_tests)
    target_link_libraries(velmora_platform_toolchain_tests PRIVATE velmora_toolchain)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_cm3sim_link_tests)

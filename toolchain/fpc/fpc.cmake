# The ARM cross tool chain of the installation tree: the Free Pascal cross
# compiler built from Debian's sources with our patch (Bin/ppcrossarm, started
# through the launcher Bin/fpcvexa), links to the GNU tools, gdb and OpenOCD
# in Bin/, and the unit containers Libs/System.ecl and Libs/SysCfg.ecl.
# The compiler build is cached in toolchain-fpc/ of the build folder under a
# key of its inputs, so an unchanged tool chain costs a hash check per build.
if(NOT VELMORA_TOOLCHAIN)
  return()
endif()

set(VELMORA_FPC_WORK ${CMAKE_BINARY_DIR}/toolchain-fpc)

add_executable(fpcvexa ${CMAKE_CURRENT_LIST_DIR}/launcher/fpcvexa.cpp)
set_target_properties(fpcvexa PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_INSTALL_TREE}/Bin AUTOMOC OFF)
velmora_warnings(fpcvexa)

add_custom_target(velmora_toolchain_tree
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-toolchain.sh ${VELMORA_FPC_WORK}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/install-toolchain.sh ${VELMORA_FPC_WORK} ${VELMORA_INSTALL_TREE}
          $<TARGET_FILE:velmora-data> ${PROJECT_SOURCE_DIR}/data/resources/text/SYSTEMUNITS
  COMMENT "ARM cross tool chain"
  USES_TERMINAL
  VERBATIM)
add_dependencies(velmora_toolchain_tree fpcvexa velmora-data)
# The data target is made after this folder; the normal build makes the tree.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
  CALL add_dependencies velmora_data velmora_toolchain_tree)

# Libs/Registers.ecl: the DeviceRegisters unit of every device, generated
# from the device definitions and compiled with the cross compiler.
add_custom_target(velmora_registers
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-registers.sh ${VELMORA_FPC_WORK} ${VELMORA_INSTALL_TREE}
          $<TARGET_FILE:velmora-data>
  COMMENT "Register units of the devices"
  VERBATIM)
add_dependencies(velmora_registers velmora_toolchain_tree velmora_mcudefs velmora-data)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
  CALL add_dependencies velmora_data velmora_registers)

# The tool-chain tests run what the compiler makes on a simulated core.
function(velmora_fpc_link_tests)
  if(TARGET velmora_toolchain_toolchain_tests AND TARGET velmora_unicorn)
    target_link_libraries(velmora_toolchain_toolchain_tests PRIVATE velmora_unicorn)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_fpc_link_tests)

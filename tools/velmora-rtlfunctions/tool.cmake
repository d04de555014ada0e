# velmora-rtlfunctions: writes data/resources/text/PASCALFUNCTIONS, the
# parameter hints of the run-time routines, from the Free Pascal sources.
# Built with the project, not installed; the file it makes is checked in.
add_executable(velmora-rtlfunctions ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(velmora-rtlfunctions PRIVATE velmora_codetools)
velmora_warnings(velmora-rtlfunctions)
# The checked-in list is what the tool makes from Debian's sources.
set(velmora_fpc_rtl /usr/share/fpcsrc/3.2.2/rtl)
if(EXISTS ${velmora_fpc_rtl}/embedded/system.pp)
  add_test(NAME velmora_rtlfunctions_current
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:velmora-rtlfunctions> -DRTL=${velmora_fpc_rtl}
            -DUNITS=${PROJECT_SOURCE_DIR}/data/resources/text/SYSTEMUNITS
            -DLIST=${PROJECT_SOURCE_DIR}/data/resources/text/PASCALFUNCTIONS
            -DOUT=${CMAKE_BINARY_DIR}/PASCALFUNCTIONS.made
            -P ${CMAKE_CURRENT_LIST_DIR}/Check.cmake)
endif()

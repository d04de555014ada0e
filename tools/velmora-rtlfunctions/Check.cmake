# Makes the routine list anew and compares it with the checked-in one.
execute_process(COMMAND ${TOOL} ${RTL} ${UNITS} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velmora-rtlfunctions failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${LIST} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "data/resources/text/PASCALFUNCTIONS is not what the tool makes: run\n"
                      "  velmora-rtlfunctions ${RTL} ${UNITS} ${LIST}")
endif()

# Assembles the component text of one device definition:
#   cmake -DSOURCE=<device source> -DOUTPUT=<component text> -P assemble.cmake
# A line "#include <file>" of the source (a path relative to this folder) is
# replaced by the lines of that file, each written as one quoted string item
# of the string list it stands in.
file(READ ${SOURCE} text)
string(REPLACE "\r" "" text "${text}")
string(REGEX MATCHALL "[ \t]*#include[ \t]+[^\n]+\n" include_lines "${text}")
foreach(line ${include_lines})
  string(REGEX REPLACE "[ \t]*#include[ \t]+([^\n]+)\n" "\\1" name "${line}")
  string(STRIP "${name}" name)
  set(file ${CMAKE_CURRENT_LIST_DIR}/${name})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${SOURCE}: included file ${name} not found")
  endif()
  file(READ ${file} lines)
  string(REPLACE "\r" "" lines "${lines}")
  if(NOT lines MATCHES "\n$")
    string(APPEND lines "\n")
  endif()
  string(REPLACE "'" "''" lines "${lines}")
  string(REGEX REPLACE "([^\n]*)\n" "    '\\1'\n" lines "${lines}")
  string(REPLACE "${line}" "${lines}" text "${text}")
endforeach()
file(WRITE ${OUTPUT} "${text}")

# The installation tree the build assembled is the program's folder, and the
# program keeps its per-user files there (the layout, the recent projects, the
# hand-over file, the settings). A test that runs the program on the build's
# own tree leaves them behind, and every later copy of the tree starts as if it
# had been used. The tests run the program on a folder of their own; this
# script checks that they did.
#
# Run with -DTREE=<installation tree> -DLIST=<file> and -DMODE=record before
# the tests (writes every file and folder of the tree, with its size and
# modification time, to LIST) or -DMODE=check after them (fails naming each
# entry made, changed or removed since).

function(tree_entries tree out)
  set(entries)
  if(IS_DIRECTORY "${tree}")
    file(GLOB_RECURSE names LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
    foreach(name ${names})
      set(path "${tree}/${name}")
      file(TIMESTAMP "${path}" time "%s.%f" UTC)
      if(IS_SYMLINK "${path}")
        file(READ_SYMLINK "${path}" target)
        list(APPEND entries "${name} -> ${target}")
      elseif(IS_DIRECTORY "${path}")
        list(APPEND entries "${name}/ ${time}")
      else()
        file(SIZE "${path}" size)
        list(APPEND entries "${name} ${size} ${time}")
      endif()
    endforeach()
  endif()
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# The entry's name: the text before its size, time or link target.
function(entry_name entry out)
  string(REGEX REPLACE "( -> .*| [0-9]+ [0-9.]+| [0-9.]+)$" "" name "${entry}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED TREE OR NOT DEFINED LIST OR NOT MODE MATCHES "^(record|check)$")
  message(FATAL_ERROR "usage: cmake -DTREE=<tree> -DLIST=<file> -DMODE=record|check -P InstallTreeUntouched.cmake")
endif()

tree_entries("${TREE}" now)
if(MODE STREQUAL "record")
  list(JOIN now "\n" text)
  file(WRITE "${LIST}" "${text}\n")
  return()
endif()

if(NOT EXISTS "${LIST}")
  message(FATAL_ERROR "No listing of ${TREE} was made before the tests (${LIST})")
endif()
file(STRINGS "${LIST}" before)
set(beforeNames)
foreach(entry ${before})
  entry_name("${entry}" name)
  list(APPEND beforeNames "${name}")
endforeach()
set(nowNames)
foreach(entry ${now})
  entry_name("${entry}" name)
  list(APPEND nowNames "${name}")
endforeach()

set(faults)
foreach(entry ${now})
  entry_name("${entry}" name)
  list(FIND beforeNames "${name}" at)
  if(at EQUAL -1)
    list(APPEND faults "made: ${name}")
  else()
    list(GET before ${at} was)
    if(NOT was STREQUAL entry)
      list(APPEND faults "changed: ${name}")
    endif()
  endif()
endforeach()
foreach(name ${beforeNames})
  list(FIND nowNames "${name}" at)
  if(at EQUAL -1)
    list(APPEND faults "removed: ${name}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The tests wrote into the installation tree ${TREE} "
                      "(a test runs the program on a folder of its own):\n  ${text}")
endif()

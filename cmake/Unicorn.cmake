# Unicorn for cm3sim. Debian 12's Unicorn 2.0.1 pays for dirty-page bookkeeping
# on every store to RAM; 2.1.1 does not (2.1.4 measured slower again). So the
# build fetches the development package of the Debian suite that carries 2.1.1
# into the build tree (cmake/fetch-unicorn.sh: apt's own client, a private
# configuration, the machine's own archive) and links its static library into
# cm3sim. When that fails, or the version is outside 2.1.1 up to (not
# including) 2.1.4, or VELMORA_UNICORN_SYSTEM is on, the system's Unicorn is
# used instead.
#
# Gives the target velmora_unicorn and VELMORA_UNICORN_VERSION ("2.1.1").
option(VELMORA_UNICORN_SYSTEM "Link cm3sim with the system's Unicorn (2.0.1, slower) instead of the fetched 2.1" OFF)
set(VELMORA_UNICORN_SUITE trixie CACHE STRING "Debian suite Unicorn 2.1 is fetched from")
set(_uc_min 2.1.1)
set(_uc_below 2.1.4)

# The version a unicorn.h declares.
function(velmora_unicorn_header_version header out)
  file(STRINGS ${header} lines REGEX "^#define UC_API_(MAJOR|MINOR|PATCH) ")
  set(v)
  foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "UC_API_${part} ([0-9]+)" m "${lines}")
    list(APPEND v ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN v . v)
  set(${out} ${v} PARENT_SCOPE)
endfunction()

set(_uc_static "")
set(_uc_why "")
if(NOT VELMORA_UNICORN_SYSTEM)
  set(_uc_dir ${CMAKE_BINARY_DIR}/unicorn-${VELMORA_UNICORN_SUITE})
  set(_uc_lib ${_uc_dir}/root/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libunicorn.a)
  set(_uc_header ${_uc_dir}/root/usr/include/unicorn/unicorn.h)
  if(NOT EXISTS ${_uc_lib} OR NOT EXISTS ${_uc_header})
    message(STATUS "Fetching Unicorn from Debian ${VELMORA_UNICORN_SUITE}")
    execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch-unicorn.sh ${_uc_dir} ${VELMORA_UNICORN_SUITE}
      RESULT_VARIABLE _uc_result OUTPUT_VARIABLE _uc_out ERROR_VARIABLE _uc_err
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT _uc_result EQUAL 0)
      set(_uc_why "the fetch failed: ${_uc_err}")
    endif()
  endif()
  if(NOT _uc_why)
    if(EXISTS ${_uc_lib} AND EXISTS ${_uc_header})
      velmora_unicorn_header_version(${_uc_header} _uc_version)
      if(_uc_version VERSION_GREATER_EQUAL _uc_min AND _uc_version VERSION_LESS _uc_below)
        set(_uc_static ${_uc_lib})
      else()
        set(_uc_why "Debian ${VELMORA_UNICORN_SUITE} has Unicorn ${_uc_version}, outside ${_uc_min} up to (not including) ${_uc_below}")
      endif()
    else()
      set(_uc_why "the fetched package has no libunicorn.a")
    endif()
  endif()
endif()

add_library(velmora_unicorn INTERFACE)
if(_uc_static)
  find_package(Threads REQUIRED)
  target_include_directories(velmora_unicorn SYSTEM INTERFACE ${_uc_dir}/root/usr/include)
  target_link_libraries(velmora_unicorn INTERFACE ${_uc_static} Threads::Threads m)
  set(VELMORA_UNICORN_VERSION ${_uc_version})
  message(STATUS "cm3sim: Unicorn ${_uc_version} (Debian ${VELMORA_UNICORN_SUITE}, linked statically)")
else()
  find_path(UNICORN_INCLUDE_DIR unicorn/unicorn.h)
  find_library(UNICORN_LIBRARY unicorn)
  if(NOT UNICORN_INCLUDE_DIR OR NOT UNICORN_LIBRARY)
    message(FATAL_ERROR "Unicorn is missing (package libunicorn-dev; scripts/setup installs it)")
  endif()
  velmora_unicorn_header_version(${UNICORN_INCLUDE_DIR}/unicorn/unicorn.h VELMORA_UNICORN_VERSION)
  target_include_directories(velmora_unicorn SYSTEM INTERFACE ${UNICORN_INCLUDE_DIR})
  target_link_libraries(velmora_unicorn INTERFACE ${UNICORN_LIBRARY})
  if(VELMORA_UNICORN_SYSTEM)
    set(_uc_why "VELMORA_UNICORN_SYSTEM is on")
  endif()
  message(WARNING "cm3sim: using the system's Unicorn ${VELMORA_UNICORN_VERSION} because ${_uc_why}\n"
    "Its stores to RAM take a slow path: memory-bound programs run about 20 times slower in the "
    "simulator than with Unicorn 2.1.1 (about 0.7 of qemu's speed instead of about 13 times it); "
    "register-bound ones run as fast.")
endif()

# The peripheral libraries of the installation: for every folder <ID>/ here,
# Libs/<ID>.lib (the description <ID>.lib.txt checked and stored as one zlib
# stream), Libs/<ID>.pas (the unit's source, which a debug session shows
# when it steps into the library, and where its breakpoints are set) and,
# with the tool chain, Libs/<ID>.ecl (its Pascal unit compiled
# for every device the index lists) and Libs/<ID>.sim (its simulator scripts
# <ID>.sim.txt, when it has some); and the index Libs/libinfos.dat packed
# from libinfos.txt.
set(libraries_gen ${CMAKE_BINARY_DIR}/data/libraries)
file(MAKE_DIRECTORY ${libraries_gen})

set(libraries_outputs)
file(GLOB library_descriptions CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/*.lib.txt)
foreach(description ${library_descriptions})
  get_filename_component(id ${description} NAME)
  string(REGEX REPLACE "\\.lib\\.txt$" "" id ${id})
  set(lib ${VELMORA_INSTALL_TREE}/Libs/${id}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND $<TARGET_FILE:velmora-data> check-component ${description}
    COMMAND $<TARGET_FILE:velmora-data> compress ${description} ${lib}
    DEPENDS ${description} velmora-data
    COMMENT "Library description ${id}.lib"
    VERBATIM)
  list(APPEND libraries_outputs ${lib})
  set(source ${CMAKE_CURRENT_LIST_DIR}/${id}/${id}.pas)
  set(shipped ${VELMORA_INSTALL_TREE}/Libs/${id}.pas)
  add_custom_command(OUTPUT ${shipped}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${shipped}
    DEPENDS ${source}
    COMMENT "Library source ${id}.pas"
    VERBATIM)
  list(APPEND libraries_outputs ${shipped})
endforeach()

set(libinfos ${VELMORA_INSTALL_TREE}/Libs/libinfos.dat)
add_custom_command(OUTPUT ${libinfos}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/pack-index.sh ${CMAKE_CURRENT_LIST_DIR}/libinfos.txt
          ${libraries_gen} ${libinfos} $<TARGET_FILE:velmora-data>
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/libinfos.txt ${CMAKE_CURRENT_LIST_DIR}/pack-index.sh velmora-data
  COMMENT "Library index libinfos.dat"
  VERBATIM)
list(APPEND libraries_outputs ${libinfos})

add_custom_target(velmora_libraries DEPENDS ${libraries_outputs})
add_dependencies(velmora_data velmora_libraries)

# The unit containers need the cross compiler; the script skips what has
# not changed.
if(TARGET velmora_toolchain_tree)
  add_custom_target(velmora_library_units
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-libraries.sh ${CMAKE_CURRENT_LIST_DIR} ${libraries_gen}/units
            ${VELMORA_INSTALL_TREE}/Libs $<TARGET_FILE:velmora-data> ${CMAKE_BINARY_DIR}/toolchain-fpc
            ${PROJECT_SOURCE_DIR}/toolchain/fpc/devices.txt
    COMMENT "Library unit containers"
    VERBATIM)
  add_dependencies(velmora_library_units velmora_toolchain_tree velmora-data)
  add_dependencies(velmora_data velmora_library_units)
endif()

# The whole builds of the tool-chain tests use the shipped library, the
# resource library and the device definitions of the installation tree.
function(velmora_library_tests_need_data)
  if(TARGET velmora_toolchain_toolchain_tests)
    add_dependencies(velmora_toolchain_toolchain_tests velmora_data)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_library_tests_need_data)

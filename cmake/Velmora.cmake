# Shared helpers for the project's targets.

# Warnings for our own code only.
function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# velmora_library(NAME <target> [QT <components>] [DEPS <targets>] SOURCES <files>)
# A static library of one box of the layer diagram.
function(velmora_library)
  cmake_parse_arguments(V "" "NAME" "QT;DEPS;SOURCES" ${ARGN})
  add_library(${V_NAME} STATIC ${V_SOURCES})
  target_include_directories(${V_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(c ${V_QT})
    target_link_libraries(${V_NAME} PUBLIC Qt6::${c})
  endforeach()
  target_link_libraries(${V_NAME} PUBLIC ${V_DEPS})
  velmora_warnings(${V_NAME})
endfunction()

# velmora_test(NAME <target> [LABELS <labels>] [WIDGETS | OWNMAIN] DEPS <targets> SOURCES <files>)
# A GoogleTest executable registered with CTest. WIDGETS gives it a QApplication
# (offscreen); OWNMAIN means one of its sources defines main() itself.
function(velmora_test)
  cmake_parse_arguments(V "WIDGETS;OWNMAIN" "NAME" "LABELS;DEPS;SOURCES" ${ARGN})
  add_executable(${V_NAME} ${V_SOURCES})
  target_link_libraries(${V_NAME} PRIVATE ${V_DEPS} GTest::gtest GTest::gmock)
  if(V_OWNMAIN)
    target_link_libraries(${V_NAME} PRIVATE velmora_test_support Qt6::Widgets Qt6::Test)
  elseif(V_WIDGETS)
    target_link_libraries(${V_NAME} PRIVATE velmora_test_main_widgets Qt6::Test)
  else()
    target_link_libraries(${V_NAME} PRIVATE velmora_test_main)
  endif()
  target_compile_definitions(${V_NAME} PRIVATE
    VELMORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VELMORA_INSTALL_TREE="${VELMORA_INSTALL_TREE}")
  velmora_warnings(${V_NAME})
  # The installation tree is listed before the tests and compared after them.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" FIXTURES_REQUIRED velmora_install_tree)
  if(V_LABELS)
    list(APPEND props LABELS "${V_LABELS}")
  endif()
  gtest_discover_tests(${V_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# velmora_test_helper(NAME <target> SOURCE <file> TESTS <test target> DEFINE <macro> [DEPS <targets>])
# A small program that a test executable runs: built with it, its path given
# to the tests as the macro. The test target may not exist yet when a
# library's sources are read, so the helper is made once the whole project is.
function(velmora_test_helper)
  cmake_parse_arguments(V "" "NAME;SOURCE;TESTS;DEFINE" "DEPS" ${ARGN})
  if(TARGET ${V_NAME})
    return()
  endif()
  add_executable(${V_NAME} ${V_SOURCE})
  target_link_libraries(${V_NAME} PRIVATE ${V_DEPS})
  velmora_warnings(${V_NAME})
  # A deferred call's arguments are read when it runs: spelled out now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL velmora_test_helper_link ${V_NAME} ${V_TESTS} ${V_DEFINE})")
endfunction()
function(velmora_test_helper_link helper tests define)
  if(TARGET ${tests})
    add_dependencies(${tests} ${helper})
    target_compile_definitions(${tests} PRIVATE ${define}="$<TARGET_FILE:${helper}>")
  endif()
endfunction()

# velmora_fuzzer(NAME <target> DEPS <targets> SOURCES <files> CORPUS <dir>)
function(velmora_fuzzer)
  cmake_parse_arguments(V "" "NAME;CORPUS" "DEPS;SOURCES" ${ARGN})
  if(NOT VELMORA_FUZZ)
    return()
  endif()
  add_executable(${V_NAME} ${V_SOURCES})
  target_compile_options(${V_NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${V_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${V_NAME} PRIVATE ${V_DEPS})
endfunction()

# velmora_subsystem(NAME <target> DIR <layer folder> FEATURES <folders> [UI] QT <components> DEPS <targets>)
# A layer's library is made of its feature folders: <DIR>/<feature>/sources.cmake
# lists a feature's files, names relative to that folder, by appending them to
# VELMORA_SOURCES. With UI the library is the layer's widget library and reads
# <DIR>/<feature>/ui/sources.cmake instead, so every window sits in a ui/
# folder and the model libraries build with Qt Core alone. A feature without
# the fragment adds nothing. A library with no sources yet is an interface
# library, so the targets above it link already. The folders are kept (global
# property VELMORA_FEATURES_<target>) for the tests, which mirror them.
function(velmora_subsystem)
  cmake_parse_arguments(V "UI" "NAME;DIR" "QT;DEPS;FEATURES" ${ARGN})
  set(sources)
  set(folders)
  foreach(feature ${V_FEATURES})
    set(folder ${feature})
    if(V_UI)
      set(folder ${feature}/ui)
    endif()
    list(APPEND folders ${folder})
    set(fragment ${V_DIR}/${folder}/sources.cmake)
    if(EXISTS ${fragment})
      set(VELMORA_SOURCES)
      include(${fragment})
      list(TRANSFORM VELMORA_SOURCES PREPEND ${V_DIR}/${folder}/ REGEX "^[^/]")
      list(APPEND sources ${VELMORA_SOURCES})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VELMORA_FEATURES_${V_NAME} ${folders})
  if(sources)
    velmora_library(NAME ${V_NAME} QT ${V_QT} DEPS ${V_DEPS} SOURCES ${sources})
  else()
    add_library(${V_NAME} INTERFACE)
    target_include_directories(${V_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    foreach(c ${V_QT})
      target_link_libraries(${V_NAME} INTERFACE Qt6::${c})
    endforeach()
    target_link_libraries(${V_NAME} INTERFACE ${V_DEPS})
  endif()
endfunction()

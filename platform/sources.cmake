# Where the installation tree's folders are, the one checked atomic write and
# the checked read of regular files.
list(APPEND VELMORA_SOURCES InstallPaths.h InstallPaths.cpp AtomicFile.h AtomicFile.cpp
  CheckedRead.h CheckedRead.cpp)

# One child-process wrapper over QProcess (Qt Core).
list(APPEND VELMORA_SOURCES ChildProcess.h ChildProcess.cpp)

# The end signals (SIGTERM, SIGHUP) as a Qt signal.
list(APPEND VELMORA_SOURCES EndSignals.h EndSignals.cpp)

# The heap's free pages given back after a large piece of work.
list(APPEND VELMORA_SOURCES HeapTrim.h HeapTrim.cpp)

# One quoting function per command language (sh, Tcl, gdb).
list(APPEND VELMORA_SOURCES CommandQuoting.h CommandQuoting.cpp)

# Its tests run a small helper program of their own (tests/platform/helpers):
# build it and tell the platform tests where it is, once they exist.
velmora_test_helper(NAME velmora_child_helper SOURCE ${PROJECT_SOURCE_DIR}/tests/platform/helpers/ChildHelper.cpp
  TESTS velmora_platform_tests DEFINE VELMORA_CHILD_HELPER)

# Single-instance server and hand-over channel (Qt Core + Network).
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
list(APPEND VELMORA_SOURCES SingleInstance.h SingleInstance.cpp)
# The library target exists once its fragments are read: link Network then.
cmake_language(DEFER CALL target_link_libraries velmora_platform PUBLIC Qt6::Network)

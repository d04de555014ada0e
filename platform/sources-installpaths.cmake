list(APPEND VELMORA_SOURCES InstallPaths.h InstallPaths.cpp AtomicFile.h AtomicFile.cpp
  CheckedRead.h CheckedRead.cpp)

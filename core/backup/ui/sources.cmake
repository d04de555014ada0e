# The project folder cleaner and the backup windows.
list(APPEND VELMORA_SOURCES
  CleanProjectUnit.h CleanProjectUnit.cpp BackupProjectUnit.h BackupProjectUnit.cpp)

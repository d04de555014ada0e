# Project backups (zip archives of a listed set of files) and the project
# folder cleaner's listing and deletion rules.
list(APPEND VELMORA_SOURCES
  BackupUtils.h BackupUtils.cpp CleanProjectUtils.h CleanProjectUtils.cpp)

# The main window's project, file, build, debug and flash commands: when each
# may run, and the files of "Save project as".
list(APPEND VELMORA_SOURCES
  MainCommands.h MainCommands.cpp CommandEnabled.h CommandEnabled.cpp ProjectSaveAs.h
  ProjectSaveAs.cpp)

# The Project page's services (clean, backup, options), the New Task gallery's
# commands, the application options and the Window page's commands.
list(APPEND VELMORA_SOURCES
  ProjectServiceCommands.h ProjectServiceCommands.cpp RepositoryCommands.h
  RepositoryCommands.cpp AppOptionsUnit.h AppOptionsUnit.cpp WindowCommands.h
  WindowCommands.cpp)

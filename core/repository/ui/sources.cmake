# The "New task" gallery and the template wizard.
list(APPEND VELMORA_SOURCES
  RepositoryUnit.h RepositoryUnit.cpp)

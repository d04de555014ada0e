# The catalogue of the "New Task" gallery and the unit templates.
list(APPEND VELMORA_SOURCES
  RepositoryUtils.h RepositoryUtils.cpp)

# Code completion: the declaration collectors and the completion engine.
list(APPEND VELMORA_SOURCES
  PascalCodeCompletion.h PascalCodeCompletion.cpp)

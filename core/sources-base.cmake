list(APPEND VELMORA_SOURCES Exceptions.h Prompter.h Prompter.cpp Log.h Log.cpp
  AtomicSave.h AtomicSave.cpp)

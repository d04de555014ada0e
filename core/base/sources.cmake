# The program's base: exceptions, the prompter that asks the user, the log
# and the checked atomic save every file write goes through.
list(APPEND VELMORA_SOURCES
  Exceptions.h Prompter.h Prompter.cpp Log.h Log.cpp AtomicSave.h AtomicSave.cpp)

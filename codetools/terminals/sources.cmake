# The serial and TCP/IP terminals' text handling, the number converter and the
# ASCII table: widget-free, the windows in ui/ show them.
list(APPEND VELMORA_SOURCES
  TerminalUtils.h TerminalUtils.cpp ConverterUtils.h ConverterUtils.cpp)

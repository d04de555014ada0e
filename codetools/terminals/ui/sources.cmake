# The Tools page's windows: serial terminal, TCP/IP terminal, number converter
# and ASCII chart.
list(APPEND VELMORA_SOURCES
  TerminalPane.h TerminalPane.cpp UARTTerminalUnit.h UARTTerminalUnit.cpp
  TCPIPTerminalUnit.h TCPIPTerminalUnit.cpp ConverterUnit.h ConverterUnit.cpp
  ASCIIChartUnit.h ASCIIChartUnit.cpp)

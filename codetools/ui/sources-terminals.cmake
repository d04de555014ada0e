# The Tools page's windows: serial terminal, TCP/IP terminal, number converter
# and ASCII chart. The terminals need Qt's serial port and network modules.
list(APPEND V_QT Network SerialPort)
list(APPEND VELMORA_SOURCES
  TerminalPane.h TerminalPane.cpp
  UARTTerminalUnit.h UARTTerminalUnit.cpp
  TCPIPTerminalUnit.h TCPIPTerminalUnit.cpp
  ConverterUnit.h ConverterUnit.cpp
  ASCIIChartUnit.h ASCIIChartUnit.cpp)

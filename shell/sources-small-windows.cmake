# The event log window and the about box.
list(APPEND VELMORA_SOURCES EventLogUnit.h EventLogUnit.cpp AboutUnit.h AboutUnit.cpp)

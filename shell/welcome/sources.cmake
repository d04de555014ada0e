# The welcome page, the Help Center's view, the event log window and the
# about box.
list(APPEND VELMORA_SOURCES
  WelcomePageUnit.h WelcomePageUnit.cpp HelpCenterView.h HelpCenterView.cpp
  EventLogUnit.h EventLogUnit.cpp AboutUnit.h AboutUnit.cpp)

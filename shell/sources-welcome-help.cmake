# The welcome page and the Help Center's view.
list(APPEND VELMORA_SOURCES WelcomePageUnit.h WelcomePageUnit.cpp HelpCenterView.h HelpCenterView.cpp)

# The frameless main window, its collapsed ribbon and the ribbon container.
list(APPEND VELMORA_SOURCES
  MainFrame.h MainFrame.cpp RibbonContainerUnit.h RibbonContainerUnit.cpp)

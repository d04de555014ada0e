# Program start-up, single instance, splash and the main window with its
# ribbon and dockable tool windows; the program's pictures.
list(APPEND VELMORA_SOURCES
  Velmorix.h Velmorix.cpp ApplicationContext.h ApplicationContext.cpp DialogPrompter.h
  DialogPrompter.cpp SplashUnit.h SplashUnit.cpp ShellResources.h ShellResources.cpp
  DockForms.h MainUnit.h MainUnit.cpp MainRibbon.cpp
  ${PROJECT_SOURCE_DIR}/resources/velmora.qrc)

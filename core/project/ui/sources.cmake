# The project windows: the project manager, the new-project wizard, the
# one-line input dialog, what an editor tab carries when it is dragged, the
# project options dialog and the favourites manager of the web search box.
list(APPEND VELMORA_SOURCES
  EditorTabDrag.h EditorTabDrag.cpp IDEInputDialogUnit.h IDEInputDialogUnit.cpp
  ProjectManagerUnit.h ProjectManagerUnit.cpp ProjectToolWindows.h
  ProjectToolWindows.cpp ProjectWizardUnit.h ProjectWizardUnit.cpp
  ${PROJECT_SOURCE_DIR}/resources/wizard.qrc ProjectOptionsUnit.h ProjectOptionsUnit.cpp
  FavoriteManagementUnit.h FavoriteManagementUnit.cpp)

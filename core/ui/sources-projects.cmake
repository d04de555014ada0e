# The project windows: the project manager, the new-project wizard, the
# one-line input dialog, and what an editor tab carries when it is dragged.
list(APPEND VELMORA_SOURCES
  EditorTabDrag.h EditorTabDrag.cpp
  IDEInputDialogUnit.h IDEInputDialogUnit.cpp
  ProjectManagerUnit.h ProjectManagerUnit.cpp
  ProjectToolWindows.h ProjectToolWindows.cpp)
list(APPEND VELMORA_SOURCES ProjectWizardUnit.h ProjectWizardUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../resources/wizard.qrc)

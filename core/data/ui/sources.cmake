# Helpers of the general helper units that work on widgets: tree nodes, combo
# boxes, text fitting and file-type icons.
list(APPEND VELMORA_SOURCES
  TreeUtils.h TreeUtils.cpp TovalekUiUtils.h TovalekUiUtils.cpp)

# The open documents and the source editor: document rules, the document
# manager, the editor form with its highlighters, the status panels.
list(APPEND VELMORA_SOURCES
  DocumentRules.h DocumentRules.cpp
  StatusPanels.h StatusPanels.cpp
  EditorHighlighters.h EditorHighlighters.cpp
  SourceEditorUnit.h SourceEditorUnit.cpp
  DocumentManagerUnit.h DocumentManagerUnit.cpp)

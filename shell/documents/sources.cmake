# The open documents and the source editor: document rules, the document
# manager and its tab bar, the editor form with its highlighters, the status
# panels, the code-assist rules.
list(APPEND VELMORA_SOURCES
  DocumentRules.h DocumentRules.cpp CodeAssist.h CodeAssist.cpp StatusPanels.h StatusPanels.cpp EditorHighlighters.h
  EditorHighlighters.cpp SourceEditorUnit.h SourceEditorUnit.cpp EditorBar.h
  EditorBar.cpp DocumentManagerUnit.h DocumentManagerUnit.cpp)

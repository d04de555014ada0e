# The document viewers (web page, picture, text, other languages' sources)
# and printing: the print component, the print options and the preview.
list(APPEND VELMORA_SOURCES
  WebBrowserOpener.h WebBrowserUnit.h WebBrowserUnit.cpp ImageViewerUnit.h
  ImageViewerUnit.cpp TextReaderUnit.h TextReaderUnit.cpp SourceViewerUnit.h
  SourceViewerUnit.cpp EditorPrinter.h EditorPrinter.cpp PrintSetupUnit.h
  PrintSetupUnit.cpp PrintPreviewUnit.h PrintPreviewUnit.cpp ViewerCommands.h
  ViewerCommands.cpp)

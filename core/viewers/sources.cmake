# The picture viewer's geometry, the rich-text reader of the text viewer and
# what printing computes without a printer.
list(APPEND VELMORA_SOURCES
  ImageViewerGeometry.h ImageViewerGeometry.cpp RichTextReader.h RichTextReader.cpp
  PrintLayout.h PrintLayout.cpp)

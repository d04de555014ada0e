# The XML reader and writer of every settings and project file.
list(APPEND VELMORA_SOURCES
  XMLParser.h XMLParser.cpp XMLUtils.h XMLUtils.cpp)

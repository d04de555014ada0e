list(APPEND VELMORA_SOURCES XMLParser.h XMLParser.cpp XMLUtils.h XMLUtils.cpp)

list(APPEND VELMORA_SOURCES
  PascalLexer.h PascalLexer.cpp
  PascalParser.h PascalParser.cpp
  PascalLanguageEngine.h PascalLanguageEngine.cpp)

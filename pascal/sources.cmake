# The Pascal lexer, parser, language engine and heading finder every code tool and the
# tool chain's source readers share.
list(APPEND VELMORA_SOURCES
  PascalLexer.h PascalLexer.cpp PascalParser.h PascalParser.cpp PascalLanguageEngine.h
  PascalLanguageEngine.cpp PascalHeading.h PascalHeading.cpp)

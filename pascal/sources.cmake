# The Pascal lexer, parser and language engine every code tool and the
# tool chain's source readers share.
list(APPEND VELMORA_SOURCES
  PascalLexer.h PascalLexer.cpp PascalParser.h PascalParser.cpp PascalLanguageEngine.h
  PascalLanguageEngine.cpp)

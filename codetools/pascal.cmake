# The Pascal lexer, parser and parser engines form their own library: the
# build and the debugger (toolchain) use them as well as the code tools.
velmora_library(NAME velmora_pascal QT Core DEPS velmora_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PascalLexer.h ${CMAKE_CURRENT_LIST_DIR}/PascalLexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PascalParser.h ${CMAKE_CURRENT_LIST_DIR}/PascalParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PascalLanguageEngine.h ${CMAKE_CURRENT_LIST_DIR}/PascalLanguageEngine.cpp)

# The snippet database (SQLite through Qt Sql).
list(APPEND VELMORA_SOURCES SnippetDataBase.h SnippetDataBase.cpp)

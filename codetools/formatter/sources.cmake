# The source formatter and the source-to-HTML conversion.
list(APPEND VELMORA_SOURCES
  FormatterEngine.h FormatterEngine.cpp PasToHTMLConverter.h PasToHTMLConverter.cpp)

# The code tools in the editor: completion proposals and the code explorer's
# wiring to the documents.
list(APPEND VELMORA_SOURCES
  CodeCompletionAdaptor.h CodeCompletionAdaptor.cpp)

# The library explorer's tree model, the expression evaluator of the
# library function editor's calculated fields, and the function editor's model.
list(APPEND VELMORA_SOURCES
  VirtualTree.h VirtualTree.cpp MathParser.h MathParser.cpp LibraryFunctionEditor.h
  LibraryFunctionEditor.cpp)

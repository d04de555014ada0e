# The library explorer's tree model and the expression evaluator of the
# library function editor's calculated fields.
list(APPEND VELMORA_SOURCES VirtualTree.h VirtualTree.cpp MathParser.h MathParser.cpp)

# Single-instance server and hand-over channel (Qt Core + Network).
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
list(APPEND VELMORA_SOURCES SingleInstance.h SingleInstance.cpp)
# The library target exists once its fragments are read: link Network then.
cmake_language(DEFER CALL target_link_libraries velmora_platform PUBLIC Qt6::Network)

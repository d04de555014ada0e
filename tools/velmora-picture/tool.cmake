# velmora-picture: draws an SVG picture into a PNG or PPM file at build time
# (the splash, which shows before the program has anything else to draw
# with, and the welcome page's header).
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Svg)
add_executable(velmora-picture ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(velmora-picture PRIVATE Qt6::Gui Qt6::Svg)
velmora_warnings(velmora-picture)

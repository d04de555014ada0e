# cm3sim, the simulator of simulator debug sessions, is a library and a
# program of its own beside velmora_toolchain (only they link Unicorn).
include(${CMAKE_CURRENT_LIST_DIR}/cm3sim/cm3sim.cmake)

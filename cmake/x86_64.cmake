# x86-64 Linux (Debian's amd64), built by this machine's own compiler against
# another Debian system's headers and libraries (CROSS_SYSROOT); it runs here
# without an emulator.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CROSS_TRIPLET x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

# 32-bit ARM Linux (Debian's armhf port).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CROSS_EMULATOR qemu-arm-static)
# GCC notes where argument passing changed in its 7.1 release; it matters only
# when linking with objects built before that, which nothing here is.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

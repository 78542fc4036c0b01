# 32-bit ARM Linux (Debian's armhf port): Debian's cross compiler, with the
# armhf libraries installed beside the native ones through multiarch.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ARMHF_TRIPLET arm-linux-gnueabihf)

set(CMAKE_CXX_COMPILER ${ARMHF_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ARMHF_TRIPLET})
# GCC notes where argument passing changed in its 7.1 release; it matters only
# when linking with objects built before that, which nothing here is.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# pkg-config reads only the armhf side's files; headers shared by both sides
# stay in /usr/include.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ARMHF_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# Where the user-mode emulator is at hand, ctest runs the ARM programs through
# it; it finds the armhf loader and libraries where multiarch put them.
find_program(ARMHF_EMULATOR qemu-arm-static)
if(ARMHF_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARMHF_EMULATOR})
endif()

# 32-bit ARM Linux (Debian's armhf port): Debian's cross compiler, with the
# armhf libraries installed beside the native ones through multiarch.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ARMHF_TRIPLET arm-linux-gnueabihf)

set(CMAKE_C_COMPILER ${ARMHF_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ARMHF_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ARMHF_TRIPLET})

# Libraries and their pkg-config files come only from the armhf side; headers
# shared by both sides stay in /usr/include.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ARMHF_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# ctest runs the ARM programs through the user-mode emulator, which finds the
# armhf loader and libraries where multiarch put them.
find_program(ARMHF_EMULATOR qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ARMHF_EMULATOR})

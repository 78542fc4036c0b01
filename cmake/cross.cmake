# A Debian cross build for CROSS_TRIPLET: Debian's cross compiler, with that
# architecture's libraries installed beside the native ones through multiarch.
# Included by each architecture's toolchain file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CROSS_TRIPLET})

# pkg-config reads only that architecture's files; headers shared by all
# architectures stay in /usr/include.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# Where the user-mode emulator is at hand, ctest runs the programs through it;
# it finds the loader and libraries where multiarch put them.
find_program(CROSS_EMULATOR_PATH ${CROSS_EMULATOR})
if(CROSS_EMULATOR_PATH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_EMULATOR_PATH})
endif()

# A Debian cross build for CROSS_TRIPLET: Debian's cross compiler, with that
# architecture's libraries installed beside the native ones through multiarch,
# or, where CROSS_SYSROOT names one, with the headers and libraries of another
# Debian system of that architecture. Included by each architecture's
# toolchain file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CROSS_TRIPLET})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_SYSROOT)

if(CROSS_SYSROOT)
  set(CMAKE_SYSROOT ${CROSS_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CROSS_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
    ${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET}/pkgconfig:${CROSS_SYSROOT}/usr/share/pkgconfig)
  # Debian's cross compiler searches its own, newer C library ahead of any
  # sysroot: it is kept to that system's headers, start files and libraries,
  # C++'s among them, which go inside the program with GCC's runtime, so a
  # device's own, whatever its age, is never asked for.
  file(GLOB CROSS_CXX_HEADERS ${CROSS_SYSROOT}/usr/include/c++/*)
  get_filename_component(CROSS_CXX_VERSION "${CROSS_CXX_HEADERS}" NAME)
  execute_process(COMMAND ${CROSS_TRIPLET}-g++ -print-file-name=include
    OUTPUT_VARIABLE CROSS_GCC_HEADERS OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CROSS_INCLUDE "")
  foreach(folder c++/${CROSS_CXX_VERSION} ${CROSS_TRIPLET}/c++/${CROSS_CXX_VERSION}
      c++/${CROSS_CXX_VERSION}/backward GCC ${CROSS_TRIPLET} .)
    if(folder STREQUAL GCC)
      string(APPEND CROSS_INCLUDE " -isystem ${CROSS_GCC_HEADERS}")
    else()
      string(APPEND CROSS_INCLUDE " -isystem ${CROSS_SYSROOT}/usr/include/${folder}")
    endif()
  endforeach()
  # The system's headers are named as on that system, wherever it lies here.
  set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -nostdinc${CROSS_INCLUDE} -ffile-prefix-map=${CROSS_SYSROOT}/=/")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET}/
    -L${CROSS_SYSROOT}/usr/lib/gcc/${CROSS_TRIPLET}/${CROSS_CXX_VERSION}
    -L${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET} -Wl,-rpath-link,${CROSS_SYSROOT}/usr/lib/${CROSS_TRIPLET}
    -static-libstdc++ -static-libgcc -pthread")
  string(REPLACE "\n" " " CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
else()
  # pkg-config reads only that architecture's files; headers shared by all
  # architectures stay in /usr/include.
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
endif()
unset(ENV{PKG_CONFIG_PATH})

# Where the user-mode emulator is at hand, ctest runs the programs through it;
# it finds the loader and libraries where multiarch put them.
find_program(CROSS_EMULATOR_PATH ${CROSS_EMULATOR})
if(CROSS_EMULATOR_PATH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_EMULATOR_PATH})
endif()

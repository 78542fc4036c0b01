# 64-bit Windows, built by Debian's mingw-w64 cross compilers (the posix
# threads flavour). CROSS_LIBS names the prefix that tools/lib/cross-libs.sh
# prints for windows: its headers, libraries and pkg-config files are the
# only ones found besides the compilers' own.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DCROSS_LIBS=PREFIX ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_LIBS)
if(NOT CROSS_LIBS)
  message(FATAL_ERROR "mingw64.cmake: set CROSS_LIBS to the prefix tools/lib/cross-libs.sh prints")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${CROSS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${CROSS_LIBS}/lib/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# GCC's and C++'s runtimes and the threads library go inside each program and
# DLL, so that they ask only for Windows' own DLLs and the ones beside them.
# The threads library is taken whole, ahead of the compiler's own -lpthread,
# which would otherwise pick its DLL.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")

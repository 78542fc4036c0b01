# The browser, built by Debian's emscripten over its own toolchain file.
# CROSS_LIBS names the prefix that tools/lib/cross-libs.sh prints for web: its
# headers, static libraries and pkg-config files are found there (link with
# `pkg-config --static`).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCROSS_LIBS=PREFIX ...
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_LIBS)
if(NOT CROSS_LIBS)
  message(FATAL_ERROR "emscripten.cmake: set CROSS_LIBS to the prefix tools/lib/cross-libs.sh prints")
endif()

list(APPEND CMAKE_FIND_ROOT_PATH ${CROSS_LIBS})
set(ENV{PKG_CONFIG_LIBDIR} ${CROSS_LIBS}/lib/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# Debian's emcc is a Python program for Debian's Python, which a Python put
# ahead of it on the PATH only slows; its optimising link runs JavaScript
# tools that need Debian's Node modules, which Node 20 no longer finds by
# itself.
if(DEFINED ENV{EMSDK_PYTHON})
  set(EMSCRIPTEN_PYTHON $ENV{EMSDK_PYTHON})
else()
  set(EMSCRIPTEN_PYTHON /usr/bin/python3)
endif()
set(ENV{EMSDK_PYTHON} ${EMSCRIPTEN_PYTHON})
foreach(language C CXX)
  if(NOT DEFINED CMAKE_${language}_COMPILER_LAUNCHER)
    set(CMAKE_${language}_COMPILER_LAUNCHER env EMSDK_PYTHON=${EMSCRIPTEN_PYTHON})
  endif()
  if(NOT DEFINED CMAKE_${language}_LINKER_LAUNCHER)
    set(CMAKE_${language}_LINKER_LAUNCHER env EMSDK_PYTHON=${EMSCRIPTEN_PYTHON} NODE_PATH=/usr/share/nodejs)
  endif()
endforeach()

# The libraries of the browser and Windows builds: zlib, libpng, FreeType
# (with zlib and libpng; no bzip2, brotli or HarfBuzz), SDL2, SDL2_image (PNG
# through libpng, and BMP) and SDL2_ttf (over that FreeType), built from Debian
# 12's sources with Debian's patches (tools/lib/debian-source.sh).
#
#   web      Debian's emscripten; static libraries, built for size. SDL2 keeps
#            its audio subsystem: the game starts it (on the dummy driver).
#   windows  Debian's mingw-w64 (x86-64, posix threads); SDL2, SDL2_image,
#            SDL2_ttf and FreeType as DLLs in bin/, zlib and libpng static,
#            inside the DLLs that use them; GCC's runtime linked in, so the
#            DLLs ask only for Windows' own DLLs and each other.
#
# Sourced from the repository's top folder, after tools/lib/deps.sh:
#   need $WEB_PACKAGES; prefix=$(cross_libs web)
# prints the install prefix (include/, lib/, lib/pkgconfig/, bin/, each
# source's debian/copyright as share/licenses/SOURCE.copyright, and the
# versions built in share/licenses/sources). cmake/emscripten.cmake and
# cmake/mingw64.cmake take it as CROSS_LIBS.
#
# Built once into ${KORVEL_CROSS_CACHE:-$XDG_CACHE_HOME/korvel/cross}/TARGET-KEY,
# the key covering the versions Debian 12 lists for the six sources, the
# toolchain's packages and this script and the toolchain file. A new key's
# build replaces the older one of its target; a build is made in a temporary
# folder, one at a time for each target, and renamed only once whole.

. tools/lib/debian-source.sh

CROSS_LIBS_SUITE=bookworm
CROSS_LIBS_SOURCES="zlib libpng1.6 freetype libsdl2 libsdl2-image libsdl2-ttf"
CROSS_LIBS_TOOLCHAIN_web="emscripten binaryen clang-14 lld-14 llvm-14"
CROSS_LIBS_TOOLCHAIN_windows="gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64"
CROSS_LIBS_MINGW=x86_64-w64-mingw32

cross_libs_cache() {
  echo "${KORVEL_CROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/cross}"
}

# cross_libs_key TARGET: what the build of TARGET depends on, hashed.
cross_libs_key() {
  local listed source versions toolchain
  listed=""
  for source in $CROSS_LIBS_SOURCES; do
    versions=$(debian_source_versions "$source" "$CROSS_LIBS_SUITE") || return 1
    listed="$listed$source $(echo $versions)
"
  done
  eval "toolchain=\$CROSS_LIBS_TOOLCHAIN_$1"
  { printf %s "$listed"; dpkg-query -W $toolchain 2>&1; cat tools/lib/cross-libs.sh "cmake/$(cross_libs_toolchain "$1")"; } |
    md5sum | cut -c1-16
}

cross_libs_toolchain() {
  case $1 in web) echo emscripten.cmake ;; windows) echo mingw64.cmake ;; esac
}

# cross_libs_step LOG COMMAND...: COMMAND's output kept in LOG; its tail shown
# if it fails.
cross_libs_step() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 && return 0
  echo "cross-libs: failed: $*" >&2
  tail -n 40 "$log" >&2
  return 1
}

# cross_libs_cmake NAME ARGS...: the CMake project in $work/src/NAME, built
# and installed into the stage.
cross_libs_cmake() {
  local name=$1 log=$work/$1.log
  shift
  cross_libs_step "$log" cmake -S "$work/src/$name" -B "$work/build/$name" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$(cross_libs_toolchain "$target")" -DCROSS_LIBS="$stage" \
    -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_INSTALL_PREFIX="$final" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS="$shared" "$@" &&
    cross_libs_step "$log" cmake --build "$work/build/$name" -j"$(nproc)" &&
    DESTDIR=$work/root cross_libs_step "$log" cmake --install "$work/build/$name"
}

cross_libs_zlib() {
  local log=$work/zlib.log
  (
    cd "$work/src/zlib" || exit 1
    case $target in
      web) cross_libs_step "$log" env CFLAGS="-Os $CFLAGS" emconfigure ./configure --static --prefix="$final" ;;
      windows) cross_libs_step "$log" env CHOST=$CROSS_LIBS_MINGW CC=$CROSS_LIBS_MINGW-gcc-posix \
        CFLAGS="-O3 $CFLAGS" ./configure --static --prefix="$final" ;;
    esac &&
      cross_libs_step "$log" make -j"$(nproc)" libz.a &&
      cross_libs_step "$log" make install DESTDIR="$work/root"
  )
}

cross_libs_libpng() {
  # libpng's SIMD code is for real processors only.
  local simd=ON
  [ "$target" = web ] && simd=OFF
  cross_libs_cmake libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=$simd
}

cross_libs_freetype() {
  cross_libs_cmake freetype -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON
}

cross_libs_libsdl2() {
  local static=ON
  [ "$shared" = ON ] && static=OFF
  cross_libs_cmake libsdl2 -DSDL_SHARED="$shared" -DSDL_STATIC=$static -DSDL_TEST=OFF
}

# SDL2_image's and SDL2_ttf's CMake write a pkg-config file for a shared
# library only: the static one gets it from the same template.
cross_libs_static_pc() {
  local name=$1 source=$work/src/$2 requires=$3 version sdl
  [ "$shared" = ON ] && return 0
  version=$(sed -n 's/^set(M[A-Z]*_VERSION \([0-9]*\))$/\1/p' "$source/CMakeLists.txt" | paste -sd.)
  sdl=$(sed -n 's/^set(SDL_REQUIRED_VERSION \(.*\))$/\1/p' "$source/CMakeLists.txt")
  sed -e "s|@prefix@|$final|" -e 's|@exec_prefix@|${prefix}|' -e 's|@libdir@|${exec_prefix}/lib|' \
    -e 's|@includedir@|${prefix}/include|' -e "s|@PACKAGE@|$name|" -e "s|@VERSION@|$version|" \
    -e "s|@SDL_VERSION@|$sdl|" -e "s|@PC_REQUIRES@|$requires|" -e 's|@PC_LIBS@||' \
    "$source/$name.pc.in" >"$stage/lib/pkgconfig/$name.pc"
}

cross_libs_libsdl2_image() {
  local format formats=""
  for format in AVIF GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do
    formats="$formats -DSDL2IMAGE_$format=OFF"
  done
  cross_libs_cmake libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
    -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_PNG=ON $formats &&
    cross_libs_static_pc SDL2_image libsdl2-image libpng
}

cross_libs_libsdl2_ttf() {
  cross_libs_cmake libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF &&
    cross_libs_static_pc SDL2_ttf libsdl2-ttf freetype2
}

# The DLLs, stripped as Debian strips its libraries.
cross_libs_strip() {
  $CROSS_LIBS_MINGW-strip --strip-unneeded "$stage"/bin/*.dll
}

# cross_libs TARGET: the prefix of TARGET's libraries (web or windows), built
# first if need be.
cross_libs() (
  target=$1
  case $target in
    web) build_type=MinSizeRel shared=OFF ;;
    windows) build_type=Release shared=ON ;;
    *) echo "cross-libs: no target '$target' (web, windows)" >&2; exit 1 ;;
  esac
  cache=$(cross_libs_cache)
  # Fetched here, the source lists serve every look-up below.
  debian_source_update "$CROSS_LIBS_SUITE" || exit 1
  key=$(cross_libs_key "$target") || exit 1
  final=$cache/$target-$key
  [ -d "$final" ] && { echo "$final"; exit 0; }
  mkdir -p "$cache" || exit 1
  exec 9>"$cache/.$target.lock"
  flock 9
  [ -d "$final" ] && { echo "$final"; exit 0; }
  # What a build stopped halfway left behind.
  rm -rf "$cache/.$target-build."*
  work=$(mktemp -d "$cache/.$target-build.XXXXXX") || exit 1
  trap 'rm -rf "$work"' EXIT
  trap 'exit 1' HUP INT TERM
  stage=$work/root$final
  mkdir -p "$stage/share/licenses" "$work/src"
  # Debian's emcc as cmake/emscripten.cmake runs it (zlib is built without
  # it); the pkg-config files name the final prefix, found in the stage
  # meanwhile.
  export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}" NODE_PATH=/usr/share/nodejs \
    PKG_CONFIG_SYSROOT_DIR=$work/root
  # Files are named from the sources', the builds' and the stage's own
  # folders, not from the temporary one, so that the same sources build the
  # same libraries.
  CFLAGS="-ffile-prefix-map=$work/src/= -ffile-prefix-map=$work/build/= -ffile-prefix-map=$work/root/=/"
  CXXFLAGS=$CFLAGS
  export CFLAGS CXXFLAGS
  for source in $CROSS_LIBS_SOURCES; do
    debian_source "$source" "$CROSS_LIBS_SUITE" "$work/src/$source" || exit 1
    version=$(cat "$work/src/$source/.debian-version")
    echo "cross-libs: building $source $version for $target" >&2
    "cross_libs_$(echo "$source" | tr - _ | sed 's/1\.6$//')" || exit 1
    cp "$work/src/$source/debian/copyright" "$stage/share/licenses/$source.copyright" &&
      echo "$source $version" >>"$stage/share/licenses/sources" || exit 1
    rm -rf "$work/src/$source" "$work/build"
  done
  [ "$target" = web ] || cross_libs_strip || exit 1
  mv -T "$stage" "$final" || exit 1
  for old in "$cache/$target"-*; do
    [ "$old" = "$final" ] || rm -rf "$old"
  done
  echo "$final"
)

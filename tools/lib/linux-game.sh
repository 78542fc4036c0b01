# What korvel's Linux archives share, the handhelds' ports (tools/port-build)
# and the x86-64 desktops' archive (tools/linux-build): the game built for an
# architecture against Debian 11 so that a system with glibc 2.31 or later
# plays it, the libraries it loads beyond what a system provides, their
# licences, and the launcher. Sourced after tools/lib/deps.sh,
# tools/lib/arm.sh, tools/lib/port-freetype.sh and tools/lib/libraries.sh,
# with BUILDER set to the command's name for its errors.

# What every system provides: glibc's own libraries and SDL2, which loads
# what it needs itself.
SYSTEM_LIBRARIES="ld-linux-aarch64.so.1 ld-linux-armhf.so.3 ld-linux-x86-64.so.2 libc.so.6 libm.so.6
  libdl.so.2 libpthread.so.0 librt.so.1 libresolv.so.2 libutil.so.1 libSDL2-2.0.so.0"
# Libraries of the system's graphics stack and C++ runtime, which SDL2 and the
# system's drivers load into the same process: a copy in lib/ would replace
# the system's own.
SYSTEM_ONLY="libstdc++.so.* libgcc_s.so.* libGL*.so* libEGL*.so* libdrm.so* libgbm.so*"
# Moved from libdl into libc in glibc 2.34; older glibc has them in libdl.
LIBDL_SYMBOLS="dlopen dlsym dlclose dlerror dladdr dlinfo dlvsym dlmopen"

# The sonames file $1 is linked against.
needed() {
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

listed() {
  case " $(echo $2) " in *" $1 "*) return 0 ;; esac
  return 1
}

system_only() {
  for pattern in $SYSTEM_ONLY; do
    case "$1" in $pattern) return 0 ;; esac
  done
  return 1
}

# The glibc symbols file $1 asks for with their versions, "symbol version".
glibc_symbols() {
  objdump -T "$1" | sed -n 's/.*(GLIBC_\([0-9.]*\))[[:space:]]\{1,\}\([^[:space:]]*\)$/\2 \1/p'
}

# Lets library $1 take the dl functions from libdl where glibc is older than
# 2.34, which put them in libc, and name no newer glibc; any other need above
# the ceiling is an error.
lower_glibc_needs() {
  for symbol in $(glibc_symbols "$1" | while read -r symbol version; do
      above_ceiling "$version" && echo "$symbol"; done); do
    listed "$symbol" "$LIBDL_SYMBOLS" ||
      { echo "$BUILDER: $(basename "$1") needs $symbol from a glibc newer than $GLIBC_CEILING" >&2; exit 1; }
    patchelf --clear-symbol-version "$symbol" "$1"
    needed "$1" | grep -qx libdl.so.2 || patchelf --add-needed libdl.so.2 "$1"
  done
  tools/lib/drop-version-needs.py "$1" "$GLIBC_CEILING" >&2
}

# Copies the copyright file of package $1, its documentation under folder $2
# (a system's root), into folder $3, from the package its documentation
# folder points to where it is a link, as with the compiler's runtime
# libraries.
licence() {
  doc=$2/usr/share/doc/$1
  [ -L "$doc" ] && doc=$2/usr/share/doc/$(basename "$(readlink "$doc")")
  cp -L "$doc/copyright" "$3/$1.copyright"
}

# Whether the system provides library $1, which file $2 asks for; a library
# only the system may provide and the archive would need to carry is an error.
system_provides() {
  listed "$1" "$SYSTEM_LIBRARIES" && return 0
  if system_only "$1"; then
    echo "$BUILDER: $(basename "$2") needs $1, which only the system may provide" >&2
    exit 1
  fi
  return 1
}

# ship SONAME FILE ARCH SYSROOT FREETYPE FOLDER: copies library SONAME of
# architecture ARCH into FOLDER/lib/ with its package's licence in
# FOLDER/licenses/: FreeType built from Debian 12's source
# (tools/lib/port-freetype.sh, in folder FREETYPE); every other library (SDL2's
# image and font libraries, which the game's SDL 1.2 subset runs on, and what
# they load) from Debian 11's packages (the system in folder SYSROOT), FILE
# asking for it. Prints the copy.
ship() {
  local soname arch triplet sysroot freetype folder real path package
  soname=$1 arch=$3 triplet=$(arch_fact "$3" triplet) sysroot=$4 freetype=$5 folder=$6
  if [ "$soname" = libfreetype.so.6 ]; then
    package=freetype
    cp "$freetype/$soname" "$folder/lib/$soname"
    cp "$freetype/copyright" "$folder/licenses/$package.copyright"
  else
    real=$(readlink -f "$sysroot/usr/lib/$triplet/$soname") ||
      { echo "$BUILDER: no $soname in Debian 11 for $arch" >&2; exit 1; }
    # The system's own path, as readlink gives it where the cache's is through a link.
    path=${real#"$(readlink -f "$sysroot")"}
    package=$(awk -v want="${path#/usr}" '{ p = $2; sub("^/usr", "", p); if (p == want) { print $1; exit } }' \
      "$sysroot/.packages")
    [ -n "$package" ] || { echo "$BUILDER: no package of Debian 11 holds $path" >&2; exit 1; }
    cp "$real" "$folder/lib/$soname"
    licence "$package" "$sysroot" "$folder/licenses"
  fi
  lower_glibc_needs "$folder/lib/$soname" >&2
  echo "$soname $package" >>"$folder/licenses/libraries.txt"
  echo "$folder/lib/$soname"
}

# linux_game ARCH WORK GAME: builds korvel for architecture ARCH against
# Debian 11 in folder WORK and puts it, stripped, at GAME in WORK/archive/korvel
# (made afresh), with Data/, in lib/ every library it loads beyond what a
# system provides and in licenses/ the licence of each, of the font and
# korvel's notice. Prints the libraries shipped, then the newest glibc any
# file asks for.
linux_game() {
  local arch work game folder triplet sysroot freetype shipped glibc
  arch=$1 work=$2 game=$3 folder=$2/archive/korvel
  triplet=$(arch_fact "$arch" triplet)
  need_arch "$arch" $(arch_packages "$arch") >&2
  sysroot=$(port_sysroot "$arch")
  freetype=$(port_freetype "$arch" "$sysroot")
  cmake --fresh -S . -B "$work" -DBUILD_TESTING=OFF -DCMAKE_TOOLCHAIN_FILE="$(arch_fact "$arch" toolchain)" \
    -DCROSS_SYSROOT="$sysroot" >/dev/null
  cmake --build "$work" -j"$(nproc)" --target korvel >&2

  rm -rf "$work/archive"
  mkdir -p "$folder/lib" "$folder/licenses" "$(dirname "$folder/$game")"
  "$triplet-strip" -o "$folder/$game" "$work/korvel"
  cp -rL Data "$folder/Data"
  : >"$folder/licenses/libraries.txt"
  shipped=$(walk_libraries "$folder/$game" needed system_provides ship "$arch" "$sysroot" "$freetype" "$folder")
  glibc=$(glibc_needed "$folder/$game" "$folder"/lib/*.so*)
  if above_ceiling "$glibc"; then
    echo "$BUILDER: korvel for $arch asks for glibc $glibc, above $GLIBC_CEILING" >&2
    exit 1
  fi
  cp packaging/port/korvel.copyright "$folder/licenses/korvel.copyright"
  cp /usr/share/doc/fonts-liberation/copyright "$folder/licenses/fonts-liberation.copyright"
  echo $shipped
  echo "$glibc"
}

# launcher TEMPLATE ARCH GLIBC: the launcher TEMPLATE for architecture ARCH,
# for glibc GLIBC or later, with what every launcher shares written in.
launcher() {
  sed -e "s|@TRIPLET@|$(arch_fact "$2" triplet)|" -e "s|@LOADER_TAG@|$(arch_fact "$2" loader_tag)|" \
    -e "s|@GLIBC_NEEDED@|$3|" -e '/^@LAUNCHER@$/{r packaging/launcher.sh' -e 'd}' "$1"
}


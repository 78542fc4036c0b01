# The ports' FreeType: Debian 11's (2.10.4) draws a few antialiased edge
# pixels of the text otherwise on 32-bit ARM than the native build's, so both
# ports carry Debian 12's (2.12.1), built from Debian 12's own source with its
# patches against the Debian 11 system the game is built against, with the
# features of Debian 12's libfreetype6 (zlib, libpng, brotli; no bzip2, no
# HarfBuzz); the x86-64 archive carries the same. Sourced after tools/lib/arm.sh. The source is the newest Debian 12
# offers today, through this machine's own apt (tools/lib/debian-source.sh), which
# holds it to the archive's signed index; the ports' proof holds the screens
# it draws to the native build's.
FREETYPE_SUITE=bookworm
FREETYPE_CONFIGURE="--without-bzip2 --without-harfbuzz --without-librsvg --with-zlib=yes --with-png=yes
  --with-brotli=yes"

# Built once into ${KORVEL_FREETYPE_CACHE:-$XDG_CACHE_HOME/korvel/freetype},
# shared by every clone as the cross-built libraries are: the key covers all
# a build depends on, and a second build of the release, from another folder,
# takes it from there instead of building it again.
freetype_cache() {
  echo "${KORVEL_FREETYPE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/freetype}"
}

# The folder of Debian 12's newest FreeType source, its patches applied,
# fetched once per version.
freetype_source() {
  local base version
  base=$(freetype_cache)
  version=$(debian_source_versions freetype "$FREETYPE_SUITE" | head -n 1)
  [ -n "$version" ] || exit 1
  if [ ! -e "$base/source-$version/.debian-version" ]; then
    mkdir -p "$base"
    debian_source freetype "$FREETYPE_SUITE" "$base/fetched" >&2 || exit 1
    # Named after what was fetched: an older one where the newest is not served.
    version=$(cat "$base/fetched/.debian-version")
    rm -rf "$base"/source-*
    mv "$base/fetched" "$base/source-$version"
  fi
  echo "$base/source-$version"
}

# port_freetype ARCH SYSROOT: libfreetype.so.6 for architecture ARCH against
# the system in folder SYSROOT, built once into the build folder beside its
# copyright file; its folder is printed.
port_freetype() {
  local arch sysroot triplet source built
  arch=$1 sysroot=$2
  triplet=$(arch_fact "$arch" triplet) || exit 1
  source=$(freetype_source) || exit 1
  built=$(freetype_cache)/$arch-$( { echo "$sysroot $FREETYPE_CONFIGURE"; cat "$sysroot/.made" \
    "$source/.debian-version" tools/lib/port-freetype.sh; } | md5sum | cut -c1-12)
  if [ ! -e "$built/.built" ]; then
    # Only the build for the present system and script is kept.
    rm -rf "${built%-*}"-*
    mkdir -p "$built/build"
    (
      cd "$built/build"
      # The compiler is kept to the older system's headers and libraries, as
      # the game's build is (cmake/cross.cmake); Debian's hardening flags,
      # which name the source from its own folder; the build folder and the
      # system are named so too, for the same library from any folder.
      flags=$(cd "$source" && DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
      eval "$flags"
      CPPFLAGS="-nostdinc -isystem $($triplet-gcc -print-file-name=include)
        -isystem $sysroot/usr/include/$triplet -isystem $sysroot/usr/include
        -ffile-prefix-map=$built/build=. -ffile-prefix-map=$sysroot/=/ $CPPFLAGS"
      LDFLAGS="--sysroot=$sysroot -B$sysroot/usr/lib/$triplet/ -L$sysroot/usr/lib/$triplet
        -Wl,-rpath-link,$sysroot/usr/lib/$triplet -static-libgcc $LDFLAGS"
      export CPPFLAGS="$(echo $CPPFLAGS)" LDFLAGS="$(echo $LDFLAGS)"
      export PKG_CONFIG=pkg-config PKG_CONFIG_SYSROOT_DIR=$sysroot
      export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig
      unset PKG_CONFIG_PATH
      "$source/configure" --host="$triplet" --prefix=/usr --libdir="/usr/lib/$triplet" --disable-static \
        $FREETYPE_CONFIGURE >configure.log 2>&1 || { cat configure.log >&2; exit 1; }
      make -j"$(nproc)" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
    ) || exit 1
    # Stripped as Debian strips its libraries.
    "$triplet-strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
      -o "$built/libfreetype.so.6" "$built/build/.libs/libfreetype.so.6"
    cp "$source/debian/copyright" "$built/copyright"
    rm -rf "$built/build"
    touch "$built/.built"
  fi
  echo "$built"
}

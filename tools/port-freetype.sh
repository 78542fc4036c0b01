# The ports' FreeType: Debian 11's (2.10.4) draws a few antialiased edge
# pixels of the text otherwise on 32-bit ARM than the native build's, so both
# ports carry Debian 12's (2.12.1), built from Debian 12's own source with its
# patches against the Debian 11 system the game is built against, with the
# features of Debian 12's libfreetype6 (zlib, libpng, brotli; no bzip2, no
# HarfBuzz). Sourced after tools/arm.sh.
FREETYPE_POOL=http://deb.debian.org/debian/pool/main/f/freetype
FREETYPE_DSC=freetype_2.12.1+dfsg-5+deb12u4.dsc
# The .dsc holds the checksums of every other file of the source; it is
# itself held to this one.
FREETYPE_DSC_SHA256=eead829b4bc79107e8e79c4da006110dffe264f9d48b3ba02f76cf7e84b64389
FREETYPE_CONFIGURE="--without-bzip2 --without-harfbuzz --without-librsvg --with-zlib=yes --with-png=yes
  --with-brotli=yes"

# Debian 12's FreeType source, its patches applied, in folder $1, fetched and
# checked once.
freetype_source() {
  [ -e "$1/.unpacked" ] && return
  rm -rf "$1" "$1.download"
  mkdir -p "$1.download"
  (
    cd "$1.download"
    curl -sSfO "$FREETYPE_POOL/$FREETYPE_DSC"
    echo "$FREETYPE_DSC_SHA256  $FREETYPE_DSC" | sha256sum --quiet -c - ||
      { echo "release: $FREETYPE_DSC is not the one expected" >&2; exit 1; }
    for file in $(awk '/^Checksums-Sha256:/ { listed = 1; next } /^[^ ]/ { listed = 0 } listed { print $3 }' \
        "$FREETYPE_DSC"); do
      curl -sSfO "$FREETYPE_POOL/$file"
    done
  )
  # dpkg-source holds each file to the .dsc's checksums and applies the patches.
  dpkg-source --require-strong-checksums -x "$1.download/$FREETYPE_DSC" "$1" >"$1.log" 2>&1 ||
    { cat "$1.log" >&2; exit 1; }
  # dpkg-source leaves copies of the upstream tarballs beside the source.
  rm -rf "$1.download" "$1.log" "$(dirname "$1")"/*.orig*.tar.*
  touch "$1/.unpacked"
}

# libfreetype.so.6 for $ARCH against system $sysroot, built once into the build
# folder beside its copyright file; its folder is printed.
port_freetype() {
  source=$PWD/build-port/freetype/${FREETYPE_DSC%.dsc}
  built=$PWD/build-port/freetype/$ARCH-$( { echo "$sysroot $FREETYPE_CONFIGURE"; cat tools/port-freetype.sh; } |
    md5sum | cut -c1-12)
  if [ ! -e "$built/.built" ]; then
    freetype_source "$source"
    # Only the build for the present system and script is kept.
    rm -rf "${built%-*}"-*
    mkdir -p "$built/build"
    (
      cd "$built/build"
      # The compiler is kept to the older system's headers and libraries, as
      # the game's build is (cmake/cross.cmake); Debian's hardening flags.
      flags=$(cd "$source" && DEB_HOST_ARCH=$ARCH DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
      eval "$flags"
      CPPFLAGS="-nostdinc -isystem $($TRIPLET-gcc -print-file-name=include)
        -isystem $sysroot/usr/include/$TRIPLET -isystem $sysroot/usr/include $CPPFLAGS"
      LDFLAGS="--sysroot=$sysroot -B$sysroot/usr/lib/$TRIPLET/ -L$sysroot/usr/lib/$TRIPLET
        -Wl,-rpath-link,$sysroot/usr/lib/$TRIPLET -static-libgcc $LDFLAGS"
      export CPPFLAGS="$(echo $CPPFLAGS)" LDFLAGS="$(echo $LDFLAGS)"
      export PKG_CONFIG=pkg-config PKG_CONFIG_SYSROOT_DIR=$sysroot
      export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$TRIPLET/pkgconfig:$sysroot/usr/share/pkgconfig
      unset PKG_CONFIG_PATH
      "$source/configure" --host="$TRIPLET" --prefix=/usr --libdir="/usr/lib/$TRIPLET" --disable-static \
        $FREETYPE_CONFIGURE >configure.log 2>&1 || { cat configure.log >&2; exit 1; }
      make -j"$(nproc)" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
    ) || exit 1
    # Stripped as Debian strips its libraries.
    "$TRIPLET-strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
      -o "$built/libfreetype.so.6" "$built/build/.libs/libfreetype.so.6"
    cp "$source/debian/copyright" "$built/copyright"
    rm -rf "$built/build"
    touch "$built/.built"
  fi
  echo "$built"
}

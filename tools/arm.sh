# The ARM sides of the machine: Debian's cross compilers and the game's
# libraries for each ARM architecture beside the native ones. Sourced after
# tools/deps.sh; `arm_arch NAME` picks one of ARM_ARCHES by its Debian name.
. tools/debian-source.sh
ARM_ARCHES="arm64 armhf"

arm_arch() {
  ARCH=$1
  case "$ARCH" in
    arm64) TRIPLET=aarch64-linux-gnu TOOLCHAIN=cmake/aarch64.cmake QEMU=qemu-aarch64-static
      BUILD_DIR=build-arm64 LOADER_TAG="libc6,AArch64" PORT_ARCH=aarch64 ;;
    armhf) TRIPLET=arm-linux-gnueabihf TOOLCHAIN=cmake/armhf.cmake QEMU=qemu-arm-static
      BUILD_DIR=build-arm LOADER_TAG="libc6,hard-float" PORT_ARCH=armhf ;;
    *) echo "Unknown architecture '$ARCH'; known: $ARM_ARCHES" >&2; exit 2 ;;
  esac
  ARM_BUILD_PACKAGES="g++-$TRIPLET libsdl1.2-compat-dev:$ARCH libsdl-image1.2-dev:$ARCH libpng-dev:$ARCH
    libsdl-ttf2.0-dev:$ARCH"
  ARM_TEST_PACKAGES="$ARM_BUILD_PACKAGES libgtest-dev:$ARCH qemu-user-static"
}

# What the handheld ports need beyond the build: the Debian 11 systems they
# are built against and proven in, the emulator that runs them, the tools that
# trim a library's glibc needs and draw the port's screenshot, and the one
# that unpacks the FreeType source the ports carry a build of.
PORT_PACKAGES="mmdebstrap qemu-user-static patchelf binutils-multiarch python3-pil dpkg-dev"

# The oldest Debian release whose glibc the ports are built against, and the
# releases they are proven in.
PORT_BUILD_SUITE=bullseye
PORT_PROOF_SUITES="bullseye bookworm trixie"

# Made systems outlive the work tree (CI starts from a fresh clone); each is
# kept under a name that says what it holds.
ROOT_CACHE=${KORVEL_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/roots}

# A Debian system of $ARCH from release $1 (main suite only: older releases'
# security suites are gone from the archive), through this machine's own apt
# sources, holding packages $2 (a comma list) and what they pull in,
# unpacked, not configured, with /lib merged into /usr/lib so the loader's
# /lib paths reach every file, and every link within the system made
# relative so none leads out of it to this machine's files. Where $3 is
# "listed", its .packages lists each file with the package that holds it,
# one "package path" a line. Made in the cache under a name that covers its
# sources, and made again once a week old, as the clean systems are
# (tools/clean-root.sh); .made says what and when. Its folder is printed.
debian_root() {
  local how sources root deb link
  how="--variant=extract --architectures=$ARCH --include=$2
    --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr $1"
  sources=$(debian_lines deb "$1" | awk -v suite="$1" '$3 == suite')
  [ -n "$sources" ] || { echo "No Debian sources in this machine's apt configuration" >&2; exit 1; }
  root="$ROOT_CACHE/$1-$ARCH-$(echo "$how relative links ${3-} $sources" | md5sum | cut -c1-12)"
  if [ -z "$(find "$root/.made" -mtime -7 2>/dev/null)" ]; then
    rm -rf "$root.part"
    mkdir -p "$ROOT_CACHE"
    echo "$sources" | mmdebstrap --quiet --skip=cleanup/apt/cache $how "$root.part" - >&2
    if [ "${3-}" = listed ]; then
      for deb in "$root.part"/var/cache/apt/archives/*.deb; do
        dpkg-deb -c "$deb" | awk -v p="$(dpkg-deb -f "$deb" Package)" '{ sub("^\\.", "", $6); print p, $6 }'
      done >"$root.part/.packages"
    fi
    rm -f "$root.part"/var/cache/apt/archives/*.deb
    find "$root.part" -type l -lname '/*' | while IFS= read -r link; do
      ln -sfnr "$root.part$(readlink "$link")" "$link"
    done
    printf '%s\nmade %s\n' "$how" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" >"$root.part/.made"
    rm -rf "$root"
    mv "$root.part" "$root"
  fi
  echo "$root"
}

# A handheld's system as the ports assume it, from Debian release $1: only
# glibc and SDL2, with what SDL2 pulls in.
port_root() {
  debian_root "$1" libsdl2-2.0-0
}

# What the ports are built against: Debian 11's C library and the game's
# libraries with their headers, and brotli's for the ports' FreeType, for $ARCH.
port_sysroot() {
  debian_root "$PORT_BUILD_SUITE" \
    libc6-dev,libstdc++-10-dev,libsdl1.2-dev,libsdl-image1.2-dev,libsdl-ttf2.0-dev,libpng-dev,libbrotli-dev listed
}

# The newest glibc release any of the files $@ asks for: the loader checks
# every version a file names, bound to a symbol or not. GLIBC_ABI_DT_RELR
# names a feature of glibc 2.36's loader.
glibc_needed() {
  for file in "$@"; do readelf -V --wide "$file"; done |
    sed -n -e 's/.*Name: GLIBC_ABI_DT_RELR .*/2.36/p' -e 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p' | sort -V | tail -n 1
}

# Like need, once $ARCH is known to the package manager.
need_arch() {
  if ! dpkg --print-foreign-architectures | grep -qx "$ARCH"; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "The $ARCH architecture is missing; run as root:"
      echo "  dpkg --add-architecture $ARCH && apt-get update && apt-get install -y" "$@"
      exit 1
    fi
    dpkg --add-architecture "$ARCH"
  fi
  need "$@"
}

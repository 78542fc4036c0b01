# The Linux architectures korvel's archives are built for: the ARM handhelds'
# (arm64, armhf), by Debian's cross compilers beside the native ones, and
# x86-64 desktops (amd64), all against Debian 11. Sourced after
# tools/lib/deps.sh.
. tools/lib/debian-root.sh
ARM_ARCHES="arm64 armhf"

# arch_fact ARCH FACT: one fact of Debian architecture ARCH: its triplet,
# toolchain (file), emulator (none where it runs here), build (folder of
# ./check-arm), loader_tag (its libraries' tag in the loader's cache) or
# port (the port collections' name for it).
arch_fact() {
  local column
  case $2 in
    triplet) column=2 ;; toolchain) column=3 ;; emulator) column=4 ;; build) column=5 ;;
    loader_tag) column=6 ;; port) column=7 ;;
    *) echo "arch_fact: no fact '$2'" >&2; return 2 ;;
  esac
  awk -v arch="$1" -v column=$column '$1 == arch { print ($column == "-" ? "" : $column); found = 1 }
    END { exit !found }' <<'TABLE' || { echo "Unknown architecture '$1'; known: $ARM_ARCHES amd64" >&2; exit 2; }
arm64 aarch64-linux-gnu   cmake/aarch64.cmake qemu-aarch64-static build/arm64 libc6,AArch64    aarch64
armhf arm-linux-gnueabihf cmake/armhf.cmake   qemu-arm-static     build/arm   libc6,hard-float armhf
amd64 x86_64-linux-gnu    cmake/x86_64.cmake  -                   build/amd64 libc6,x86-64     x86_64
TABLE
}

# The compiler that builds the game for ARCH against a Debian system of it
# (the archives), and with $2 "test", the game and its tests on the SDL 1.2
# layer beside the native libraries (./check-arm).
arch_packages() {
  local triplet packages
  triplet=$(arch_fact "$1" triplet)
  if [ "$1" = amd64 ]; then
    packages=g++
  else
    packages=g++-$triplet
  fi
  [ "${2-}" != test ] ||
    packages="$packages libsdl1.2-compat-dev:$1 libsdl-image1.2-dev:$1 libpng-dev:$1 libsdl-ttf2.0-dev:$1 libgtest-dev:$1 qemu-user-static"
  echo "$packages"
}

# What the Linux archives need beyond the build: the Debian 11 systems they
# are built against and proven in, the emulator that runs the handhelds',
# the tools that trim a library's glibc needs and draw the port's
# screenshot, and the one that unpacks the FreeType source they carry a
# build of.
PORT_PACKAGES="mmdebstrap qemu-user-static patchelf binutils-multiarch python3-pil dpkg-dev"

# The oldest Debian release whose glibc the archives are built against, the
# newest glibc their files may ask for (that release's), and the releases
# they are proven in.
PORT_BUILD_SUITE=bullseye
GLIBC_CEILING=2.31
PORT_PROOF_SUITES="bullseye bookworm trixie"

# A handheld's or a desktop's system as the archives assume it, of
# architecture $2 from Debian release $1: only glibc and SDL2, with what SDL2
# pulls in.
port_root() {
  debian_root "$1" "$2" extract libsdl2-2.0-0
}

# What the archives are built against, for architecture $1: Debian 11's C
# library and the libraries the game and its SDL 1.2 subset load, with their
# headers, and brotli's for the archives' FreeType.
port_sysroot() {
  debian_root "$PORT_BUILD_SUITE" "$1" extract \
    libc6-dev,libstdc++-10-dev,libsdl2-dev,libsdl2-image-dev,libsdl2-ttf-dev,libpng-dev,libbrotli-dev listed
}

# The newest glibc release any of the files $@ asks for: the loader checks
# every version a file names, bound to a symbol or not. GLIBC_ABI_DT_RELR
# names a feature of glibc 2.36's loader.
glibc_needed() {
  for file in "$@"; do readelf -V --wide "$file"; done |
    sed -n -e 's/.*Name: GLIBC_ABI_DT_RELR .*/2.36/p' -e 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p' | sort -V | tail -n 1
}

# Whether glibc release $1 is newer than the ceiling.
above_ceiling() {
  [ "$(printf '%s\n' "$1" "$GLIBC_CEILING" | sort -V | tail -n 1)" != "$GLIBC_CEILING" ]
}

# need ARCH PACKAGES...: like need, once architecture ARCH is known to the
# package manager.
need_arch() {
  local arch=$1
  shift
  if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "The $arch architecture is missing; run as root:"
      echo "  dpkg --add-architecture $arch && apt-get update && apt-get install -y" "$@"
      exit 1
    fi
    dpkg --add-architecture "$arch"
  fi
  need "$@"
}

# The ARM sides of the machine: Debian's cross compilers and the game's
# libraries for each ARM architecture beside the native ones. Sourced after
# tools/deps.sh; `arm_arch NAME` picks one of ARM_ARCHES by its Debian name.
ARM_ARCHES="arm64 armhf"

arm_arch() {
  ARCH=$1
  case "$ARCH" in
    arm64) TRIPLET=aarch64-linux-gnu TOOLCHAIN=cmake/aarch64.cmake QEMU=qemu-aarch64-static
      BUILD_DIR=build-arm64 LOADER_TAG="libc6,AArch64" ;;
    armhf) TRIPLET=arm-linux-gnueabihf TOOLCHAIN=cmake/armhf.cmake QEMU=qemu-arm-static
      BUILD_DIR=build-arm LOADER_TAG="libc6,hard-float" ;;
    *) echo "Unknown architecture '$ARCH'; known: $ARM_ARCHES" >&2; exit 2 ;;
  esac
  ARM_BUILD_PACKAGES="g++-$TRIPLET libsdl1.2-compat-dev:$ARCH libsdl-image1.2-dev:$ARCH libpng-dev:$ARCH
    libsdl-ttf2.0-dev:$ARCH"
  ARM_TEST_PACKAGES="$ARM_BUILD_PACKAGES libgtest-dev:$ARCH qemu-user-static"
}

# What the handheld ports need beyond the build: clean target systems to prove
# them in, and the emulator that runs them.
PORT_PACKAGES="mmdebstrap qemu-user-static"

# A minimal Debian 12 system of $ARCH with only libc, SDL2 and what they pull
# in, as a handheld's firmware has, with /lib merged into /usr/lib as Debian 12
# has it: made once under build-port/, its folder printed.
port_root() {
  root="$PWD/build-port/root-$ARCH"
  how="--variant=extract --architectures=$ARCH --include=libsdl2-2.0-0
    --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr bookworm"
  if [ "$(cat "$root/.made" 2>/dev/null)" != "$how" ]; then
    rm -rf "$root"
    mmdebstrap --quiet $how "$root" >&2
    echo "$how" >"$root/.made"
  fi
  echo "$root"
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

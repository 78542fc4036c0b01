# The armhf side of the machine: Debian's cross compiler and the game's
# libraries for armhf beside the native ones. Sourced after tools/deps.sh.
ARMHF_BUILD_PACKAGES="g++-arm-linux-gnueabihf libsdl1.2-compat-dev:armhf
  libsdl-image1.2-dev:armhf libsdl-ttf2.0-dev:armhf"
ARMHF_TEST_PACKAGES="$ARMHF_BUILD_PACKAGES libgtest-dev:armhf qemu-user-static"

# Like need, once the armhf architecture is known to the package manager.
need_armhf() {
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "The armhf architecture is missing; run as root:"
      echo "  dpkg --add-architecture armhf && apt-get update && apt-get install -y" "$@"
      exit 1
    fi
    dpkg --add-architecture armhf
  fi
  need "$@"
}

# Installs the Debian packages named in $@ that are missing (as root), or
# prints the line to run and fails. Sourced by the project's commands.
need() {
  missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; run as root:"
    echo "  apt-get update && apt-get install -y$missing"
    exit 1
  fi
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq$missing
}

BUILD_PACKAGES="cmake g++ pkg-config libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libpng-dev fonts-liberation"
TEST_PACKAGES="$BUILD_PACKAGES libgtest-dev python3 python3-pil valgrind"
# Building and checking the Debian package.
PACKAGE_PACKAGES="dpkg-dev lintian desktop-file-utils file"
FUZZ_PACKAGES="clang libfuzzer-14-dev libclang-rt-14-dev"

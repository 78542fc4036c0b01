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
    echo "  apt-get update && apt-get install -y --no-install-recommends$missing"
    exit 1
  fi
  apt_in_turn sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends$missing"
}

# apt_in_turn COMMAND...: another of the project's commands using apt at the
# same time (CI runs two at once) is waited for, as is any other program
# holding dpkg's lock.
apt_in_turn() {
  (
    flock 9
    "$@"
  ) 9>/tmp/korvel-apt.lock
}

# Liberation Sans Narrow has a package of its own since Debian 13; before,
# fonts-liberation held it. Apt's lists tell which, once fetched (a clean
# system has none); without them the release does.
narrow_font_package() {
  if ! apt-cache show fonts-liberation >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    apt_in_turn apt-get update -qq
  fi
  if apt-cache show fonts-liberation >/dev/null 2>&1; then
    if apt-cache show fonts-liberation-sans-narrow >/dev/null 2>&1; then
      echo fonts-liberation-sans-narrow
    else
      echo fonts-liberation
    fi
  elif (. /etc/os-release && [ "$ID" = debian ] && [ "${VERSION_ID:-13}" -lt 13 ]); then
    echo fonts-liberation
  else
    echo fonts-liberation-sans-narrow
  fi
}

# korvel runs on its SDL 1.2 subset, over SDL2.
BUILD_PACKAGES="cmake make g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libpng-dev $(narrow_font_package)"
# Debian's SDL 1.2 layer, which the subset is held to: the native reference
# (tools/native) and ./check's first build are korvel on it.
LAYER_PACKAGES="libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-ttf2.0-dev"
# The artwork generator writes with Liberation Sans too.
TEST_PACKAGES="$BUILD_PACKAGES $LAYER_PACKAGES fonts-liberation libgtest-dev python3 python3-pil valgrind"
# Building and checking the Debian package.
PACKAGE_PACKAGES="dpkg-dev lintian desktop-file-utils file"
# libFuzzer comes with clang's runtimes, of the version each Debian's clang is.
FUZZ_PACKAGES="clang libclang-rt-dev"
# The browser's and Windows' libraries, built from Debian's sources (dpkg-dev
# unpacks them) by tools/lib/cross-libs.sh.
WEB_PACKAGES="emscripten cmake make pkg-config dpkg-dev python3 python3-pil"
WINDOWS_PACKAGES="gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools cmake make pkg-config dpkg-dev"
# Playing the web page in Chromium, Firefox and WebKitGTK (tools/lib/webpage.py, for
# tools/web-run and bench/web), the last on a virtual X display.
BROWSER_PACKAGES="python3 python3-websocket chromium firefox-esr webkit2gtk-driver xvfb"
# The web proof holds the page to the native build, and packs a damaged data
# file with emscripten's packager.
WEB_PROOF_PACKAGES="$BUILD_PACKAGES $BROWSER_PACKAGES python3-pil emscripten"
# bench/run counts instructions under callgrind.
BENCH_PACKAGES="$BUILD_PACKAGES valgrind"
# Proving the Windows zip: Debian's Wine on a virtual X display, keys sent to
# its window, the zip unpacked and its programs' imports read.
WINDOWS_PROOF_PACKAGES="wine64 xvfb xauth xdotool unzip file binutils-mingw-w64-x86-64"
# Proving replays: a native play on a virtual X display, keys sent to its window.
REPLAY_PROOF_PACKAGES="xvfb xauth xdotool"

# need_npm ROOT: the Node.js packages of ROOT/tools/lib/npm (the web proof's page
# audit), installed as its lockfile pins them into ROOT/build/npm, again only
# when the lockfile changes; Debian's Node.js where the machine has none.
need_npm() {
  command -v npm >/dev/null 2>&1 || need nodejs npm
  cmp -s "$1/tools/lib/npm/package-lock.json" "$1/build/npm/package-lock.json" && return 0
  rm -rf "$1/build/npm" "$1/build/npm.part"
  mkdir -p "$1/build/npm.part"
  cp "$1/tools/lib/npm/package.json" "$1/tools/lib/npm/package-lock.json" "$1/tools/lib/npm/.npmrc" "$1/build/npm.part/"
  (cd "$1/build/npm.part" && npm ci --no-audit --no-fund --loglevel=error >&2)
  mv "$1/build/npm.part" "$1/build/npm"
}

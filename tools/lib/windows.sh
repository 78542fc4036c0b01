# The Windows side: korvel.exe cross-built with Debian's mingw-w64 on the SDL
# 1.2 subset over the libraries tools/lib/cross-libs.sh builds, and the folder of
# the zip a player unpacks anywhere (tools/windows-build packs it). Sourced after
# tools/lib/deps.sh and tools/lib/cross-libs.sh.
. tools/lib/libraries.sh
WINDOWS_TRIPLET=x86_64-w64-mingw32
WINDOWS_BUILD=build/windows
WINDOWS_ZIP=korvel-windows-x86_64.zip

# The DLLs every 64-bit Windows has in its system folder; anything else
# korvel.exe or a DLL asks for must lie beside it.
WINDOWS_SYSTEM_DLLS="advapi32.dll bcrypt.dll cfgmgr32.dll comdlg32.dll dinput8.dll dwmapi.dll gdi32.dll
  hid.dll imm32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll rpcrt4.dll setupapi.dll
  shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll winmm.dll ws2_32.dll xinput1_4.dll"

# The joystick back ends a player's pad may need, each with a name only its
# own code leaves in SDL2.dll: XInput (the common pads), DirectInput (older
# ones), RAWINPUT and HIDAPI (pads read directly, several of one kind).
WINDOWS_JOYSTICK_BACKENDS="XInput:SDL_XINPUT_ENABLED DirectInput:SDL_DIRECTINPUT_ENABLED
  RAWINPUT:SDL_JOYSTICK_RAWINPUT HIDAPI:SDL_JOYSTICK_HIDAPI"

# Fails, naming them, when SDL2.dll $1 was built without some of the back ends.
windows_joystick_backends() {
  missing=""
  for backend in $WINDOWS_JOYSTICK_BACKENDS; do
    strings "$1" | grep -qx "${backend#*:}" || missing="$missing ${backend%%:*}"
  done
  [ -z "$missing" ] && return 0
  echo "windows: $(basename "$1") has no joystick back end for$missing" >&2
  return 1
}

# The Debian source package each DLL of the prefix is built from.
windows_dll_source() {
  case "$1" in
    SDL2.dll) echo libsdl2 ;;
    SDL2_image.dll) echo libsdl2-image ;;
    SDL2_ttf.dll) echo libsdl2-ttf ;;
    libfreetype*.dll) echo freetype ;;
    libpng16*.dll) echo libpng1.6 ;;
    zlib1.dll | libz*.dll) echo zlib ;;
    *) return 1 ;;
  esac
}

# The DLLs file $1 asks for, in lower case, one a line.
windows_imports() {
  "$WINDOWS_TRIPLET-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'
}

# Builds korvel.exe into $WINDOWS_BUILD against the prefix $1.
windows_build() {
  cmake --fresh -S . -B "$WINDOWS_BUILD" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DCROSS_LIBS="$1" -DKORVEL_SDL12=subset >/dev/null
  cmake --build "$WINDOWS_BUILD" -j"$(nproc)" --target korvel
}

# Lays out the folder korvel/ in $2 from the prefix $1: korvel.exe stripped,
# the DLLs it needs, Data/ with the font, README.txt with Windows' line ends,
# and licenses/.
windows_stage() {
  prefix=$1
  game=$2/korvel
  rm -rf "$2"
  mkdir -p "$game/licenses"
  "$WINDOWS_TRIPLET-strip" -o "$game/korvel.exe" "$WINDOWS_BUILD/korvel.exe"
  cp -rL Data "$game/Data"
  sed 's/$/\r/' packaging/windows/README.txt >"$game/README.txt"
  shipped=$(walk_libraries "$game/korvel.exe" windows_imports windows_system_dll windows_ship "$prefix" "$game")
  for dll in $shipped; do
    found=$(ls "$game" | grep -ix "$dll")
    echo "$found $(windows_dll_source "$found")"
  done | sort >"$game/licenses/libraries.txt"
  cp "$prefix"/share/licenses/*.copyright "$game/licenses/"
  cp packaging/windows/korvel.copyright "$game/licenses/korvel.copyright"
  cp /usr/share/doc/fonts-liberation/copyright "$game/licenses/fonts-liberation.copyright"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$game/licenses/gcc-mingw-w64.copyright"
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$game/licenses/mingw-w64.copyright"
}

# windows_ship DLL FILE PREFIX GAME: DLL (in lower case), which FILE asks
# for, put stripped from PREFIX's in the folder GAME; prints where.
windows_ship() {
  local found
  found=$(ls "$3/bin" | grep -ix "$1") ||
    { echo "windows: $(basename "$2") needs $1, which is neither Windows' nor built" >&2; return 1; }
  windows_dll_source "$found" >/dev/null ||
    { echo "windows: no source package known for $found" >&2; return 1; }
  "$WINDOWS_TRIPLET-strip" --strip-unneeded -o "$4/$found" "$3/bin/$found"
  [ "$found" != SDL2.dll ] || windows_joystick_backends "$4/$found" || return 1
  echo "$4/$found"
}

# Whether DLL $1 (in lower case) is one of Windows' own.
windows_system_dll() {
  case " $(echo $WINDOWS_SYSTEM_DLLS) " in *" $1 "*) return 0 ;; esac
  return 1
}

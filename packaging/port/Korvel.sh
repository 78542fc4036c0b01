#!/bin/sh
# Starts korvel on an ARM Linux handheld from the Ports folder, where this
# launcher sits beside the port's folder korvel/ and its libraries in
# korvel/lib/. Where a port collection is installed, its control file tells
# the device's controller setup. ./release fills in the values in @...@.
TRIPLET=@TRIPLET@
LOADER_TAG='@LOADER_TAG@'
GLIBC_NEEDED=@GLIBC_NEEDED@

here=$(cd "$(dirname "$0")/korvel" && pwd -P) || exit 1
log="$here/korvel.log"
# Handheld menus hide the terminal, so what goes wrong goes to the log too:
# this run's, beside the one before; a read-only card keeps only the terminal.
mv -f "$log" "$here/korvel.previous.log" 2>/dev/null
: >"$log" 2>/dev/null || log=/dev/null

refuse() {
  echo "korvel: $*" >&2
  echo "korvel: $*" >>"$log"
  exit 1
}

note() {
  echo "korvel: $*" >>"$log"
}

# Where the device's loader would find library $1 for this architecture: the
# library path, the loader's cache, then the usual folders.
find_library() {
  {
    printf '%s\n' "$LD_LIBRARY_PATH" | tr : '\n'
    ldconfig -p 2>/dev/null | sed -n "s|^[[:space:]]*$1 ($LOADER_TAG[,)].* => \(.*\)/[^/]*\$|\1|p"
    printf '%s\n' "/lib/$TRIPLET" "/usr/lib/$TRIPLET" /lib /usr/lib /usr/local/lib
  } | while IFS= read -r folder; do
    if [ -n "$folder" ] && [ -e "$folder/$1" ]; then
      printf '%s\n' "$folder/$1"
      break
    fi
  done
}

# The release number glibc writes into itself, e.g. 2.36.
glibc_version() {
  tr -c '[:print:]' '\n' <"$1" | sed -n 's/.*GNU C Library.* version \([0-9]*\.[0-9]*\).*/\1/p' | head -n 1
}

older_than() {
  [ "${1%%.*}" -lt "${2%%.*}" ] || { [ "${1%%.*}" -eq "${2%%.*}" ] && [ "${1#*.}" -lt "${2#*.}" ]; }
}

# The port collection's control file, in the first of the places collections
# install themselves that has one.
control_file() {
  for folder in /opt/system/Tools/PortMaster /opt/tools/PortMaster \
    "${XDG_DATA_HOME:-$HOME/.local/share}/PortMaster" /roms/ports/PortMaster /roms2/ports/PortMaster; do
    if [ -f "$folder/control.txt" ]; then
      printf '%s\n' "$folder/control.txt"
      return
    fi
  done
}

# What the control file $1 provides, as assignments to eval, written to file
# $2. It is read in a shell of its own (bash, which collections write for,
# where there is one), whose output goes to the log: a control file that
# fails, exits or prints takes none of this launcher with it, and what it
# leaves running holds none of it either, as the launcher waits for that
# shell alone, not for the end of a pipe its children could inherit.
collection_settings() {
  "$(command -v bash || echo sh)" -c '
    exec 3>&1 1>&2 </dev/null
    controlfolder=$(dirname "$1")
    . "$1"
    if command -v get_controls >/dev/null 2>&1; then get_controls; fi
    for name in sdl_controllerconfig SDL_GAMECONTROLLERCONFIG SDL_GAMECONTROLLERCONFIG_FILE GPTOKEYB; do
      eval "value=\${$name-}"
      printf "collection_%s='\''%s'\''\n" "$name" "$(printf %s "$value" | sed "s/'\''/'\''\\\\'\'''\''/g")" >&3
    done
    echo "collection_read=1" >&3' korvel "$1" >"$2" 2>>"$log"
}

PATH="$PATH:/sbin:/usr/sbin"
libc=$(find_library libc.so.6)
if [ -z "$libc" ]; then
  refuse "this device has no glibc for $TRIPLET; korvel needs glibc $GLIBC_NEEDED or later"
fi
found=$(glibc_version "$libc")
if [ -z "$found" ]; then
  refuse "cannot read the glibc version of $libc; korvel needs glibc $GLIBC_NEEDED or later"
fi
if older_than "$found" "$GLIBC_NEEDED"; then
  refuse "this device has glibc $found; korvel needs glibc $GLIBC_NEEDED or later"
fi
if [ -z "$(find_library libSDL2-2.0.so.0)" ]; then
  refuse "this device has no SDL2 (libSDL2-2.0.so.0 for $TRIPLET); korvel needs it"
fi

collection_read=
collection_sdl_controllerconfig= collection_SDL_GAMECONTROLLERCONFIG=
collection_SDL_GAMECONTROLLERCONFIG_FILE= collection_GPTOKEYB=
control=$(control_file)
if [ -n "$control" ]; then
  settings=
  if answer=$(mktemp "${TMPDIR:-/tmp}/korvel.XXXXXX"); then
    collection_settings "$control" "$answer"
    settings=$(cat "$answer")
    rm -f "$answer"
  fi
  case "$settings" in
    *collection_read=1) eval "$settings" ;;
    *) note "the port collection's control file $control failed; korvel starts without its settings" ;;
  esac
fi

# The port's libraries are the game's alone: the key mapper is the device's.
game_libraries="$here/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The device's controller as the pad, the screen filled with sharp pixels; a
# player's own settings win, and so does an empty one.
export SDL12COMPAT_USE_GAME_CONTROLLERS="${SDL12COMPAT_USE_GAME_CONTROLLERS-1}"
export SDL12COMPAT_SCALE_METHOD="${SDL12COMPAT_SCALE_METHOD-nearest}"
export KORVEL_FULLSCREEN="${KORVEL_FULLSCREEN-1}"
# Without libudev, SDL2 reads the pads from /dev/input itself; told so, it
# also skips the udev clean-up that some SDL2 releases (Debian 11's 2.0.14)
# crash in as the game ends.
if [ -z "$(find_library libudev.so.1)" ]; then
  export SDL_JOYSTICK_DISABLE_UDEV="${SDL_JOYSTICK_DISABLE_UDEV-1}"
fi
# The collection's controller database tells SDL2 the device's pad.
database=${collection_sdl_controllerconfig:-$collection_SDL_GAMECONTROLLERCONFIG}
if [ -z "${SDL_GAMECONTROLLERCONFIG+set}" ] && [ -n "$database" ]; then
  export SDL_GAMECONTROLLERCONFIG="$database"
fi
if [ -z "${SDL_GAMECONTROLLERCONFIG_FILE+set}" ] && [ -n "$collection_SDL_GAMECONTROLLERCONFIG_FILE" ]; then
  export SDL_GAMECONTROLLERCONFIG_FILE="$collection_SDL_GAMECONTROLLERCONFIG_FILE"
fi

# The game reads Data/ from its working directory, but the files a player
# names are meant from where the player stands: the game takes them from
# KORVEL_START_DIR.
export KORVEL_START_DIR="$PWD"
cd "$here" || refuse "cannot enter $here"

# A pad that no mapping names may be no controller to SDL2: the collection's
# key mapper then turns it into the keys korvel reads.
if [ -n "$SDL_GAMECONTROLLERCONFIG" ] || [ -f "$SDL_GAMECONTROLLERCONFIG_FILE" ]; then
  LD_LIBRARY_PATH=$game_libraries exec ./korvel >>"$log" 2>&1
fi
if [ -z "$collection_GPTOKEYB" ]; then
  note "no controller mapping is known for this device's pad; if it does nothing, set" \
    "SDL_GAMECONTROLLERCONFIG to its SDL2 mapping line, or play with a keyboard"
  LD_LIBRARY_PATH=$game_libraries exec ./korvel >>"$log" 2>&1
fi
# Killed, the launcher takes the game and the key mapper with it.
mapper=
game=
stop() {
  kill $game $mapper 2>/dev/null
  wait
  exit "$1"
}
trap 'stop 129' HUP
trap 'stop 130' INT
trap 'stop 143' TERM
$collection_GPTOKEYB korvel -c "$here/korvel.gptk" >>"$log" 2>&1 &
mapper=$!
LD_LIBRARY_PATH=$game_libraries ./korvel >>"$log" 2>&1 &
game=$!
wait "$game"
status=$?
kill "$mapper" 2>/dev/null
wait "$mapper"
exit "$status"

#!/bin/sh
# Starts korvel on an ARM Linux handheld from the Ports folder, where this
# launcher sits beside the port's folder korvel/ and its libraries in
# korvel/lib/. Where a port collection is installed, its control file tells
# the device's controller setup. ./release fills in the values in @...@ and
# what every launcher shares (packaging/launcher.sh) at @LAUNCHER@.
set -eu
TRIPLET=@TRIPLET@
LOADER_TAG='@LOADER_TAG@'
GLIBC_NEEDED=@GLIBC_NEEDED@

SYSTEM=device
@LAUNCHER@

here=$(game_folder korvel) || exit 1
# Handheld menus hide the terminal, so what goes wrong goes to the log too,
# and so does the game's own output.
log=$(start_log "$here")

# The port collection's control file, in the first of the places collections
# install themselves that has one.
control_file() {
  for folder in /opt/system/Tools/PortMaster /opt/tools/PortMaster \
    "${XDG_DATA_HOME:-${HOME-}/.local/share}/PortMaster" /roms/ports/PortMaster /roms2/ports/PortMaster; do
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

check_system

collection_read=
collection_sdl_controllerconfig= collection_SDL_GAMECONTROLLERCONFIG=
collection_SDL_GAMECONTROLLERCONFIG_FILE= collection_GPTOKEYB=
control=$(control_file)
if [ -n "$control" ]; then
  settings=
  if answer=$(mktemp "${TMPDIR:-/tmp}/korvel.XXXXXX"); then
    collection_settings "$control" "$answer" || true
    settings=$(cat "$answer")
    rm -f "$answer"
  fi
  case "$settings" in
    *collection_read=1) eval "$settings" ;;
    *) note "the port collection's control file $control failed; korvel starts without its settings" ;;
  esac
fi

# The port's libraries are the game's alone: the key mapper is the device's.
game_libraries=$(library_path "$here")
sdl_settings
# A handheld's screen is filled; a player's own setting wins, even an empty one.
export KORVEL_FULLSCREEN="${KORVEL_FULLSCREEN-1}"
# The collection's controller database tells SDL2 the device's pad.
database=${collection_sdl_controllerconfig:-$collection_SDL_GAMECONTROLLERCONFIG}
if [ -z "${SDL_GAMECONTROLLERCONFIG+set}" ] && [ -n "$database" ]; then
  export SDL_GAMECONTROLLERCONFIG="$database"
fi
if [ -z "${SDL_GAMECONTROLLERCONFIG_FILE+set}" ] && [ -n "$collection_SDL_GAMECONTROLLERCONFIG_FILE" ]; then
  export SDL_GAMECONTROLLERCONFIG_FILE="$collection_SDL_GAMECONTROLLERCONFIG_FILE"
fi

enter "$here"

# A pad that no mapping names may be no controller to SDL2: the collection's
# key mapper then turns it into the keys korvel reads.
if [ -n "${SDL_GAMECONTROLLERCONFIG-}" ] || [ -f "${SDL_GAMECONTROLLERCONFIG_FILE-}" ]; then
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
  kill $game $mapper 2>/dev/null || true
  wait || true
  exit "$1"
}
trap 'stop 129' HUP
trap 'stop 130' INT
trap 'stop 143' TERM
$collection_GPTOKEYB korvel -c "$here/korvel.gptk" >>"$log" 2>&1 &
mapper=$!
LD_LIBRARY_PATH=$game_libraries ./korvel >>"$log" 2>&1 &
game=$!
status=0
wait "$game" || status=$?
kill "$mapper" 2>/dev/null || true
wait "$mapper" || true
exit "$status"

# What every launcher of korvel's Linux archives does, written into each of
# them by ./release where its line @LAUNCHER@ stands: finding the game's
# folder, the log, checking the system's glibc and SDL2, the library path.
# The launcher sets TRIPLET, LOADER_TAG and GLIBC_NEEDED (filled in by
# ./release) and SYSTEM, the word its lines use for the machine, before it.

# ldconfig, which lists the loader's cache, lives there on some systems.
PATH="${PATH-}:/sbin:/usr/sbin"

# The real path of folder $1, taken from the launcher's own folder.
game_folder() {
  (cd "$(dirname "$0")/$1" && pwd -P)
}

# Starts the log in folder $1, keeping the run before beside it, and prints
# its path; where the folder is read-only, /dev/null, and only the terminal
# hears.
start_log() {
  mv -f "$1/korvel.log" "$1/korvel.previous.log" 2>/dev/null || true
  if : >"$1/korvel.log" 2>/dev/null; then
    printf '%s\n' "$1/korvel.log"
  else
    echo /dev/null
  fi
}

# Says why korvel cannot start, on standard error and in the log, and ends.
refuse() {
  echo "korvel: $*" >&2
  echo "korvel: $*" >>"$log"
  exit 1
}

note() {
  echo "korvel: $*" >>"$log"
}

# Where the system's loader would find library $1 for this architecture: the
# library path, the loader's cache, then the usual folders.
find_library() {
  {
    printf '%s\n' "${LD_LIBRARY_PATH-}" | tr : '\n'
    ldconfig -p 2>/dev/null | sed -n "s|^[[:space:]]*$1 ($LOADER_TAG[,)].* => \(.*\)/[^/]*\$|\1|p"
    printf '%s\n' "/lib/$TRIPLET" "/usr/lib/$TRIPLET" /lib64 /usr/lib64 /lib /usr/lib /usr/local/lib
  } | while IFS= read -r folder; do
    if [ -n "$folder" ] && [ -e "$folder/$1" ]; then
      printf '%s\n' "$folder/$1"
      break
    fi
  done
}

# The release number glibc writes into itself, e.g. 2.36. Printable ASCII
# is named by its codes: some small systems' tr reads no classes after -c.
glibc_version() {
  tr -c '\040-\176' '\n' <"$1" | sed -n 's/.*GNU C Library.* version \([0-9]*\.[0-9]*\).*/\1/p' | head -n 1
}

older_than() {
  [ "${1%%.*}" -lt "${2%%.*}" ] || { [ "${1%%.*}" -eq "${2%%.*}" ] && [ "${1#*.}" -lt "${2#*.}" ]; }
}

# Refuses a system whose glibc is missing or older than the archive's files
# ask for, or that has no SDL2.
check_system() {
  libc=$(find_library libc.so.6)
  if [ -z "$libc" ]; then
    refuse "this $SYSTEM has no glibc for $TRIPLET; korvel needs glibc $GLIBC_NEEDED or later"
  fi
  found=$(glibc_version "$libc")
  if [ -z "$found" ]; then
    refuse "cannot read the glibc version of $libc; korvel needs glibc $GLIBC_NEEDED or later"
  fi
  if older_than "$found" "$GLIBC_NEEDED"; then
    refuse "this $SYSTEM has glibc $found; korvel needs glibc $GLIBC_NEEDED or later"
  fi
  if [ -z "$(find_library libSDL2-2.0.so.0)" ]; then
    refuse "this $SYSTEM has no SDL2 (libSDL2-2.0.so.0 for $TRIPLET); korvel needs it"
  fi
}

# The game's library path: the archive's lib/ in folder $1 ahead of the
# player's.
library_path() {
  printf '%s\n' "$1/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
}

# The game reads Data/ from its working folder, folder $1, but the files a
# player names are meant from where the player stands: the game takes them
# from KORVEL_START_DIR.
enter() {
  export KORVEL_START_DIR="$PWD"
  cd "$1" || refuse "cannot enter $1"
}

# A file the launcher is given (a replay the desktop opens) is watched as a
# replay, whatever its name, taken from where the player stands: the game
# itself takes no arguments.
take_replay() {
  if [ $# -gt 1 ]; then
    refuse "opens one replay at a time, not $#"
  fi
  if [ $# -eq 1 ]; then
    export KORVEL_PAD_SCRIPT="$1" KORVEL_REPLAY=1
  fi
}

# What the SDL library is told of this system, only where the player has not
# set it, even to nothing (korvel sets its own defaults, the controller mode
# and the scaling, itself). Without libudev, SDL2 reads the pads from
# /dev/input itself; told so, it also skips the udev clean-up that some SDL2
# releases (Debian 11's 2.0.14) crash in as the game ends.
sdl_settings() {
  if [ -z "$(find_library libudev.so.1)" ]; then
    export SDL_JOYSTICK_DISABLE_UDEV="${SDL_JOYSTICK_DISABLE_UDEV-1}"
  fi
}

#!/bin/sh
# Starts korvel on an ARM Linux handheld from the port's own folder, with the
# libraries it carries in lib/. ./release fills in the values in @...@.
TRIPLET=@TRIPLET@
LOADER_TAG='@LOADER_TAG@'
GLIBC_NEEDED=@GLIBC_NEEDED@

here=$(cd "$(dirname "$0")" && pwd -P) || exit 1
log="$here/korvel.log"
# Handheld menus hide the terminal, so what goes wrong goes to the log too; a
# read-only card keeps only the terminal.
: >>"$log" 2>/dev/null || log=/dev/null

refuse() {
  echo "korvel: $*" >&2
  echo "korvel: $*" >>"$log"
  exit 1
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

export LD_LIBRARY_PATH="$here/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The device's controller as the pad, the screen filled with sharp pixels; a
# player's own settings win.
export SDL12COMPAT_USE_GAME_CONTROLLERS="${SDL12COMPAT_USE_GAME_CONTROLLERS-1}"
export SDL12COMPAT_SCALE_METHOD="${SDL12COMPAT_SCALE_METHOD-nearest}"
export KORVEL_FULLSCREEN="${KORVEL_FULLSCREEN-1}"
# The game reads Data/ from its working directory.
cd "$here" || refuse "cannot enter $here"
exec ./korvel >>"$log" 2>&1

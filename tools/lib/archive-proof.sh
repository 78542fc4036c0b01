# What the proofs of the Linux archives (tools/port-proof, tools/linux-proof)
# check alike, sharing nothing with the build but the archive and the
# ceiling: the archive's files, the libraries the game loads and the
# launcher's refusals. Sourced after tools/lib/arm.sh; each function fails through the
# caller's `fail`.

# The newest glibc release the ELF files named on standard input ask for, by
# their symbols' versions and their version needs; GLIBC_ABI_DT_RELR names a
# feature of glibc 2.36's loader.
newest_glibc() {
  while IFS= read -r file; do objdump -T -p "$file"; done |
    grep -o 'GLIBC_[0-9.]*[0-9]\|GLIBC_ABI_DT_RELR' | sed -e 's/GLIBC_ABI_DT_RELR/2.36/' -e 's/GLIBC_//' |
    sort -uV | tail -n 1
}

# This machine's libanl asks for GLIBC_ABI_DT_RELR where its glibc is 2.36
# or later: the check above must read it so.
check_newest_glibc() {
  local relr
  relr=/usr/lib/$(gcc -print-multiarch)/libanl.so.1
  if readelf -V "$relr" 2>/dev/null | grep -q GLIBC_ABI_DT_RELR &&
    [ "$(echo "$relr" | newest_glibc)" != 2.36 ]; then
    fail "the glibc ceiling check misses GLIBC_ABI_DT_RELR in $relr"
  fi
}

# The ELF files under folder $1, one a line.
elf_files() {
  find "$1" -type f | while IFS= read -r file; do
    [ "$(head -c 4 "$file")" = "$(printf '\177ELF')" ] && printf '%s\n' "$file"
  done
}

# check_linux_archive FOLDER GAME: the archive's folder korvel/, unpacked in
# FOLDER, whose game is file GAME: no ELF file asks for a glibc above the
# ceiling, the game carries the C++ runtime inside, lib/ carries nothing of a
# system's graphics stack, C++ runtime or glibc, nor SDL2, and every library
# has its licence, as have the font and korvel.
check_linux_archive() {
  local newest library name
  newest=$(elf_files "$1" | newest_glibc)
  ! above_ceiling "$newest" || fail "a file of the archive asks for glibc $newest, above $GLIBC_CEILING"
  ! readelf -d "$2" | grep -E "NEEDED.*(libstdc\+\+|libgcc_s)" ||
    fail "the game asks for the system's C++ runtime"
  for library in "$1"/lib/*; do
    name=$(basename "$library")
    case "$name" in
      libstdc++.so* | libgcc_s.so* | libGL*.so* | libEGL*.so* | libdrm.so* | libgbm.so* | libSDL2-2.0.so* | \
        libc.so* | libm.so* | libdl.so* | libpthread.so* | librt.so* | ld-linux*)
        fail "lib/ carries $name, which is the system's" ;;
    esac
  done
  package_licences "$1"
}

# Every library of folder $1's lib/ has its package's copyright file in
# licenses/, as libraries.txt names it, and the font has its licence.
package_licences() {
  local library name package
  for library in "$1"/lib/*; do
    name=$(basename "$library")
    package=$(awk -v n="$name" '$1 == n { print $2 }' "$1/licenses/libraries.txt")
    [ -n "$package" ] && [ -s "$1/licenses/$package.copyright" ] || fail "no licence for lib/$name"
  done
  awk '{ print $1 }' "$1/licenses/libraries.txt" | while read -r name; do
    [ -e "$1/lib/$name" ] || fail "libraries.txt names $name, which lib/ lacks"
  done
  [ -s "$1/licenses/korvel.copyright" ] || fail "no korvel.copyright"
  grep -q "LIBERATION" "$1/licenses/fonts-liberation.copyright" &&
    grep -q "GNU General Public License" "$1/licenses/fonts-liberation.copyright" ||
    fail "no licence of the font"
}

# The library files the loader lists in file $1 (LD_TRACE_LOADED_OBJECTS's
# output), one a line; fails where one is not found.
resolved_files() {
  ! grep "not found" "$1" || fail "libraries not found"
  sed -n -e 's/.*=> \(.*\) (0x[0-9a-f]*)$/\1/p' -e 's/^[[:space:]]*\(\/[^ ]*\) (0x[0-9a-f]*)$/\1/p' "$1"
}

# The library files the loader started, as LD_DEBUG=libs wrote them into the
# files named, one a line.
loaded_files() {
  sed -n 's/.*calling init: //p' "$@" | sort -u
}

# check_origins FILES CARRIED ROOT: every library file named in file FILES
# (one path a line, as the game sees it) is in folder CARRIED, the archive's
# lib/, or in the clean system in folder ROOT.
check_origins() {
  local library
  while IFS= read -r library; do
    case "$library" in
      "$2/"*) ;;
      *) [ -e "$3$library" ] || fail "the game loads $library, which is in neither the archive's lib/ nor a clean system" ;;
    esac
  done <"$1"
}

# check_loaded LOADED FOLDER SEEN: the game loaded SDL2 and each library of
# the archive's lib/, in FOLDER here and SEEN as the game sees it, as file
# LOADED lists them.
check_loaded() {
  local library
  grep -q "/libSDL2-2.0.so.0$" "$1" || fail "the game never loaded SDL2"
  for library in "$2"/*.so*; do
    grep -qxF "$3/$(basename "$library")" "$1" || fail "the archive carries $(basename "$library"), which the game never loads"
  done
}

# expect_refusal CASE LINE ERR LOG TRACE COMMAND...: COMMAND, which starts the
# launcher, ends with status 1 having said exactly LINE on standard error
# (file ERR) and in the log LOG, before the game started (no file TRACE).
expect_refusal() {
  local case line err log trace code
  case=$1 line=$2 err=$3 log=$4 trace=$5
  shift 5
  code=0
  "$@" || code=$?
  [ "$code" = 1 ] || fail "$case: the launcher ended with status $code, not 1"
  [ "$(cat "$err")" = "$line" ] || fail "$case: the launcher said '$(cat "$err")', not '$line'"
  [ "$(cat "$log")" = "$line" ] || fail "$case: the log holds '$(cat "$log")'"
  [ ! -e "$trace" ] || fail "$case: the game started"
}

# What the proofs of the Linux archives (tools/port-proof, tools/linux-proof)
# check alike, sharing nothing with the build but the archive and the
# ceiling. Sourced after tools/arm.sh; each function fails through the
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

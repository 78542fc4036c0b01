# Clean Debian systems for the proofs that must not lean on this machine's
# packages. Sourced from the top folder; needs root and mmdebstrap. A root is made once per
# suite and package list into a tarball under the cache, and each run
# unpacks a fresh copy of it:
#
#   clean_root_enter trixie git      # sets CLEAN_ROOT
#   clean_root_run 'cd /root/korvel && ./check'
#   clean_root_leave
#
# Sourcing it sets the traps: the root is left at exit, and an interrupt
# ends the script (a caller with more to clean replaces the exit trap with
# its own that calls clean_root_leave). The packages come through this
# machine's own apt sources (tools/debian-source.sh). The chroot runs a
# root of this machine's own architecture. Only tarballs stay in this cache,
# named root-SUITE+PACKAGES-KEY.tar, where KEY stands for the sources and
# the version of mmdebstrap: a new key replaces the old, as a new tarball
# replaces one a week old.
. tools/debian-source.sh
CLEAN_ROOT_CACHE=${KORVEL_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/roots}
CLEAN_ROOT=""
clean_root_partial=""
trap clean_root_leave EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# clean_root_tarball SUITE PACKAGES...: sets CLEAN_ROOT_TARBALL to the cached
# tarball, making it first if the cache has none for what it would hold. Run
# in this shell, not a subshell, so that a trap's clean_root_leave sees a
# half-made one.
clean_root_tarball() {
  local suite packages sources key name tarball
  suite=$1
  shift
  packages=$(echo "$@" | tr ' ' ',')
  # A fresh install's sources: the release, its updates and its security fixes.
  sources=$(debian_lines deb "$suite")
  [ -n "$sources" ] || { echo "clean-root: this machine's apt has no Debian sources" >&2; return 1; }
  key=$( (echo "$sources"; echo "$packages"; mmdebstrap --version) | sha256sum | cut -c1-12)
  name="root-$suite${packages:++$packages}"
  tarball="$CLEAN_ROOT_CACHE/$name-$key.tar"
  # A week old, it is made again: a clean system is today's release.
  if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
    mkdir -p "$CLEAN_ROOT_CACHE" || return 1
    clean_root_partial="$tarball.part"
    echo "clean-root: making a clean $suite system (once, then cached)" >&2
    echo "$sources" | mmdebstrap --quiet --variant=apt --format=tar \
      --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr \
      ${packages:+--include="$packages"} "$suite" "$clean_root_partial" - >&2 &&
      [ -s "$clean_root_partial" ] ||
      { echo "clean-root: mmdebstrap could not make a clean $suite system" >&2; return 1; }
    find "$CLEAN_ROOT_CACHE" -maxdepth 1 -type f -name "$name-*.tar" -delete
    mv "$clean_root_partial" "$tarball" || return 1
    clean_root_partial=""
  fi
  CLEAN_ROOT_TARBALL=$tarball
}

# clean_root_enter SUITE PACKAGES...: unpacks a fresh root into CLEAN_ROOT
# with /proc and /dev mounted and the network's name servers.
clean_root_enter() {
  clean_root_tarball "$@" || return 1
  # Its real path, as the mount table writes it.
  CLEAN_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/korvel-root.XXXXXX") && CLEAN_ROOT=$(realpath -e "$CLEAN_ROOT") &&
    tar -xf "$CLEAN_ROOT_TARBALL" -C "$CLEAN_ROOT" &&
    mount -t proc proc "$CLEAN_ROOT/proc" &&
    mount --rbind /dev "$CLEAN_ROOT/dev" &&
    mount --make-rslave "$CLEAN_ROOT/dev" &&
    cp -L /etc/resolv.conf "$CLEAN_ROOT/etc/resolv.conf" ||
    { echo "clean-root: could not enter a clean system in ${CLEAN_ROOT:-${TMPDIR:-/tmp}}" >&2; return 1; }
}

# clean_root_run COMMAND: runs the shell command as root inside, with the
# environment a root login there would have.
clean_root_run() {
  [ -n "$CLEAN_ROOT" ] || { echo "clean-root: no clean system entered" >&2; return 1; }
  chroot "$CLEAN_ROOT" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c "$1"
}

# The mount points at or under folder $1 (a real path), deepest last, as
# findmnt lists them with its \xHH escapes undone.
clean_root_mounts() {
  findmnt --raw --noheadings --output TARGET | awk -v root="$1" '
    function hex(digit) { return index("0123456789abcdef", tolower(digit)) - 1 }
    function unescaped(text,   out, at, code) {
      out = ""
      while ((at = index(text, "\\x")) > 0) {
        code = hex(substr(text, at + 2, 1)) * 16 + hex(substr(text, at + 3, 1))
        out = out substr(text, 1, at - 1) sprintf("%c", code)
        text = substr(text, at + 4)
      }
      return out text
    }
    { target = unescaped($0) }
    target == root || index(target, root "/") == 1 { print target }'
}

# Unmounts and removes the root and any half-made tarball; safe to call
# twice, and from a trap. A mount that will not go (busy) is detached
# lazily; a root still mounted is never removed, and the removal never
# leaves the root's own file system.
clean_root_leave() {
  local root mount
  [ -z "$clean_root_partial" ] || rm -f "$clean_root_partial"
  clean_root_partial=""
  [ -n "$CLEAN_ROOT" ] || return 0
  root=$(realpath -e "$CLEAN_ROOT" 2>/dev/null) || { CLEAN_ROOT=""; return 0; }
  umount -R "$root/dev" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  clean_root_mounts "$root" | sort -r | while IFS= read -r mount; do
    umount -R -l "$mount" 2>/dev/null || true
  done
  if [ -n "$(clean_root_mounts "$root")" ]; then
    echo "clean-root: $root is still mounted; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
  CLEAN_ROOT=""
}

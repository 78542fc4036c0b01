# Clean Debian systems for the proofs that must not lean on this machine's
# packages. Sourced from the top folder; needs root and mmdebstrap. A system
# is made once per suite and package list into the cache of clean systems
# (tools/debian-root.sh), and each run enters a fresh copy of it:
#
#   clean_root_traps                 # the root goes at exit, or interrupted
#   clean_root_enter trixie git      # sets CLEAN_ROOT
#   clean_root_run 'cd /root/korvel && ./check'
#   clean_root_leave
#
# A caller with more to clean sets its own exit trap that calls
# clean_root_leave instead. The chroot runs a system of this machine's own
# architecture.
. tools/debian-root.sh
CLEAN_ROOT=""

# The root is left at exit, and an interrupt ends the script.
clean_root_traps() {
  trap clean_root_leave EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# clean_root_enter SUITE PACKAGES...: copies a fresh system into CLEAN_ROOT
# with /proc and /dev mounted and the network's name servers.
clean_root_enter() {
  local suite system
  suite=$1
  shift
  system=$(debian_root "$suite" "$(dpkg --print-architecture)" apt "$(echo "$@" | tr ' ' ',')") || return 1
  # Its real path, as the mount table writes it.
  CLEAN_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/korvel-root.XXXXXX") && CLEAN_ROOT=$(realpath -e "$CLEAN_ROOT") &&
    cp -a "$system/." "$CLEAN_ROOT/" &&
    mount -t proc proc "$CLEAN_ROOT/proc" &&
    mount --rbind /dev "$CLEAN_ROOT/dev" &&
    mount --make-rslave "$CLEAN_ROOT/dev" &&
    rm -f "$CLEAN_ROOT/etc/resolv.conf" && cp -L /etc/resolv.conf "$CLEAN_ROOT/etc/resolv.conf" ||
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

# Unmounts and removes the root; safe to call twice, and from a trap. A mount that will not go (busy) is detached
# lazily; a root still mounted is never removed, and the removal never
# leaves the root's own file system.
clean_root_leave() {
  local root mount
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

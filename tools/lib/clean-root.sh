# Clean Debian systems for the proofs that must not lean on this machine's
# packages. Sourced from the top folder; needs root and mmdebstrap. A system
# is made once per suite and package list into the cache of clean systems
# (tools/lib/debian-root.sh), and each run enters a fresh copy of it, in a
# folder the caller holds:
#
#   root=
#   clean_root_traps 'clean_root_leave "$root"'   # the root goes at exit, or interrupted
#   root=$(clean_root_new)
#   clean_root_enter "$root" trixie git
#   clean_root_run "$root" 'cd /root/korvel && ./check'
#   clean_root_leave "$root"
#
# The chroot runs a system of this machine's own architecture.
. tools/lib/debian-root.sh

# clean_root_traps COMMAND: runs the shell command at exit, and an interrupt
# ends the script (which then runs it too).
clean_root_traps() {
  trap "$1" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Makes an empty folder for a clean system and prints its real path, as the
# mount table writes it.
clean_root_new() {
  local root
  root=$(mktemp -d "${TMPDIR:-/tmp}/korvel-root.XXXXXX") && realpath -e "$root"
}

# clean_root_enter ROOT SUITE PACKAGES...: copies a fresh system into folder
# ROOT with /proc and /dev mounted, the network's name servers, and the
# authorities this machine trusts beyond Debian's (a proxy's, that every
# download over TLS passes), for the system's ca-certificates to take in.
clean_root_enter() {
  local root suite system
  root=$1 suite=$2
  shift 2
  system=$(debian_root "$suite" "$(dpkg --print-architecture)" apt "$(echo "$@" | tr ' ' ',')") || return 1
  cp -a "$system/." "$root/" &&
    mount -t proc proc "$root/proc" &&
    mount --rbind /dev "$root/dev" &&
    mount --make-rslave "$root/dev" &&
    rm -f "$root/etc/resolv.conf" && cp -L /etc/resolv.conf "$root/etc/resolv.conf" &&
    mkdir -p "$root/usr/local/share/ca-certificates" &&
    { [ ! -d /usr/local/share/ca-certificates ] ||
      cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"; } ||
    { echo "clean-root: could not enter a clean system in $root" >&2; return 1; }
}

# clean_root_run ROOT COMMAND: runs the shell command as root inside the
# system in folder ROOT, with the environment a root login there would have.
clean_root_run() {
  chroot "$1" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c "$2"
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

# clean_root_stop ROOT: ends every process running in the system in folder
# ROOT, a browser or a server left behind included.
clean_root_stop() {
  local process
  [ -n "$1" ] || return 0
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2>/dev/null)" = "$1" ] && kill -9 "${process#/proc/}" 2>/dev/null
  done
  return 0
}

# clean_root_leave ROOT: unmounts and removes the root in folder ROOT, if
# any; safe to call twice, and from a trap. A mount that will not go (busy)
# is detached lazily; a root still mounted is never removed, and the removal
# never leaves the root's own file system.
clean_root_leave() {
  local root mount
  [ -n "$1" ] || return 0
  root=$(realpath -e "$1" 2>/dev/null) || return 0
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
}

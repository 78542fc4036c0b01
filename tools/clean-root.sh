# Clean Debian systems for the proofs that must not lean on this machine's
# packages. Sourced; needs root and mmdebstrap. A root is made once per
# suite and package list into a tarball under the cache, and each run
# unpacks a fresh copy of it:
#
#   trap clean_root_leave EXIT INT TERM
#   clean_root_enter trixie git      # sets CLEAN_ROOT
#   clean_root_run 'cd /root/korvel && ./check'
#   clean_root_leave
#
# The chroot runs a root of this machine's own architecture. Only tarballs
# stay in the cache, named root-SUITE+PACKAGES-KEY.tar, where KEY stands for
# the sources and the version of mmdebstrap: a new key replaces the old, as
# a new tarball replaces one a week old.
CLEAN_ROOT_CACHE=${KORVEL_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/roots}
CLEAN_ROOT_MIRROR=http://deb.debian.org/debian
CLEAN_ROOT_SECURITY=http://deb.debian.org/debian-security
CLEAN_ROOT=""
clean_root_partial=""

# The sources a fresh install of SUITE has: the release, its updates and its
# security fixes.
clean_root_sources() {
  echo "deb $CLEAN_ROOT_MIRROR $1 main"
  echo "deb $CLEAN_ROOT_MIRROR $1-updates main"
  echo "deb $CLEAN_ROOT_SECURITY $1-security main"
}

# clean_root_tarball SUITE PACKAGES...: sets CLEAN_ROOT_TARBALL to the cached
# tarball, making it first if the cache has none for what it would hold. Run
# in this shell, not a subshell, so that a trap's clean_root_leave sees a
# half-made one.
clean_root_tarball() {
  suite=$1
  shift
  packages=$(echo "$@" | tr ' ' ',')
  key=$( (clean_root_sources "$suite"; echo "$packages"; mmdebstrap --version) |
    sha256sum | cut -c1-12)
  name="root-$suite${packages:++$packages}"
  tarball="$CLEAN_ROOT_CACHE/$name-$key.tar"
  # A week old, it is made again: a clean system is today's release.
  if [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
    mkdir -p "$CLEAN_ROOT_CACHE"
    clean_root_partial="$tarball.part"
    echo "clean-root: making a clean $suite system (once, then cached)" >&2
    clean_root_sources "$suite" | mmdebstrap --quiet --variant=apt --format=tar \
      --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr \
      ${packages:+--include="$packages"} "$suite" "$clean_root_partial" - >&2
    find "$CLEAN_ROOT_CACHE" -maxdepth 1 -type f -name "$name-*.tar" -delete
    mv "$clean_root_partial" "$tarball"
    clean_root_partial=""
  fi
  CLEAN_ROOT_TARBALL=$tarball
}

# clean_root_enter SUITE PACKAGES...: unpacks a fresh root into CLEAN_ROOT
# with /proc and /dev mounted and the network's name servers.
clean_root_enter() {
  clean_root_tarball "$@" || return 1
  CLEAN_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/korvel-root.XXXXXX")
  tar -xf "$CLEAN_ROOT_TARBALL" -C "$CLEAN_ROOT"
  mount -t proc proc "$CLEAN_ROOT/proc"
  mount --rbind /dev "$CLEAN_ROOT/dev"
  mount --make-rslave "$CLEAN_ROOT/dev"
  cp -L /etc/resolv.conf "$CLEAN_ROOT/etc/resolv.conf"
}

# clean_root_run COMMAND: runs the shell command as root inside, with the
# environment a root login there would have.
clean_root_run() {
  chroot "$CLEAN_ROOT" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c "$1"
}

clean_root_mounted() {
  grep -q " $CLEAN_ROOT/" /proc/mounts
}

# Unmounts and removes the root and any half-made tarball; safe to call
# twice, and from a trap. A root still mounted is never removed.
clean_root_leave() {
  [ -z "$clean_root_partial" ] || rm -f "$clean_root_partial"
  clean_root_partial=""
  [ -n "$CLEAN_ROOT" ] || return 0
  umount -R "$CLEAN_ROOT/dev" 2>/dev/null || true
  umount "$CLEAN_ROOT/proc" 2>/dev/null || true
  if clean_root_mounted; then
    echo "clean-root: $CLEAN_ROOT is still mounted; left in place" >&2
    return 1
  fi
  rm -rf "$CLEAN_ROOT"
  CLEAN_ROOT=""
}

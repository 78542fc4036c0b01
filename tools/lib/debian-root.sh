# Clean Debian systems, made by mmdebstrap through this machine's own apt
# sources (tools/lib/debian-source.sh) and kept, unpacked, in one cache for every
# caller: the systems the Linux archives are built against and proven in,
# and those the package and a newcomer's commands are proven in. Sourced.
#
#   root=$(debian_root bookworm arm64 extract libsdl2-2.0-0)
#
# Several programs may ask for the same system at once: one makes it while
# the others wait, and a system appears in its place whole or not at all.
. tools/lib/debian-source.sh
DEBIAN_ROOT_CACHE=${KORVEL_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/roots}

# debian_root SUITE ARCH VARIANT PACKAGES [listed]: prints the folder of a
# Debian system of release SUITE for architecture ARCH holding PACKAGES (a
# comma list) and what they pull in, made first where the cache has none a
# week old for the same sources and mmdebstrap.
# - VARIANT extract: the packages unpacked, not configured, from the
#   release's own suite (older releases' security suites leave the archive),
#   to build against or load libraries from;
# - VARIANT apt: a system apt can work in, configured, with the release's
#   updates and security fixes, as a fresh install is, to enter with chroot.
# /lib is merged into /usr/lib, so the loader's /lib paths reach every file,
# and every link within the system is made relative, so none leads out of it
# to this machine's files. With "listed", its .packages lists each file with
# the package that holds it, one "package path" a line. Its .made says what
# and when.
debian_root() {
  local suite arch variant packages listed sources how name key root part link deb
  suite=$1 arch=$2 variant=$3 packages=$4 listed=${5-}
  sources=$(debian_lines deb "$suite")
  [ "$variant" = apt ] || sources=$(printf '%s\n' "$sources" | awk -v suite="$suite" '$3 == suite')
  [ -n "$sources" ] || { echo "debian-root: this machine's apt has no Debian sources" >&2; return 1; }
  how="--variant=$variant --architectures=$arch ${packages:+--include=$packages}
    --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr --skip=cleanup/apt/cache $suite"
  # Named for what it holds; keyed by where it comes from and who made it.
  name=$suite-$arch-$variant-$(echo "$how $listed relative" | md5sum | cut -c1-8)
  key=$( (echo "$sources"; mmdebstrap --version) | md5sum | cut -c1-8)
  root=$DEBIAN_ROOT_CACHE/$name-$key
  mkdir -p "$DEBIAN_ROOT_CACHE" || return 1
  {
    flock 9 || return 1
    if [ -z "$(find "$root/.made" -mtime -7 2>/dev/null)" ]; then
      # Whatever a maker that was stopped left is no one's now.
      rm -rf "$DEBIAN_ROOT_CACHE/$name"-*.part
      part=$root.$$.part
      echo "debian-root: making a $suite $arch system (once, then cached)" >&2
      if ! echo "$sources" | mmdebstrap --quiet $how "$part" - >&2; then
        rm -rf "$part"
        echo "debian-root: mmdebstrap could not make a $suite $arch system" >&2
        return 1
      fi
      if [ "$listed" = listed ]; then
        for deb in "$part"/var/cache/apt/archives/*.deb; do
          dpkg-deb -c "$deb" | awk -v p="$(dpkg-deb -f "$deb" Package)" '{ sub("^\\.", "", $6); print p, $6 }'
        done >"$part/.packages"
      fi
      rm -f "$part"/var/cache/apt/archives/*.deb
      find "$part" -type l -lname '/*' | while IFS= read -r link; do
        ln -sfnr "$part$(readlink "$link")" "$link"
      done
      printf '%s\nmade %s\n' "$how" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" >"$part/.made"
      # The one it replaces, and any of other sources, go once it is in place.
      [ ! -e "$root" ] || mv "$root" "$root.$$.old.part"
      mv "$part" "$root"
      find "$DEBIAN_ROOT_CACHE" -mindepth 1 -maxdepth 1 -name "$name-*" ! -name "$name-$key" \
        ! -name '*.lock' -exec rm -rf {} +
    fi
  } 9>"$DEBIAN_ROOT_CACHE/$name.lock" || return 1
  echo "$root"
}

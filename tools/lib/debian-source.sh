# Debian packages and sources through this machine's own apt configuration:
# its sources' URIs, for a suite of our choosing, so that no archive address
# is written into the project and apt holds every file to the archive's
# signed index. Sourced.
#
#   debian_lines deb bullseye           # sources lines, as mmdebstrap takes them
#   debian_source_versions zlib bookworm # the versions the suite offers today
#   debian_source zlib bookworm DIR     # the newest, Debian's patches applied
#
# The sources' lists live in a state of their own under the cache, so the
# machine's own lists are never touched.
DEBIAN_SOURCE_STATE=${KORVEL_APT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel/apt}

# debian_lines TYPE SUITE: one line for each of the machine's Debian sources,
# its release's name swapped for SUITE (bookworm-security becomes
# bullseye-security, say), whether the machine names its release by codename
# or as stable; other sources are left out.
debian_lines() {
  (
    . /etc/os-release
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' |
      sort -u | while read -r uri release component; do
        case ${release%%-*} in
          "$VERSION_CODENAME" | stable | oldstable)
            echo "$1 ${uri%/} $2${release#"${release%%-*}"} $component" ;;
        esac
      done | sort -u
  )
}

# debian_source_apt SUITE apt-get|apt-cache ARGS...: apt over SUITE's deb-src
# lines, in the private state.
debian_source_apt() {
  (
    state=$DEBIAN_SOURCE_STATE/$1
    command=$2
    shift 2
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
    exec "$command" -qq -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" \
      -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/dev/null/none \
      -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)" "$@"
  )
}

# debian_source_update SUITE: the suite's source lists, fetched at most once a
# process tree (KORVEL_APT_FRESH marks it done).
debian_source_update() {
  case " ${KORVEL_APT_FRESH:-} " in *" $1 "*) return 0 ;; esac
  local state=$DEBIAN_SOURCE_STATE/$1
  mkdir -p "$state"
  # apt's own locks are off in this state: two updates at once would spoil
  # each other's lists, so they take turns, and the sources' file is replaced
  # whole under a reader.
  {
    flock 8 &&
      debian_lines deb-src "$1" >"$state/sources.list.new" &&
      [ -s "$state/sources.list.new" ] && mv "$state/sources.list.new" "$state/sources.list" ||
      { echo "debian-source: this machine's apt has no Debian sources" >&2; return 1; }
    debian_source_apt "$1" apt-get update >&2 ||
      { echo "debian-source: apt could not fetch $1's source lists" >&2; return 1; }
  } 8>"$state/update.lock" || return 1
  KORVEL_APT_FRESH="${KORVEL_APT_FRESH:-} $1"
  export KORVEL_APT_FRESH
}

# debian_source_versions PACKAGE SUITE: the source versions SUITE offers today
# (its updates and security fixes included), newest first.
debian_source_versions() {
  debian_source_update "$2" || return 1
  debian_source_apt "$2" apt-cache showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -Vru | grep . ||
    { echo "debian-source: $2 offers no source package $1" >&2; return 1; }
}

# debian_source PACKAGE SUITE DIR: the newest source the archive serves, checked
# by apt and unpacked in DIR with Debian's patches applied by dpkg-source; its
# version is written in DIR/.debian-version. A version listed but not served
# (a mirror without the security pool) gives way to the next.
debian_source() {
  local version
  rm -rf "$3" "$3.fetch"
  for version in $(debian_source_versions "$1" "$2"); do
    mkdir -p "$3.fetch"
    if (cd "$3.fetch" && debian_source_apt "$2" apt-get source --only-source "$1=$version" >fetch.log 2>&1); then
      # The one folder dpkg-source unpacked, beside the files it came from.
      mv "$(find "$3.fetch" -mindepth 1 -maxdepth 1 -type d)" "$3" && rm -rf "$3.fetch" &&
        echo "$version" >"$3/.debian-version"
      return
    fi
    echo "debian-source: $1 $version is listed but could not be fetched; trying an older one" >&2
    rm -rf "$3.fetch"
  done
  echo "debian-source: no source of $1 could be fetched from $2" >&2
  return 1
}

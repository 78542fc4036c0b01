#!/bin/sh
# tools/lib/cross-libs.sh's cache, with Debian's sources and the libraries' builds
# stood in for: a build is made once and reused, a new version builds anew and
# replaces the older build, and a build that fails or was cut short never
# counts as made. Also: two builds at once update the sources' lists in turn.
set -eu
cd "$(dirname "$0")/.."
. tools/lib/cross-libs.sh

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export KORVEL_CROSS_CACHE="$root/cache"
failures=0

check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

# apt stood in for: the versions listed for SOURCE are in $root/SOURCE.versions
# (1.0 if none); an update of the lists is counted, and noted if another is
# under way. A library whose name is in $root/failing fails to build.
debian_source_apt() {
  case $2 in
    apt-get)
      mkdir "$root/updating" 2>/dev/null || echo "$1" >>"$root/overlaps"
      echo "$1" >>"$root/updates"
      sleep 1
      rmdir "$root/updating" 2>/dev/null ;;
    apt-cache)
      eval "source=\$$#"
      sed 's/^/Version: /' "$root/$source.versions" 2>/dev/null || echo "Version: 1.0" ;;
  esac
  return 0
}
DEBIAN_SOURCE_STATE=$root/apt
unset KORVEL_APT_FRESH
debian_source() {
  mkdir -p "$3/debian" && echo "$1's licence" >"$3/debian/copyright" &&
    debian_source_versions "$1" "$2" | head -n 1 >"$3/.debian-version"
}
for library in zlib libpng freetype libsdl2 libsdl2_image libsdl2_ttf; do
  eval "cross_libs_$library() {
    grep -qx $library \"\$root/failing\" 2>/dev/null && return 1
    echo $library >>\"\$root/built\" && touch \"\$stage/$library\"
  }"
done

cross_libs_strip() { :; }

builds() { [ -e "$root/built" ] && wc -l <"$root/built" || echo 0; }
folders() { ls -A "$KORVEL_CROSS_CACHE" | grep -v '\.lock$' | tr '\n' ' '; }

first=$(cross_libs web 2>/dev/null) || true
check "a first build makes every library" '[ "$(builds)" -eq 6 ] && [ -e "$first/libsdl2_ttf" ]'
check "a build fetches the sources' lists once" '[ "$(wc -l <"$root/updates")" -eq 1 ]'
check "the prefix is named after the target in the cache" \
  'case $first in "$KORVEL_CROSS_CACHE"/web-*) true ;; *) false ;; esac'
check "each source's copyright and version are kept" \
  '[ "$(ls "$first/share/licenses" | grep -c "\.copyright$")" -eq 6 ] &&
   grep -qx "libsdl2-image 1.0" "$first/share/licenses/sources"'

again=$(cross_libs web 2>/dev/null) || true
check "a second call reuses the build" '[ "$again" = "$first" ] && [ "$(builds)" -eq 6 ]'

printf '2.0\n1.0\n' >"$root/libsdl2.versions"
echo freetype >"$root/failing"
status=0
cross_libs web >"$root/out" 2>/dev/null || status=$?
check "a failed build fails" '[ $status -ne 0 ] && [ ! -s "$root/out" ]'
check "a failed build leaves no prefix and keeps the older one" '[ "$(folders)" = "$(basename "$first") " ]'

rm "$root/failing"
mkdir "$KORVEL_CROSS_CACHE/.web-build.cutshort"
second=$(cross_libs web 2>/dev/null) || true
check "a new version builds anew" '[ -n "$second" ] && [ "$second" != "$first" ] && [ -e "$second/libsdl2_ttf" ]'
check "the new build replaces the older one and what a cut-short build left" \
  '[ "$(folders)" = "$(basename "$second") " ]'
check "the new build records the new version" 'grep -qx "libsdl2 2.0" "$second/share/licenses/sources"'

windows=$(cross_libs windows 2>/dev/null) || true
check "each target has a build of its own" \
  '[ -d "$second" ] && case $windows in "$KORVEL_CROSS_CACHE"/windows-*) true ;; *) false ;; esac'

status=0
cross_libs dos >/dev/null 2>&1 || status=$?
check "an unknown target is refused" '[ $status -ne 0 ]'

rm -f "$root/updates"
debian_source_update bookworm & debian_source_update bookworm & wait
check "two updates of the sources' lists take turns" '[ ! -e "$root/overlaps" ]'

[ "$failures" -eq 0 ]

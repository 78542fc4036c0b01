#!/bin/sh
# The platform's rooms call one way: no room of src/platform calls or
# includes one that calls or includes it back, however long the way round.
# Calls are read from the library's objects, so a call counts whatever
# header declared it; a room is a file's name without the system it is for
# (pacing_native.cpp and pacing_browser.cpp are the room pacing, with pacing.h).
# Usage: platform_rooms.sh NM LIBRARY
set -eu
nm_tool=$1
library=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "caller callee" for each call from one file into another, by the strong
# definitions (inline and template code is weak, in every file that uses it).
"$nm_tool" -A "$library" | awk '
  { split($1, at, ":"); file = at[2]; sub(/\.o(bj)?$/, "", file) }
  NF == 3 && $2 ~ /^[TDBR]$/ { defined[$3] = file }
  NF == 3 && $2 == "U" { used[file, $3] = 1 }
  END {
    for (pair in used) {
      split(pair, part, SUBSEP)
      if ((part[2] in defined) && defined[part[2]] != part[1])
        print part[1], defined[part[2]]
    }
  }' >"$work/called"
for file in src/platform/*.cpp src/platform/*.h; do
  sed -n 's|^#include "platform/\(.*\)\.h"$|\1|p' "$file" | sed "s|^|$(basename "${file%.*}") |"
done >"$work/included"
sed 's/\.cpp//g; s/_\(native\|browser\|posix\|windows\)\b//g' "$work/called" "$work/included" |
  awk '$1 != $2' | sort -u >"$work/calls"

echo "calls and includes between the rooms:"
sed 's/ / -> /; s/^/  /' "$work/calls"
if [ ! -s "$work/called" ]; then
  echo "FAILED: no call between the rooms was read from $library"
  exit 1
fi
# tsort orders a graph that has no circle, and names the circle otherwise.
if ! tsort "$work/calls" >/dev/null 2>"$work/circle"; then
  echo "FAILED: the rooms call round in a circle:"
  cat "$work/circle"
  exit 1
fi
echo "ok: the rooms call one way"

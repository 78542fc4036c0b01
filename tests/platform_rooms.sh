#!/bin/sh
# The platform's rooms call one way: no file of src/platform calls into one
# that calls back into it, however long the way round. Read from the
# library's objects, so a call counts whatever header declared it.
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
  }' | sort -u >"$work/calls"

echo "calls between the rooms:"
sed 's/ / -> /; s/^/  /' "$work/calls"
if [ ! -s "$work/calls" ]; then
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

#!/bin/sh
# Plays one scripted run of the real game, headless through tools/native, and
# keeps pictures of it in docs/: the intro, the main menu, a notice, the
# challenge menu, a game in progress and the game-over screen.
#
#   tools/screenshots.sh
#
# The notice and the game-over picture are gone by the next poll, so those two
# are taken at the flip that shows their text (tools/native play -f).
set -eu
cd "$(dirname "$0")/.."
tools/native build >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pieces come from rand() never seeded, so every run deals the same ones
# and these moves build the same board: a bottom row with two marked squares.
cat >"$work/run.pad" <<'EOF'
1 shot @SHOTS@/intro.bmp
3 shot @SHOTS@/menu.bmp
# ARCADE, then its notice
5 down 4
6 up 4
7 down 13
8 up 13
# back to CHALLENGE and in
9 down 0
20 up 0
22 down 13
23 up 13
28 shot @SHOTS@/challenges.bmp
# PRUEBA, held until the game starts on poll 32
30 down 13
34 down 2
48 down 4
66 down 2
75 down 4
93 down 2
96 down 4
114 down 6
117 down 4
137 down 6
144 down 4
163 down 6
177 down 4
195 down 6
216 down 4
231 down 6
258 down 4
273 down 2
276 down 4
# the tenth piece drifts down while the bar comes up to a marked square
293 up 4
306 shot @SHOTS@/game.bmp
# then pieces pile up in the middle until one sticks at the top
320 down 4
900 end
EOF
tools/native play -f notice='this section is not avalible - beta version' -f gameover='YOU LOOSE!!!!' \
  "$work/run.pad" "$work/play"
[ "$(cat "$work/play/status")" = 0 ] || { cat "$work/play/err" >&2; exit 1; }

mkdir -p docs
/usr/bin/python3 - "$work/play/shots" docs <<'EOF'
import sys
from PIL import Image
shots, docs = sys.argv[1], sys.argv[2]
for name in ("intro", "menu", "notice", "challenges", "game", "gameover"):
    Image.open("%s/%s.bmp" % (shots, name)).convert("RGB").save(
        "%s/%s.png" % (docs, name), "PNG", optimize=True)
    print("docs/%s.png" % name)
EOF

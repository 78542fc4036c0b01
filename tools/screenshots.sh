#!/bin/sh
# Plays one scripted run of the real game, headless, and keeps pictures of it
# in docs/: the intro, the main menu, a notice, the challenge menu, a game in
# progress and the game-over screen.
#
#   tools/screenshots.sh [path of korvel]      (default: build/korvel)
#
# Pad-script shots are taken at polls, and a poll always follows a freshly
# drawn frame; a notice and the game-over picture are gone by then. Those two
# are caught at the flip that shows them, by a small library preloaded into
# the game that watches for their text.
set -eu
cd "$(dirname "$0")/.."
korvel=${1:-build/korvel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/flipshot.c" <<'EOF'
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <SDL.h>
#include <SDL_ttf.h>

/* KORVEL_FLIP_SHOTS names a file of lines "<file.bmp> <text>": the first
   frame flipped after <text> is written is saved as <file.bmp>. */
static char pending[512];

static void look_up(char const* text)
{
  char const* list = getenv("KORVEL_FLIP_SHOTS");
  FILE* f = list ? fopen(list, "r") : 0;
  char line[1024];
  while (f && fgets(line, sizeof line, f)) {
    line[strcspn(line, "\n")] = 0;
    char* space = strchr(line, ' ');
    if (space && strcmp(space + 1, text) == 0) {
      *space = 0;
      snprintf(pending, sizeof pending, "%s", line);
    }
  }
  if (f)
    fclose(f);
}

SDL_Surface* TTF_RenderText_Blended(TTF_Font* font, char const* text, SDL_Color fg)
{
  static SDL_Surface* (*real)(TTF_Font*, char const*, SDL_Color);
  if (!real)
    real = (SDL_Surface* (*)(TTF_Font*, char const*, SDL_Color))dlsym(RTLD_NEXT, "TTF_RenderText_Blended");
  look_up(text);
  return real(font, text, fg);
}

int SDL_Flip(SDL_Surface* screen)
{
  static int (*real)(SDL_Surface*);
  if (!real)
    real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  int result = real(screen);
  if (pending[0] && access(pending, F_OK) != 0)
    SDL_SaveBMP(screen, pending);
  pending[0] = 0;
  return result;
}
EOF
# shellcheck disable=SC2046
cc -shared -fPIC -o "$work/flipshot.so" "$work/flipshot.c" \
  $(pkg-config --cflags sdl SDL_ttf) -ldl

cat >"$work/flips" <<EOF
$work/notice.bmp this section is not avalible - beta version
$work/gameover.bmp YOU LOOSE!!!!
EOF

# The pieces come from rand() never seeded, so every run deals the same ones
# and these moves build the same board: a bottom row with two marked squares.
cat >"$work/run.pad" <<EOF
1 shot $work/intro.bmp
3 shot $work/menu.bmp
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
28 shot $work/challenges.bmp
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
306 shot $work/game.bmp
# then pieces pile up in the middle until one sticks at the top
320 down 4
900 end
EOF

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KORVEL_FAST=1 \
  KORVEL_PAD_SCRIPT="$work/run.pad" KORVEL_FLIP_SHOTS="$work/flips" \
  LD_PRELOAD="$work/flipshot.so" timeout -s KILL 60 "$korvel" >/dev/null

mkdir -p docs
/usr/bin/python3 - "$work" docs <<'EOF'
import sys
from PIL import Image
work, docs = sys.argv[1], sys.argv[2]
for name in ("intro", "menu", "notice", "challenges", "game", "gameover"):
    Image.open("%s/%s.bmp" % (work, name)).convert("RGB").save(
        "%s/%s.png" % (docs, name), "PNG", optimize=True)
    print("docs/%s.png" % name)
EOF

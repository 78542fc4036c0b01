# A controller plugged in after korvel starts, pulled out mid-game holding a
# direction and plugged in again, where players are: the pad probe
# (tools/lib/pad-probe.c) loaded into the game, which plays tools/lib/pad-probe.pad.
# Sourced from the top folder by the proofs.
PAD_PROBE_PAD=tools/lib/pad-probe.pad
# The pad events such a play records, in order: the pulled-out controller
# lets go of the direction it held, and plays again once plugged back in.
PAD_PROBE_EVENTS="down 13,up 13,down 13,up 13,down 6,up 6,down 2,up 2,down 8,up 8,end"
# What the game's environment takes beside the probe: the dummy display has
# no focus, which SDL2 would wait for before it reads a controller.
PAD_PROBE_SETTINGS="SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 KORVEL_PAD_RECORD=record"

# pad_probe_build COMPILER FILE: the probe, built by COMPILER (a C compiler
# of the game's architecture) as the shared object FILE.
pad_probe_build() {
  "$1" -shared -fPIC -O2 -Wall -Wextra -Werror -o "$2" tools/lib/pad-probe.c
}

# pad_probe_check FOLDER: the play in FOLDER (its record and trace) recorded
# the probe's pad events, and the native reference, replaying that record,
# leaves the same trace. Says what differs on standard output, and fails.
pad_probe_check() {
  local events
  events=$(sed -n 's/^[0-9][0-9]* //p' "$1/record" | paste -sd, -)
  if [ "$events" != "$PAD_PROBE_EVENTS" ]; then
    echo "a controller plugged in after start, pulled out and plugged in again gave the pad events" \
      "'$events', not '$PAD_PROBE_EVENTS'"
    return 1
  fi
  tools/native play "$1/record" "$1/native" && tools/native compare "$1/native" "$1" trace
}

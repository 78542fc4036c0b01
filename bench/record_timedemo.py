#!/usr/bin/env python3
"""Plays one game of korvel and records it as bench/timedemo.pad.

    bench/record_timedemo.py KORVEL [OUTPUT]

The player is a simple policy steered by the game's own trace: each new piece
is sent, with Left or Right held, to the place where it lands lowest, so the
board fills evenly and the sweep finds squares to clear. Past MIN_FRAMES game
frames every piece is dropped in the middle until the game is lost; then the
player leaves through SALIR in both menus. The game deals the same pieces on
every run, so the script is found by replaying it from the start, one piece
at a time, each replay played by tools/native, and the last replay's
recording by korvel itself is kept: what it writes replays frame for frame.
"""
import os
import shutil
import subprocess
import sys
import tempfile

LEFT, DOWN, RIGHT, CONFIRM = 2, 4, 6, 13
COLUMNS, ROWS = 16, 10
START_COLUMN = 5
MIN_FRAMES = 4000
LOOKAHEAD = 400          # polls played past the last decision in each replay
CURSOR_SALIR = 140
NATIVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "native")


def run(korvel, lines, end=None, record=None):
    """Plays the script through tools/native, ended at poll `end`; returns the
    trace lines, and copies the recording to `record` where one is asked."""
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "script.pad")
        played = os.path.join(tmp, "played")
        with open(script, "w") as out:
            out.write("".join(line + "\n" for line in lines))
            if end is not None:
                out.write("%d end\n" % end)
        subprocess.run([NATIVE, "play", "-k", korvel, script, played], stdout=subprocess.DEVNULL,
                       check=True, timeout=600)
        with open(os.path.join(played, "status")) as status:
            if status.read().strip() != "0":
                raise SystemExit("korvel failed playing the script: see %s" % os.path.join(played, "err"))
        if record:
            shutil.copyfile(os.path.join(played, "record"), record)
        with open(os.path.join(played, "trace")) as text:
            return [line.split() for line in text]


def board_of(fields):
    cells = fields[14]
    return [[int(cells[c * ROWS + r]) for r in range(ROWS)] for c in range(COLUMNS)]


def height(board, column):
    """The first occupied row from the top, ROWS when the column is empty."""
    for row in range(ROWS):
        if board[column][row]:
            return row
    return ROWS


def target(board, piece):
    """The column where the piece rests lowest; ties go round the board."""
    best = None
    for offset in range(COLUMNS - 1):
        column = (piece * 5 + offset) % (COLUMNS - 1)
        rest = min(height(board, column), height(board, column + 1))
        if best is None or rest > best[0]:
            best = (rest, column)
    return best[1]


def steer(lines, fields, column):
    """Holds Left or Right from the next poll until the piece stands at `column`."""
    poll, posx, esperamov = int(fields[0]), int(fields[4]), int(fields[7])
    moves = abs(column - posx)
    if moves == 0:
        return poll
    button = LEFT if column < posx else RIGHT
    lines.append("%d down %d" % (poll + 1, button))
    done, q = 0, poll
    while done < moves:
        q += 1
        if (esperamov + q - poll) % 3 == 0:
            done += 1
    lines.append("%d up %d" % (q + 1, button))
    return q + 1


def play_game(korvel, lines):
    """Adds a piece's moves at a time until a replay ends in a loss."""
    decided, spawned, pieces = 0, 0, 0
    while True:
        trace = run(korvel, lines, end=decided + LOOKAHEAD)
        lost = [f for f in trace if f[1] == "E" and int(f[0]) > spawned]
        games = [f for f in trace if f[1] == "G" and int(f[0]) > decided]
        spawn = next((f for f in games if int(f[3]) > pieces), None)
        if lost and (spawn is None or int(lost[0][0]) <= int(spawn[0])):
            # a loss while a piece was being steered: what follows it is the menu's
            end = int(lost[0][0])
            lines[:] = [line for line in lines if int(line.split()[0]) <= end]
            return end
        if spawn is None:
            raise SystemExit("no new piece within %d polls of poll %d" % (LOOKAHEAD, decided))
        pieces, spawned = int(spawn[3]), int(spawn[0])
        if int(spawn[2]) < MIN_FRAMES:
            column = target(board_of(spawn), pieces)
        else:
            column = START_COLUMN
        decided = steer(lines, spawn, column)


def leave(korvel, lines, lost):
    """Back in the challenge menu: let go of confirm, go down to SALIR, confirm;
    the main menu then reads the same press on SALIR and the program ends."""
    lines.append("%d up %d" % (lost + 1, CONFIRM))
    lines.append("%d down %d" % (lost + 2, DOWN))
    trace = run(korvel, lines, end=lost + 60)
    menu = next(f for f in trace if f[1] == "C" and int(f[0]) > lost and int(f[2]) == CURSOR_SALIR)
    lines.append("%d down %d" % (int(menu[0]) + 1, CONFIRM))


def main():
    korvel = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "timedemo.pad")
    lines = ["1 down %d" % CONFIRM]       # CHALLENGE, then PRUEBA on the challenge menu's tenth frame
    lost = play_game(korvel, lines)
    leave(korvel, lines, lost)
    trace = run(korvel, lines, record=output)
    frames = sum(1 for f in trace if f[1] == "G")
    if trace[-1][1] != "X":
        raise SystemExit("the recorded run did not leave through SALIR")
    print("%s: %d game frames, lost at poll %d" % (output, frames, lost))


if __name__ == "__main__":
    main()

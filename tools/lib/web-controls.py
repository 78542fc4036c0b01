#!/usr/bin/python3
"""Writes the page's table of controls (controls.js) from korvel's table of
controls, packaging/controls.tsv, which the program and the players'
documents are held to: the page's keys, gamepad and help line are the
desktop's. With them goes a replay's first line, as src/platform/script.cpp
writes it with the project's version, by which the page knows a replay.

  tools/lib/web-controls.py CONTROLS_TSV SCRIPT_CPP VERSION OUTPUT
"""

import json
import re
import sys

# How a browser names each key of the table: its code, key, legacy keyCode,
# and the name the help line gives it.
BROWSER_KEYS = {
    "Up arrow": ("ArrowUp", "ArrowUp", 38, "Up"), "Left arrow": ("ArrowLeft", "ArrowLeft", 37, "Left"),
    "Down arrow": ("ArrowDown", "ArrowDown", 40, "Down"), "Right arrow": ("ArrowRight", "ArrowRight", 39, "Right"),
    "Return": ("Enter", "Enter", 13, "Enter"), "keypad Enter": ("NumpadEnter", "Enter", 13, "keypad Enter"),
    "Escape": ("Escape", "Escape", 27, "Escape"), "Space": ("Space", " ", 32, "Space"),
}
for letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    BROWSER_KEYS[letter] = ("Key" + letter, letter.lower(), ord(letter), letter)

# The controller's controls in the browser's standard gamepad layout: a
# button's number, or a stick's axis and the sign of its travel.
STANDARD_BUTTONS = {"south face button": 0, "east face button": 1, "Start": 9, "D-pad up": 12,
                    "D-pad down": 13, "D-pad left": 14, "D-pad right": 15}
STANDARD_STICKS = {"left stick up": (1, -1), "left stick down": (1, 1), "left stick left": (0, -1),
                   "left stick right": (0, 1)}
AXIS_RANGE = 32767
# A stick direction presses past half its travel and lets go under a quarter.
STICK_PRESS, STICK_RELEASE = (AXIS_RANGE + 1) // 2, (AXIS_RANGE + 1) // 4

NOTHING = "—"
ARROWS = ["Up", "Left", "Down", "Right"]


def rows(path):
    """The table's lines as dictionaries by column name."""
    with open(path, encoding="utf-8") as table:
        lines = [line.rstrip("\n").split("\t") for line in table if not line.startswith("#")]
    header = lines[0]
    return [dict(zip(header, line)) for line in lines[1:] if line != [""]]


def named(cell):
    return [] if cell == NOTHING else cell.split(", ")


def either(names):
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " or " + names[-1]


def help_line(table):
    """Each run of lines of the same brief words, their keys first."""
    parts = []
    for row in table:
        labels = [BROWSER_KEYS[key][3] if key in BROWSER_KEYS else key for key in named(row["key"])]
        if parts and parts[-1][1] == row["in brief"]:
            parts[-1][0].extend(labels)
        else:
            parts.append((labels, row["in brief"]))
    said = ["%s %s" % ("the arrows" if labels == ARROWS else either(labels), brief) for labels, brief in parts]
    line = "; ".join(said) + "."
    return line[0].upper() + line[1:]


def replay_first_line(script, version):
    with open(script, encoding="utf-8") as source:
        mark = re.search(r'REPLAY_FIRST_LINE = "([^"]*)" KORVEL_VERSION;', source.read()).group(1)
    return mark + version


def controls(path):
    table = rows(path)
    keys, buttons, sticks = [], [], []
    for row in table:
        if row["number"] == NOTHING:
            continue
        pad = int(row["number"])
        for key in named(row["key"]):
            code, name, key_code, label = BROWSER_KEYS[key]
            keys.append({"code": code, "key": name, "keyCode": key_code, "label": label, "pad": pad})
        for control in named(row["controller"]):
            if control in STANDARD_BUTTONS:
                buttons.append({"button": STANDARD_BUTTONS[control], "pad": pad})
            else:
                axis, sign = STANDARD_STICKS[control]
                sticks.append({"axis": axis, "sign": sign, "pad": pad})
    return {"replayFirstLine": replay_first_line(sys.argv[2], sys.argv[3]), "keys": keys, "buttons": buttons, "sticks": sticks, "axisRange": AXIS_RANGE,
            "press": STICK_PRESS, "release": STICK_RELEASE, "help": help_line(table)}


def main():
    table = controls(sys.argv[1])
    with open(sys.argv[4], "w") as out:
        out.write("// Made from packaging/controls.tsv by tools/lib/web-controls.py; the table is the one to edit.\n")
        out.write("var KORVEL_CONTROLS = %s;\n" % json.dumps(table, ensure_ascii=False))


if __name__ == "__main__":
    main()

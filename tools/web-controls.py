#!/usr/bin/python3
"""Writes the page's table of controls (controls.js) from the program's own:
the keys of src/platform/input.cpp, the pad's numbers of src/platform/pad.h,
the controller mapping and stick thresholds of src/platform/controller.cpp,
and a replay's first line (src/platform/script.cpp, with the project's
version), so that the page's keys, gamepad, help line and replays are the
desktop's.

  tools/web-controls.py SOURCE_DIR OUTPUT
"""

import glob
import json
import re
import sys

# How a browser names each SDL key the program maps: its code, key, legacy
# keyCode, and the name the help line gives it.
BROWSER_KEYS = {
    "UP": ("ArrowUp", "ArrowUp", 38, "Up"), "LEFT": ("ArrowLeft", "ArrowLeft", 37, "Left"),
    "DOWN": ("ArrowDown", "ArrowDown", 40, "Down"), "RIGHT": ("ArrowRight", "ArrowRight", 39, "Right"),
    "RETURN": ("Enter", "Enter", 13, "Enter"), "KP_ENTER": ("NumpadEnter", "Enter", 13, "keypad Enter"),
    "ESCAPE": ("Escape", "Escape", 27, "Escape"), "SPACE": ("Space", " ", 32, "Space"),
}
for letter in "abcdefghijklmnopqrstuvwxyz":
    BROWSER_KEYS[letter] = ("Key" + letter.upper(), letter, ord(letter.upper()), letter.upper())

# SDL's game-controller buttons in the browser's standard gamepad layout.
STANDARD_BUTTON = {0: 0, 1: 1, 2: 2, 3: 3, 4: 8, 5: 16, 6: 9, 7: 10, 8: 11, 9: 4, 10: 5,
                   11: 12, 12: 13, 13: 14, 14: 15}
AXIS_RANGE = 32767

# What each pad button does, for the help line.
ROLES = [(("UP", "LEFT", "DOWN", "RIGHT"), "move"), (("B",), "turns"),
         (("START",), "starts and leaves a game")]


def read(path):
    with open(path) as source:
        return source.read()


def platform(src):
    """The text of every source of src/platform, by path."""
    found = {}
    for path in sorted(glob.glob(src + "/platform/**/*.[ch]*", recursive=True)):
        found[path] = read(path)
    return found


def holding(sources, start):
    """The source that defines the table `start`, and the table's text."""
    for text in sources.values():
        at = text.find(start)
        if at >= 0:
            return text, text[at:text.index("};", at)]
    sys.exit("web-controls: no %s in src/platform" % start)


def either(names):
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " or " + names[-1]


def replay_first_line(src, sources):
    text, _ = holding(sources, "REPLAY_FIRST_LINE =")
    mark = re.search(r'REPLAY_FIRST_LINE = "([^"]*)" KORVEL_VERSION;', text).group(1)
    version = re.search(r"project\(korvel VERSION ([0-9.]+)", read(src + "/../CMakeLists.txt")).group(1)
    return mark + version


def controls(src):
    sources = platform(src)
    pads = {name: int(number) for text in sources.values()
            for name, number in re.findall(r"\bPAD_([A-Z]+) = (\d+)", text)}
    keys = []
    for sdl, pad in re.findall(r"\{SDLK_(\w+), PAD_(\w+)\}", holding(sources, "KEYS[]")[1]):
        code, key, key_code, label = BROWSER_KEYS[sdl]
        keys.append({"code": code, "key": key, "keyCode": key_code, "label": label, "pad": pads[pad]})
    text, table = holding(sources, "SOURCE[")
    numbers = {name: int(number) for name, number in re.findall(r"\b(\w+) = (\d+)", text)}
    buttons, sticks = [], []
    for kind, name, sign, pad in re.findall(r"\{Kind::(\w+), (\w+), ([+-]?\d), PAD_(\w+)\}", table):
        if kind == "button":
            buttons.append({"button": STANDARD_BUTTON[numbers[name]], "pad": pads[pad]})
        else:
            sticks.append({"axis": numbers[name], "sign": int(sign), "pad": pads[pad]})
    help = []
    for names, role in ROLES:
        labels = [key["label"] for key in keys if key["pad"] in [pads[name] for name in names]]
        if labels == ["Up", "Left", "Down", "Right"]:
            labels = ["the arrows"]
        help.append("%s %s" % (either(labels), role))
    line = "; ".join(help) + "; F11 or Alt+Enter full screen, F12 saves the screen, F9 the game as a replay."
    return {"replayFirstLine": replay_first_line(src, sources), "keys": keys, "buttons": buttons, "sticks": sticks, "axisRange": AXIS_RANGE,
            "press": numbers["STICK_PRESS"], "release": numbers["STICK_RELEASE"],
            "help": line[0].upper() + line[1:]}


def main():
    table = controls(sys.argv[1])
    with open(sys.argv[2], "w") as out:
        out.write("// Made from src/platform by tools/web-controls.py; the program's table is the one to edit.\n")
        out.write("var KORVEL_CONTROLS = %s;\n" % json.dumps(table, ensure_ascii=False))


if __name__ == "__main__":
    main()

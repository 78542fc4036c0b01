"""The page against the native reference: the repository's pad scripts
played through tools/web-run, settings refused, the screen and the keys, and
a runner stopped by a signal."""

import io
import os
import subprocess
import time

from web_proof.common import (END_SCRIPT, NATIVE_TOOL, ROOT, RUNNER, SCALE, SCREEN, Driven, compare, environment,
                             native, web, webpage, write)

# The repository's scripts; @SHOTS@ is the folder their shots go into.
PLAYS = [("walk", "packaging/walk.pad"), ("port-proof", "tools/lib/port-proof.pad"),
         ("timedemo", "bench/timedemo.pad")]
# Settings the native build refuses, each with the script it is played with.
REFUSALS = [
    ("a bad script line", {"KORVEL_PAD_SCRIPT": "bad.pad"}, "3 down 13\n4 jump 13\n"),
    ("a missing script", {"KORVEL_PAD_SCRIPT": "missing.pad"}, None),
    ("polls going back", {"KORVEL_PAD_SCRIPT": "bad.pad"}, "5 down 13\n4 up 13\n"),
    ("a trace in a missing folder", {"KORVEL_TRACE": "nowhere/trace"}, None),
    ("a switch that is not 0 or 1", {"KORVEL_FAST": "yes", "KORVEL_PAD_SCRIPT": "end.pad"}, None),
]
CHALLENGE_SCRIPT = "3 down 13\n4 up 13\n30 shot challenge.bmp\n31 end\n"

PLAY_SETTINGS = {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "pad", "KORVEL_TRACE": "trace",
                 "KORVEL_PAD_RECORD": "record"}
# What a play leaves that the page's must match, in the order told.
PLAY_FILES = ["status", "out", "err", "trace", "record", "shots"]


def natives(proof):
    """The native reference's plays of the repository's scripts (tools/native),
    once for every engine: the folder of each, by name."""
    made = {}
    for name, script in PLAYS:
        folder = os.path.join(proof.work, "native-" + name)
        subprocess.run([NATIVE_TOOL, "play", os.path.join(ROOT, script), folder], check=True)
        made[name] = folder
    return made


def plays(proof, engine, reference):
    for name, script in PLAYS:
        folder = os.path.join(proof.work, engine + "-" + name)
        with open(os.path.join(ROOT, script)) as source:
            write(os.path.join(folder, "pad"), source.read().replace("@SHOTS@", "shots"))
        os.makedirs(os.path.join(folder, "shots"))
        web(proof.page, folder, PLAY_SETTINGS, engine)
        problems = compare(reference[name], folder, PLAY_FILES)
        with open(os.path.join(reference[name], "status")) as status:
            if status.read().strip() != "0":
                problems.append("the native build did not end with status 0")
        with open(os.path.join(reference[name], "trace"), "rb") as trace:
            lines = len(trace.read().splitlines())
        if not lines:
            problems.append("no trace written")
        shots = len(os.listdir(os.path.join(reference[name], "shots")))
        proof.check("%s: %s plays as natively (%d trace lines, %d shots)" % (engine, script, lines, shots), problems)


def refusals(proof):
    for number, (name, settings, script) in enumerate(REFUSALS):
        folder = os.path.join(proof.work, "refusal%d" % number)
        natively = folder + "-native"
        write(os.path.join(folder, "end.pad"), END_SCRIPT)
        if script is not None:
            write(os.path.join(folder, "bad.pad"), script)
        settings = dict(settings, KORVEL_FAST=settings.get("KORVEL_FAST", "1"))
        status = native(END_SCRIPT, folder, settings, aside=natively)
        web(proof.page, folder, settings)
        problems = compare(natively, folder, ["status", "out", "err"])
        if status != 2:
            problems.append("the native build ended with status %d, not 2" % status)
        proof.check("%s is refused as natively" % name, problems)
    # A run that failed ends on a page that says so, not on thanks.
    folder = os.path.join(proof.work, "refusal0")
    problems = []
    page = Driven(proof.page, folder, dict(REFUSALS[0][1], KORVEL_FAST="1"))
    try:
        page.until("the end of the run", lambda: page.evaluate("window.korvel.status !== null"))
        ending = page.evaluate("document.getElementById('ended').hidden ? '' : "
                               "document.getElementById('ended-text').textContent")
        if "Thanks" in ending or "status 2" not in ending:
            problems.append("a run refused with status 2 ends on %r" % ending)
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        page.finish()
    proof.check("a run that failed ends on a page that says so", problems)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def stopped(proof, engine):
    """A runner stopped by a signal (a timeout's, a terminal's) closes its
    browser: nothing it started goes on playing."""
    folder = os.path.join(proof.work, engine + "-stopped")
    write(os.path.join(folder, "pad"), "100000 end\n")
    env = environment({"KORVEL_PAD_SCRIPT": "pad"}, {"KORVEL_WEB_PAGE": proof.page, "KORVEL_WEB_BROWSER": engine})
    runner = subprocess.Popen([RUNNER], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = set()
    for _ in range(20):   # the browser up and the page playing
        started.update(webpage.descendants(runner.pid))
        time.sleep(0.5)
    runner.terminate()
    runner.wait(60)
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline and any(alive(pid) for pid in started):
        time.sleep(0.5)
    left = sorted(set(command_name(pid) for pid in started if alive(pid)))
    proof.check("%s: a runner stopped by a signal leaves nothing of its browser running" % engine,
          ["still running: " + ", ".join(left)] if left else [])


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return ""


def screen_and_keys(proof, engine):
    from PIL import Image
    folder = os.path.join(proof.work, engine + "-keys")
    status = native(CHALLENGE_SCRIPT, folder)
    expected = Image.open(os.path.join(folder, "challenge.bmp")).convert("RGB")
    expected = expected.resize((SCREEN[0] * SCALE, SCREEN[1] * SCALE), Image.NEAREST)
    trace = os.path.join(folder, "trace")
    screen_problems, key_problems = [], []
    page = None
    try:
        page = Driven(proof.page, folder, {"KORVEL_TRACE": "trace", "KORVEL_SHOTS": "shots"}, engine)
        lines = lambda: page.file(trace).splitlines()
        last = lambda kind: [line.split() for line in lines() if line.split()[1:2] == [kind]]
        page.browser.viewport(1280, 1024)
        page.until("the main menu", lambda: last("M"))
        # Let go at once: a confirm still held when the challenge menu is
        # ready starts a game, as on the console.
        page.key("Space", hold=0)
        page.until("the challenge menu", lambda: last("C"))
        time.sleep(0.5)
        if last("G"):
            screen_problems.append("a game started before the challenge menu could be seen")
        box = page.evaluate("(function () { var r = document.getElementById('canvas')"
                            ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height, innerWidth,"
                            " innerHeight]; })()")
        if box[2:4] != [SCREEN[0] * SCALE, SCREEN[1] * SCALE]:
            screen_problems.append("the screen is shown at %gx%g, not %dx%d" % (
                box[2], box[3], SCREEN[0] * SCALE, SCREEN[1] * SCALE))
        picture = Image.open(io.BytesIO(page.browser.screenshot())).convert("RGB")
        if tuple(box[4:]) != (1280, 1024):
            screen_problems.append("the page is %dx%d, not 1280x1024" % tuple(box[4:]))
        x, y = round(box[0]), round(box[1])
        shown = picture.crop((x, y, x + expected.size[0], y + expected.size[1]))
        apart = sum(1 for a, b in zip(shown.getdata(), expected.getdata()) if a != b)
        if apart:
            screen_problems.append("%d of the screen's %d pixels differ from the native screen scaled "
                                   "3 times" % (apart, expected.size[0] * expected.size[1]))
        proof.check("%s: the page shows the screen at 960x720, crisp, as natively" % engine, screen_problems)
        if engine == "chromium":
            page.key("F12")
            shots = page.shots
            saved = page.until("F12's shot", lambda: [name for name in os.listdir(shots)
                                                      if name.endswith(".png")] if os.path.isdir(shots) else [])
            native_screen = Image.open(os.path.join(folder, "challenge.bmp")).convert("RGB")
            shot = Image.open(os.path.join(shots, saved[0])).convert("RGB")
            shot_problems = [] if list(shot.getdata()) == list(native_screen.getdata()) and \
                shot.size == SCREEN else ["F12's %s is not the native screen, pixel for pixel" % saved[0]]
            proof.check("F12 saves the screen as a PNG, pixel for pixel", shot_problems)
        page.key("Space", hold=0.5)
        page.until("a game", lambda: last("G"), seconds=20)
        time.sleep(1)
        page.key("Enter")
        page.until("the game's end by Start", lambda: [l for l in lines() if l.endswith(" E start")])
        for _ in range(2):
            time.sleep(0.5)
            if page.evaluate("window.korvel.status") is not None:
                break
            page.key("ArrowDown", hold=1.0)
            page.key("Space")
            time.sleep(1.5)
        page.until("the end of the run", lambda: page.evaluate("window.korvel.status !== null"))
        played = lines()
        offered = page.evaluate("!document.getElementById('ended').hidden && "
                                "document.getElementById('again').offsetWidth > 0 && "
                                "document.getElementById('ended-text').textContent")
        if not offered or "Thanks" not in offered:
            key_problems.append("the page does not thank and offer to play again: %r" % offered)
        kinds = [line.split()[1] for line in played]
        for kind in ("M", "C", "G", "E", "X"):
            if kind not in kinds:
                key_problems.append("no %s line in the trace" % kind)
        result = page.finish()
        page = None
        if not result or result["status"] != 0:
            key_problems.append("the run ended with %s" % (result and result["status"]))
    except RuntimeError as error:
        key_problems.append(str(error))
    finally:
        if page:
            page.finish()
    if status != 0:
        key_problems.append("the native build's challenge menu run ended with %d" % status)
    proof.check("%s: keys walk the menus into a game and out, and the page offers to play again" % engine,
          key_problems)


PRESENTS_COUNTED = """(function () {
  var inside = false, counts = {inside: 0, outside: 0};
  window.korvelPresents = counts;
  var ask = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (callback) {
    return ask(function (time) { inside = true; try { callback(time); } finally { inside = false; } });
  };
  var put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    counts[inside ? 'inside' : 'outside']++;
    return put.apply(this, arguments);
  };
})();"""


def presents_in_animation_frames(proof):
    """Paced, every frame reaches the canvas from inside an animation frame,
    so that it is shown at that refresh."""
    folder = os.path.join(proof.work, "animation-frames")
    write(os.path.join(folder, "pad"), "600 end\n")
    problems, driven = [], None
    try:
        driven = Driven(proof.page, folder, {"KORVEL_PAD_SCRIPT": "pad"}, before=PRESENTS_COUNTED)

        def two_seconds():
            counts = driven.evaluate("window.korvelPresents")
            return counts if counts and counts["inside"] + counts["outside"] >= 120 else None
        counts = driven.until("two seconds of presents", two_seconds)
        if counts["outside"]:
            problems.append("%d of %d presents came outside an animation frame" % (
                counts["outside"], counts["inside"] + counts["outside"]))
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        if driven:
            driven.finish()
    proof.check("paced, the page presents each frame inside an animation frame", problems)

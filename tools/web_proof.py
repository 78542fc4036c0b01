"""Proves korvel-web.zip, written by ./release, against the native build.

In each engine (Chromium, Firefox, WebKit; tools/webpage.py):
- the repository's pad scripts played through tools/web-run give the native
  build's trace, recording, standard output, status and shots, byte for byte;
- the page at 1280 x 1024 shows the screen at 960 x 720, each pixel a sharp
  3 x 3 square of the native build's screen, and keys walk the menus into a
  game and out, and the page then offers to play again.
In Chromium:
- the zip holds korvel/ alone: the page's files and its licences;
- bad settings are refused with the native build's lines and status;
- F12 saves the native screen; a gamepad, the touch pad and the keyboard play
  through the desktop's mapping, and a table of cases that once broke the
  page (a frame without full screen, pads forbidden, others' errors, shots
  and full screen, focus lost with keys held, chords, slides, a pad without
  the standard layout) holds;
- a damaged data file gives the native build's lines and an error on the
  page; a missing file, no WebAssembly, no JavaScript and a page opened as a
  file each a message; the address gives the page nothing;
- the page, once visited, plays again with its server gone, and takes a new
  build whole.

Builds the native reference korvel (tools/native), plays the page unpacked from
the zip, prints the time each engine took, and ends with status 1 if any
check fails."""

import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import webpage  # noqa: E402

NATIVE = os.path.join(ROOT, "build-native", "korvel")
NATIVE_TOOL = os.path.join(ROOT, "tools", "native")
ZIP = os.path.join(ROOT, "korvel-web.zip")
PAGE = None   # the zip's korvel/, once unpacked
PAGE_FILES = ["index.html", "page.css", "page.js", "controls.js", "korvel.js", "korvel.wasm", "korvel.data",
              "korvel-data.js", "sw.js", "manifest.webmanifest", "icon-192.png", "icon-512.png",
              "licenses/korvel.copyright", "licenses/fonts-liberation.copyright",
              "licenses/emscripten.copyright", "licenses/libsdl2.copyright", "licenses/sources"]
# The files the page loads, each named with the build's version, and those
# whose names are kept as they are (the page's address, the manifest, icons).
VERSIONED = ["page.css", "controls.js", "page.js", "korvel-data.js", "korvel.js", "korvel.wasm", "korvel.data"]
UNVERSIONED = ["index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png"]
RUNNER = os.path.join(ROOT, "tools", "web-run")
FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager"
SCALE = 3
SCREEN = (320, 240)
WAIT = 60
HOLD = 0.2

# The repository's scripts; @SHOTS@ is the folder their shots go into.
PLAYS = [("walk", "packaging/walk.pad"), ("port-proof", "tools/port-proof.pad"),
         ("timedemo", "bench/timedemo.pad")]
# Settings the native build refuses, each with the script it is played with.
REFUSALS = [
    ("a bad script line", {"KORVEL_PAD_SCRIPT": "bad.pad"}, "3 down 13\n4 jump 13\n"),
    ("a missing script", {"KORVEL_PAD_SCRIPT": "missing.pad"}, None),
    ("polls going back", {"KORVEL_PAD_SCRIPT": "bad.pad"}, "5 down 13\n4 up 13\n"),
    ("a trace in a missing folder", {"KORVEL_TRACE": "nowhere/trace"}, None),
    ("a switch that is not 0 or 1", {"KORVEL_FAST": "yes", "KORVEL_PAD_SCRIPT": "end.pad"}, None),
]
END_SCRIPT = "1 end\n"
CHALLENGE_SCRIPT = "3 down 13\n4 up 13\n30 shot challenge.bmp\n31 end\n"

failures = []


def check(name, problems):
    for problem in problems:
        failures.append("%s: %s" % (name, problem))
    print("web-proof: %s: %s" % (name, "ok" if not problems else "FAILED"), flush=True)
    for problem in problems:
        print("  " + problem, flush=True)


def prepare():
    subprocess.run([NATIVE_TOOL, "build"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def unpack(work):
    """The zip's korvel/, unpacked into `work`, becomes the page every check plays."""
    global PAGE
    if not os.path.exists(ZIP):
        print("web-proof: no korvel-web.zip: run ./release web first", file=sys.stderr)
        sys.exit(1)
    with zipfile.ZipFile(ZIP) as packed:
        packed.extractall(os.path.join(work, "zip"))
    top = sorted(os.listdir(os.path.join(work, "zip")))
    PAGE = os.path.join(work, "zip", "korvel")
    missing = [name for name in PAGE_FILES if not os.path.isfile(os.path.join(PAGE, name))]
    check("korvel-web.zip holds korvel/ alone, with the page and its licences",
          (["the zip's top holds %s" % " ".join(top)] if top != ["korvel"] else []) +
          ["korvel/%s is missing" % name for name in missing])
    if top != ["korvel"] or missing:
        sys.exit(1)


def environment(settings, extra=None):
    env = {name: value for name, value in os.environ.items() if not name.startswith("KORVEL_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.update(settings)
    env.update(extra or {})
    return env


def native(folder, settings, data=ROOT):
    """The native build started from `folder` as a launcher starts it, from the
    folder holding Data/ (`data`), with the start folder passed on."""
    env = environment(settings, {"KORVEL_START_DIR": folder})
    done = subprocess.run([NATIVE], cwd=data, env=env, capture_output=True, timeout=600)
    return done.returncode, done.stdout, done.stderr


def web(folder, settings, engine="chromium", page=None):
    env = environment(settings, {"KORVEL_WEB_PAGE": page or PAGE, "KORVEL_WEB_BROWSER": engine})
    done = subprocess.run([RUNNER], cwd=folder, env=env, capture_output=True, timeout=900)
    return done.returncode, done.stdout, done.stderr


def collect(folder, outputs):
    """What a run wrote of `outputs` (paths in the folder), taken away."""
    written = {}
    for output in outputs:
        path = os.path.join(folder, output)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                written[os.path.join(output, name)] = read(os.path.join(path, name))
            shutil.rmtree(path)
            os.makedirs(path)
        elif os.path.exists(path):
            written[output] = read(path)
            os.remove(path)
    return written


def read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)


def first_difference(name, here, there):
    if here == there:
        return []
    if here is None or there is None:
        return ["%s: written by only one of the builds" % name]
    lines = zip(here.splitlines(), there.splitlines())
    for number, (a, b) in enumerate(lines, 1):
        if a != b:
            return ["%s differs first at line %d: native %r, web %r" % (name, number, a[:120], b[:120])]
    return ["%s: native %d bytes, web %d bytes" % (name, len(here), len(there))]


def same_run(native_run, web_run):
    problems = []
    if native_run[0] != web_run[0]:
        problems.append("status: native %d, web %d" % (native_run[0], web_run[0]))
    problems += first_difference("standard output", native_run[1], web_run[1])
    problems += first_difference("standard error", native_run[2], web_run[2])
    return problems


PLAY_SETTINGS = {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "pad", "KORVEL_TRACE": "trace",
                 "KORVEL_PAD_RECORD": "record"}
PLAY_OUTPUTS = ["trace", "record", "shots"]


def natives(work):
    """The native reference's plays of the repository's scripts (tools/native),
    once for every engine."""
    made = {}
    for name, script in PLAYS:
        folder = os.path.join(work, "native-" + name)
        subprocess.run([NATIVE_TOOL, "play", os.path.join(ROOT, script), folder], check=True)
        run = tuple(read(os.path.join(folder, output)) for output in ("status", "out", "err"))
        made[name] = ((int(run[0]),) + run[1:], collect(folder, PLAY_OUTPUTS))
    return made


def plays(work, engine, reference):
    for name, script in PLAYS:
        folder = os.path.join(work, engine + "-" + name)
        with open(os.path.join(ROOT, script)) as source:
            write(os.path.join(folder, "pad"), source.read().replace("@SHOTS@", "shots"))
        os.makedirs(os.path.join(folder, "shots"))
        native_run, native_files = reference[name]
        web_run = web(folder, PLAY_SETTINGS, engine)
        web_files = collect(folder, PLAY_OUTPUTS)
        problems = same_run(native_run, web_run)
        if native_run[0] != 0:
            problems.append("the native build ended with status %d" % native_run[0])
        if sorted(native_files) != sorted(web_files):
            problems.append("files: native %s, web %s" % (sorted(native_files), sorted(web_files)))
        for output in sorted(native_files):
            problems += first_difference(output, native_files[output], web_files.get(output))
        if not native_files.get("trace"):
            problems.append("no trace written")
        check("%s: %s plays as natively (%d trace lines, %d files)" % (
            engine, script, len((native_files.get("trace") or b"").splitlines()), len(native_files)),
            problems)


def refusals(work):
    for number, (name, settings, script) in enumerate(REFUSALS):
        folder = os.path.join(work, "refusal%d" % number)
        write(os.path.join(folder, "end.pad"), END_SCRIPT)
        if script is not None:
            write(os.path.join(folder, "bad.pad"), script)
        settings = dict(settings, KORVEL_FAST=settings.get("KORVEL_FAST", "1"))
        native_run = native(folder, settings)
        problems = same_run(native_run, web(folder, settings))
        if native_run[0] != 2:
            problems.append("the native build ended with status %d, not 2" % native_run[0])
        check("%s is refused as natively" % name, problems)
    # A run that failed ends on a page that says so, not on thanks.
    folder = os.path.join(work, "refusal0")
    problems = []
    page = Driven(folder, dict(REFUSALS[0][1], KORVEL_FAST="1"))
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
    check("a run that failed ends on a page that says so", problems)


class Driven:
    """The page playing a run of the runner's kind, in a browser of our own
    hand; `before` (Chromium) runs ahead of the page's scripts."""

    def __init__(self, folder, settings, engine="chromium", page=None, before=None):
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import importlib.machinery
        runner = importlib.machinery.SourceFileLoader("webrun", RUNNER).load_module()
        env = {name: value for name, value in settings.items()}
        saved = dict(os.environ)
        os.environ.update(env)
        try:
            plan = runner.plan(folder)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.shots = os.path.join(folder, "shots")
        self.session = webpage.Session(page or PAGE, plan.config(), plan.files, self.shots, engine)
        self.browser = self.session.browser
        if before:
            self.browser.call("Page.addScriptToEvaluateOnNewDocument", source=before)
        self.session.open()
        self.until("the page to start", lambda: self.evaluate(
            "window.korvel && (window.korvel.shown !== null || window.korvel.status !== null)"))

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def until(self, what, condition, seconds=WAIT):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                value = condition()
            except RuntimeError:    # the page is not there yet
                value = None
            if value:
                return value
            self.session.poll()
            time.sleep(0.05)
        raise RuntimeError("waited %d s for %s" % (seconds, what))

    def key(self, code, hold=HOLD):
        self.browser.press(code, hold)

    def file(self, path):
        return self.evaluate(
            "(function (p) { var f = typeof FS == 'object' && FS.analyzePath(p);"
            " return f && f.exists ? FS.readFile(p, {encoding: 'utf8'}) : ''; })(%s)" % json.dumps(path))

    def events(self, record):
        return [" ".join(line.split()[1:]) for line in self.file(record).splitlines()]

    def finish(self):
        """The run's report (None where it has not ended); the browser closed."""
        try:
            self.session.poll()
            return self.session.result
        finally:
            self.session.close()


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def stopped(work, engine):
    """A runner stopped by a signal (a timeout's, a terminal's) closes its
    browser: nothing it started goes on playing."""
    folder = os.path.join(work, engine + "-stopped")
    write(os.path.join(folder, "pad"), "100000 end\n")
    env = environment({"KORVEL_PAD_SCRIPT": "pad"}, {"KORVEL_WEB_PAGE": PAGE, "KORVEL_WEB_BROWSER": engine})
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
    check("%s: a runner stopped by a signal leaves nothing of its browser running" % engine,
          ["still running: " + ", ".join(left)] if left else [])


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return ""


def screen_and_keys(work, engine):
    from PIL import Image
    folder = os.path.join(work, engine + "-keys")
    write(os.path.join(folder, "challenge.pad"), CHALLENGE_SCRIPT)
    reference = native(folder, {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "challenge.pad"})
    expected = Image.open(os.path.join(folder, "challenge.bmp")).convert("RGB")
    expected = expected.resize((SCREEN[0] * SCALE, SCREEN[1] * SCALE), Image.NEAREST)
    trace = os.path.join(folder, "trace")
    screen_problems, key_problems = [], []
    page = None
    try:
        page = Driven(folder, {"KORVEL_TRACE": "trace", "KORVEL_SHOTS": "shots"}, engine)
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
        check("%s: the page shows the screen at 960x720, crisp, as natively" % engine, screen_problems)
        if engine == "chromium":
            page.key("F12")
            shots = page.shots
            saved = page.until("F12's shot", lambda: [name for name in os.listdir(shots)
                                                      if name.endswith(".png")] if os.path.isdir(shots) else [])
            native_screen = Image.open(os.path.join(folder, "challenge.bmp")).convert("RGB")
            shot = Image.open(os.path.join(shots, saved[0])).convert("RGB")
            shot_problems = [] if list(shot.getdata()) == list(native_screen.getdata()) and \
                shot.size == SCREEN else ["F12's %s is not the native screen, pixel for pixel" % saved[0]]
            check("F12 saves the screen as a PNG, pixel for pixel", shot_problems)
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
    if reference[0] != 0:
        key_problems.append("the native build's challenge menu run ended with %d" % reference[0])
    check("%s: keys walk the menus into a game and out, and the page offers to play again" % engine,
          key_problems)


# A gamepad the proof holds in its hand.
FAKE_PAD = """(function () {
  var pad = { index: 0, id: 'proof pad', connected: true, mapping: '%s', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: [] };
  for (var i = 0; i < 17; i++) pad.buttons.push({ pressed: false, value: 0 });
  window.proofPad = pad;
  navigator.getGamepads = function () { return [pad]; };
})();"""
# What the pad does, and the pad events the game reads from it: the desktop's
# controller mapping, a direction held while any of its sources is, a stick
# pressed at half its travel (16384 of 32767) and let go under a quarter (8192).
PAD_STEPS = [
    ("axes[1] = 0.6", ["down 4"]),
    ("axes[1] = 0.3", []),
    ("axes[1] = 0.25", ["up 4"]),
    ("axes[1] = 16384 / 32767", ["down 4"]),
    ("axes[1] = 8192 / 32767", []),
    ("axes[1] = 0", ["up 4"]),
    ("axes[0] = -0.7", ["down 2"]),
    ("buttons[14].pressed = true", []),
    ("axes[0] = 0", []),
    ("buttons[14].pressed = false", ["up 2"]),
    ("buttons[12].pressed = true", ["down 0"]),
    ("buttons[12].pressed = false", ["up 0"]),
    ("buttons[15].pressed = true", ["down 6"]),
    ("buttons[15].pressed = false", ["up 6"]),
    ("buttons[3].pressed = true", []),
    ("buttons[3].pressed = false", []),
    ("axes[2] = 0.9", []),
    ("axes[2] = 0", []),
    ("buttons[9].pressed = true", ["down 8"]),
    ("buttons[9].pressed = false", ["up 8"]),
    ("buttons[1].pressed = true", ["down 13"]),
    ("buttons[0].pressed = true", []),
    ("buttons[1].pressed = false", []),
    ("buttons[0].pressed = false", ["up 13"]),
]
# A pad without the standard layout plays by its raw buttons, as on the desktop.
RAW_PAD_STEPS = [
    ("buttons[4].pressed = true", ["down 4"]),
    ("buttons[4].pressed = false", ["up 4"]),
    ("buttons[0].pressed = true", ["down 0"]),
    ("buttons[0].pressed = false", ["up 0"]),
    ("buttons[6].pressed = true", ["down 6"]),
    ("buttons[6].pressed = false", ["up 6"]),
    ("buttons[12].pressed = true", []),
    ("axes[1] = 0.9", []),
    ("buttons[12].pressed = false", []),
]


def steps(page, record, table):
    problems = []
    expected = []
    for action, made in table:
        page.evaluate(action)
        expected += made
        try:
            page.until("%s to give %s" % (action, made), lambda: page.events(record) == expected, seconds=5)
        except RuntimeError:
            problems.append("after %s the game read %s, not %s" % (action, page.events(record), expected))
            break
        time.sleep(0.15)
    return problems


def gamepad(work):
    for name, mapping, table in [("a gamepad plays through the desktop's controller mapping", "standard",
                                  [("proofPad." + a, m) for a, m in PAD_STEPS]),
                                 ("a gamepad without the standard layout plays by its raw buttons", "",
                                  [("proofPad." + a, m) for a, m in RAW_PAD_STEPS])]:
        folder = os.path.join(work, "gamepad-" + (mapping or "raw"))
        os.makedirs(folder)
        record = os.path.join(folder, "record")
        problems = []
        page = None
        try:
            page = Driven(folder, {"KORVEL_PAD_RECORD": "record"}, before=FAKE_PAD % mapping)
            time.sleep(1.5)
            problems = steps(page, record, table)
        except RuntimeError as error:
            problems.append(str(error))
        finally:
            if page:
                page.finish()
        check(name, problems)


# The on-screen pad's buttons, by the pad button each is, B last, as it
# leaves the main menu.
TOUCH_BUTTONS = [4, 0, 2, 6, 8, 13]
PHONES = [(400, 800), (800, 400)]   # portrait and landscape, in CSS pixels
RECTS = """(function () {
  function box(e) { var r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; }
  var keys = {};
  document.querySelectorAll('.pad button').forEach(function (b) { keys[b.dataset.pad] = box(b); });
  return { screen: box(document.getElementById('canvas')), keys: keys,
           view: [0, 0, innerWidth, innerHeight] };
})()"""
LEAST = 44


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def middle(box):
    return {"x": (box[0] + box[2]) / 2, "y": (box[1] + box[3]) / 2}


def touch(work):
    folder = os.path.join(work, "touch")
    os.makedirs(folder)
    record = os.path.join(folder, "record")
    problems = []
    page = None
    try:
        page = Driven(folder, {"KORVEL_PAD_RECORD": "record"})
        page.browser.call("Emulation.setTouchEmulationEnabled", enabled=True)
        for width, height in PHONES:
            page.browser.viewport(width, height, scale=2, mobile=True)
            page.browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": 5, "y": 5}])
            page.browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            time.sleep(0.5)
            rects = page.evaluate(RECTS)
            for key, box in rects["keys"].items():
                if overlap(box, rects["screen"]):
                    problems.append("at %dx%d the %s button covers the screen" % (width, height, key))
                if box[0] < 0 or box[1] < 0 or box[2] > width or box[3] > height:
                    problems.append("at %dx%d the %s button is off the page" % (width, height, key))
                if box[2] - box[0] < LEAST or box[3] - box[1] < LEAST:
                    problems.append("at %dx%d the %s button is %gx%g, under %d px" % (
                        width, height, key, box[2] - box[0], box[3] - box[1], LEAST))
        time.sleep(1.5)
        expected = []
        for button in TOUCH_BUTTONS:
            box = page.evaluate(RECTS)["keys"][str(button)]
            page.browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[middle(box)])
            time.sleep(0.15)
            page.browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            expected += ["down %d" % button, "up %d" % button]
            try:
                page.until("the %s button" % button, lambda: page.events(record) == expected, seconds=5)
            except RuntimeError:
                problems.append("after the %s button the game read %s, not %s" % (
                    button, page.events(record), expected))
                break
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        if page:
            page.finish()
    check("the touch pad plays, beside the screen, never over it, every button 44 px or more", problems)


# ---- Cases that once broke the page, each played on a page of its own.

# A finger on the pad, by pointer id: pressed, moved onto another button, let go.
POINTER = """(function (kind, id, pad) {
  var button = document.querySelector('.pad button[data-pad="' + pad + '"]');
  var r = button.getBoundingClientRect();
  button.closest('.pad').dispatchEvent(new PointerEvent(kind, { pointerId: id, bubbles: true,
    cancelable: true, pointerType: 'touch', clientX: (r.left + r.right) / 2, clientY: (r.top + r.bottom) / 2 }));
})(%s)"""


def pointer(kind, id, pad):
    return POINTER % ", ".join(json.dumps(v) for v in (kind, id, pad))


SHOWN = """(function () {
  var c = document.getElementById('canvas').getBoundingClientRect();
  var problems = [];
  if (!document.getElementById('loading').hidden) problems.push('the loading box covers the screen');
  if (window.korvel.failure !== null) problems.push('the page failed: ' + window.korvel.failure);
  if (c.top < 0 || c.left < 0 || c.bottom > innerHeight || c.right > innerWidth)
    problems.push('the screen is off the page: ' + [c.left, c.top, c.right, c.bottom] + ' in ' + [innerWidth, innerHeight]);
  ['message', 'note', 'help'].forEach(function (id) {
    var e = document.getElementById(id), r = e.getBoundingClientRect();
    if (!e.hidden && r.width > 0 && r.height > 0 && r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom)
      problems.push('#' + id + ' overlaps the screen');
  });
  if (!document.getElementById('message').hidden)
    problems.push('an error is shown: ' + document.getElementById('message').textContent.slice(0, 100));
  return problems;
})()"""
FRAMED = """<!doctype html><html><body style="margin:0">
<iframe id="frame" src="index.html" allow="fullscreen 'none'" style="width:1200px;height:1000px;border:0"></iframe></body></html>"""
GAMEPADS_FORBIDDEN = """navigator.getGamepads = function () {
  throw new DOMException('Use of the Gamepad API is disallowed by permissions policy', 'SecurityError'); };"""


def case_frame(page):
    """A frame refused full screen: no button, and F11 changes nothing."""
    frame = "document.getElementById('frame').contentWindow"
    page.until("the framed page to start", lambda: page.evaluate(
        "!!(%s.korvel && %s.korvel.shown)" % (frame, frame)))
    problems = []
    if page.evaluate("%s.document.getElementById('fullscreen').hidden" % frame) is not True:
        problems.append("the frame offers full screen, which it is refused")
    page.evaluate("document.getElementById('frame').focus()")
    page.evaluate("%s.document.getElementById('fullscreen').click()" % frame)
    page.key("F11")
    time.sleep(0.5)
    shown = page.evaluate("%s.document.getElementById('loading').hidden && %s.korvel.failure === null" % (frame, frame))
    return problems + ([] if shown else ["the game was covered"])


def case_gamepads_forbidden(page):
    time.sleep(1)
    return page.evaluate(SHOWN) + page.pressed("ArrowDown", ["down 4", "up 4"])


def case_others_error(page):
    page.evaluate("setTimeout(function () { throw new Error('a script of another'); }, 0), "
                  "Promise.reject(new Error('a request of another')), "
                  "document.getElementById('fullscreen').click(), 1")
    time.sleep(1)
    return page.evaluate(SHOWN)


def case_shots(page, fullscreen):
    page.browser.viewport(1366, 768)
    if fullscreen:
        page.evaluate("document.documentElement.requestFullscreen().catch(function () {}), 1")
        page.key("F11")
        time.sleep(0.5)
    for _ in range(10):
        page.key("F12", hold=0.05)
        time.sleep(0.15)
    time.sleep(0.5)
    page.session.poll()
    problems = page.evaluate(SHOWN)
    saved = len(os.listdir(page.shots)) if os.path.isdir(page.shots) else 0
    if saved != 10:
        problems.append("%d shots saved, not 10" % saved)
    return problems


def case_blur(page):
    """Focus lost with a key, a pad's direction and a finger held."""
    page.browser.key("ArrowDown", True)
    page.evaluate("proofPad.buttons[14].pressed = true")
    page.evaluate("document.getElementById('pad-move').hidden = false, document.getElementById('pad-act').hidden = false")
    page.evaluate(pointer("pointerdown", 7, 0))
    got = page.expect(["down 4", "down 2", "down 0"], exact_order=False)
    if got:
        return got
    page.evaluate("window.dispatchEvent(new Event('blur'))")
    let_go = ["down 4", "down 2", "down 0", "up 4", "up 2", "up 0"]
    problems = page.expect(let_go, exact_order=False)
    # Back in focus, with the pad let go and the finger lifted meanwhile,
    # the same button takes a new finger.
    page.evaluate("window.dispatchEvent(new Event('focus')), proofPad.buttons[14].pressed = false")
    page.evaluate(pointer("pointerup", 7, 0))
    page.evaluate(pointer("pointerdown", 8, 0))
    problems += page.expect(let_go + ["down 0"], exact_order=False)
    page.browser.key("ArrowDown", False)
    return problems


def case_keyboard_and_pad(page):
    """A direction held by the keyboard and the pad is let go by the last."""
    page.browser.key("ArrowLeft", True)
    page.evaluate("proofPad.buttons[14].pressed = true")
    time.sleep(0.3)
    page.evaluate("proofPad.buttons[14].pressed = false")
    time.sleep(0.3)
    problems = page.expect(["down 2"])
    page.browser.key("ArrowLeft", False)
    return problems or page.expect(["down 2", "up 2"])


def case_chord(page):
    """Left held, B tapped with another finger."""
    page.evaluate("document.getElementById('pad-move').hidden = false, document.getElementById('pad-act').hidden = false")
    page.evaluate(pointer("pointerdown", 3, 2))
    page.evaluate(pointer("pointerdown", 4, 13))
    page.evaluate(pointer("pointerup", 4, 13))
    problems = page.expect(["down 2", "down 13", "up 13"])
    page.evaluate(pointer("pointerup", 3, 2))
    return problems or page.expect(["down 2", "down 13", "up 13", "up 2"])


def case_slide(page):
    """A finger sliding from left to up lets go of left."""
    page.evaluate("document.getElementById('pad-move').hidden = false, document.getElementById('pad-act').hidden = false")
    page.evaluate(pointer("pointerdown", 5, 2))
    page.evaluate(pointer("pointermove", 5, 0))
    page.evaluate(pointer("pointerup", 5, 0))
    return page.expect(["down 2", "up 2", "down 0", "up 0"])


CASES = [
    ("a frame refused full screen", FRAMED, None, case_frame),
    ("a browser forbidding gamepads", None, GAMEPADS_FORBIDDEN, case_gamepads_forbidden),
    ("errors of other scripts after start", None, None, case_others_error),
    ("F12 ten times at 1366x768", None, None, lambda page: case_shots(page, False)),
    ("F12 ten times in full screen", None, None, lambda page: case_shots(page, True)),
    ("focus lost with a key, a pad and a finger held", None, FAKE_PAD % "standard", case_blur),
    ("a direction held by the keyboard and a pad", None, FAKE_PAD % "standard", case_keyboard_and_pad),
    ("a chord on the touch pad", None, None, case_chord),
    ("a finger sliding over the D-pad", None, None, case_slide),
]


class CasePage(Driven):
    def expect(self, events, exact_order=True):
        def matches():
            got = self.events(self.record)
            return got == events if exact_order else sorted(got) == sorted(events)
        try:
            self.until("%s" % events, matches, seconds=5)
            return []
        except RuntimeError:
            return ["the game read %s, not %s" % (self.events(self.record), events)]

    def pressed(self, code, events):
        self.key(code)
        return self.expect(events)


def cases(work):
    for number, (name, host, before, test) in enumerate(CASES):
        folder = os.path.join(work, "case%d" % number)
        os.makedirs(folder)
        problems = []
        page = None
        try:
            if host:
                page = framed(folder, host)
            else:
                page = CasePage(folder, {"KORVEL_PAD_RECORD": "record", "KORVEL_SHOTS": "shots"}, before=before)
                page.record = os.path.join(folder, "record")
                time.sleep(1)
            problems = test(page)
        except RuntimeError as error:
            problems.append(str(error))
        finally:
            if page:
                page.finish()
        check("the page holds: " + name, problems)


class Framed(CasePage):
    """The shipped page in a frame of a host page, without a run."""

    def __init__(self, folder, host):
        root = os.path.join(folder, "root")
        shutil.copytree(PAGE, root)
        write(os.path.join(root, "host.html"), host)
        self.shots = os.path.join(folder, "shots")
        self.server = webpage.serve(root)
        self.browser = webpage.open_browser("chromium", os.path.join(folder, "profile"))
        self.browser.navigate("http://127.0.0.1:%d/host.html" % self.server.server_address[1])

        class Closing:
            def __init__(self, page):
                self.page = page
                self.result = None

            def poll(self):
                return None

            def close(self):
                self.page.browser.close()
                self.page.server.shutdown()
        self.session = Closing(self)


def framed(folder, host):
    return Framed(folder, host)


def damaged(work):
    data = os.path.join(work, "damaged", "native")
    shutil.copytree(os.path.join(ROOT, "Data"), os.path.join(data, "Data"))
    with open(os.path.join(data, "Data", "intro.bmp"), "wb") as file:
        file.write(b"this is no picture\n" * 40)
    page = os.path.join(work, "damaged", "page")
    shutil.copytree(PAGE, page)
    subprocess.run([FILE_PACKAGER, os.path.join(page, "korvel.data"), "--preload",
                    os.path.join(data, "Data") + "@/korvel/Data",
                    "--js-output=" + os.path.join(page, "korvel-data.js")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    folder = os.path.join(work, "damaged", "run")
    with open(os.path.join(ROOT, "packaging", "walk.pad")) as source:
        write(os.path.join(folder, "pad"), source.read())
    settings = {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "pad"}
    reference = native(folder, settings, data=data)
    problems = []
    driven = None
    try:
        driven = Driven(folder, settings, page=page)
        driven.until("the end of the run", lambda: driven.evaluate("window.korvel.status !== null"))
        shown = driven.evaluate("(function () { var m = document.getElementById('message');"
                                " return m.hidden || !m.offsetWidth ? '' : m.textContent; })()")
        if "intro.bmp" not in shown:
            problems.append("the page shows no error naming the file: %r" % shown)
        ending = driven.evaluate("document.getElementById('ended-text').textContent")
        if reference[0] != 0 and "Thanks" in ending:
            problems.append("a run that failed with status %d ends on %r" % (reference[0], ending))
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        result = driven.finish() if driven else None
    if result:
        run = (result["status"], base64.b64decode(result["stdout"]), base64.b64decode(result["stderr"]))
        problems += same_run(reference, run)
    if b"intro.bmp" not in reference[1]:
        problems.append("the native build printed nothing about the damaged file")
    check("a damaged data file gives the native build's lines and an error on the page", problems)


def bare_page(work, name, page, before, address, test, scripts=True, file_url=False):
    """Opens `page` in a Chromium of its own, `before` run ahead of the page's
    scripts; `test` judges what it shows and what it asked for."""
    profile = os.path.join(work, name + "-profile")
    os.makedirs(profile)
    server = webpage.serve(page)
    browser = webpage.open_browser("chromium", profile)
    try:
        browser.call("Network.enable")
        if before:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=before)
        if not scripts:
            browser.call("Emulation.setScriptExecutionDisabled", value=True)
        origin = "http://127.0.0.1:%d/" % server.server_address[1]
        browser.navigate(("file://" + page + "/" if file_url else origin) + address)
        deadline = time.monotonic() + WAIT
        time.sleep(1)
        while scripts and not browser.evaluate("!!(window.korvel && (window.korvel.failure || window.korvel.shown))"):
            if time.monotonic() > deadline:
                return ["the page showed nothing within %d s" % WAIT]
            time.sleep(0.05)
        shown = browser.evaluate("document.body.innerText")
        asked = [event["params"]["request"]["url"] for event in browser.events
                 if event.get("method") == "Network.requestWillBeSent"]
        return test(browser, shown, asked)
    finally:
        browser.close()
        server.shutdown()


def says(words):
    return lambda browser, shown, asked: [] if words in shown else ["the page says %r" % shown[:300]]


def page_failures(work):
    broken = os.path.join(work, "no-data")
    shutil.copytree(PAGE, broken)
    os.remove(os.path.join(broken, "korvel.data"))
    check("a missing data file shows a message on the page",
          bare_page(work, "no-data", broken, "", "index.html", says("korvel.data")))
    check("a browser without WebAssembly shows a message",
          bare_page(work, "no-wasm", PAGE, "delete window.WebAssembly;", "index.html", says("WebAssembly")))
    check("a page opened as a file says it needs a server",
          bare_page(work, "file", PAGE, "", "index.html", says("web server"), file_url=True))

    def no_script(browser, shown, asked):
        problems = [] if "needs JavaScript" in shown else ["the page says %r" % shown[:300]]
        return problems + (["the page still says Loading"] if "Loading" in shown else [])
    check("a browser without JavaScript is told so, not kept loading",
          bare_page(work, "no-script", PAGE, "", "index.html", no_script, scripts=False))

    # The page takes nothing from its address: a run named there is neither
    # fetched nor shown, and the page plays.
    planted = os.path.join(work, "planted")
    shutil.copytree(PAGE, planted)
    write(os.path.join(planted, "run", "run.json"), '{"env": {"KORVEL_FAST": "1"}}')
    for address in ["index.html?run=run/run.json", "index.html?run=Your%20account%20is%20locked.%20Call%20us",
                    "index.html?run=http%3A%2F%2Fexample.com%2Frun.json#run=run/run.json"]:
        def ignored(browser, shown, asked):
            problems = ["asked for %s" % url for url in asked if "run.json" in url.split("?")[0] or
                        not url.startswith("http://127.0.0.1:")]
            problems += ["the page shows %r" % word for word in ("account", "run.json", "example")
                         if word in shown]
            if not browser.evaluate("window.korvel.shown !== null && window.korvel.failure === null"):
                problems.append("the page did not play")
            return problems
        check("an address naming %r gives the page nothing" % address[:40],
              bare_page(work, "address%d" % len(address), planted, "", address, ignored))

    def counted(browser, shown, asked):
        loading = browser.evaluate("window.korvel.loading")
        sizes = [os.path.getsize(os.path.join(PAGE, name)) for name in ("korvel.wasm", "korvel.data")]
        if [loading["wasmTotal"], loading["dataTotal"]] != sizes or loading["wasm"] != sizes[0]:
            return ["the bar counted %s of korvel.wasm and korvel.data, %s bytes" % (loading, sizes)]
        version = browser.evaluate("document.documentElement.dataset.version")
        wanted = {"%s?v=%s" % (name, version) for name in VERSIONED}
        got = {url.split("/", 3)[3] for url in asked}
        strays, missing = sorted(got - wanted - set(UNVERSIONED)), sorted(wanted - got)
        if not version.isalnum() or strays or missing:
            return ["with the build's version %r the page asked for %s, and not for %s" % (
                version, " ".join(strays) or "nothing else", " ".join(missing) or "nothing else")]
        return []
    check("the loading bar counts the program and its data; every file carries the build's version",
          bare_page(work, "loading", PAGE, "", "index.html", counted))


def offline(work):
    """Visited once, the page plays a pad script with its server gone."""
    folder = os.path.join(work, "offline")
    with open(os.path.join(ROOT, "packaging", "walk.pad")) as source:
        write(os.path.join(folder, "pad"), source.read())
    settings = {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "pad", "KORVEL_TRACE": "trace"}
    reference_run = native(folder, settings)
    reference = collect(folder, ["trace"])
    import importlib.machinery
    runner = importlib.machinery.SourceFileLoader("webrun", RUNNER).load_module()
    saved = dict(os.environ)
    os.environ.update(settings)
    try:
        plan = runner.plan(folder)
    finally:
        os.environ.clear()
        os.environ.update(saved)
    server = webpage.serve(PAGE)
    port = server.server_address[1]
    browser = webpage.open_browser("chromium", os.path.join(work, "offline-profile"))
    problems = []
    try:
        try:
            browser.navigate("http://127.0.0.1:%d/index.html" % port)
            waited(browser, "the page to start", "!!(window.korvel && window.korvel.shown)")
            waited(browser, "the page to be kept for offline play", KEPT % "active")
        finally:
            server.shutdown()
            server.server_close()
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=webpage.run_script(plan.config(), plan.files))
        browser.navigate("http://127.0.0.1:%d/index.html" % port)
        deadline = time.monotonic() + WAIT
        result = None
        while not result:
            if time.monotonic() > deadline:
                raise RuntimeError("the page did not play with its server gone")
            time.sleep(0.1)
            try:
                result = browser.evaluate(webpage.TAKE)
            except RuntimeError:
                result = None
            result = result if result and result["ended"] else None
        if result["failure"]:
            problems.append("the page failed: %s" % result["failure"])
        trace = base64.b64decode(result["files"].get(os.path.join(folder, "trace"), ""))
        problems += first_difference("trace", reference.get("trace"), trace)
        if result["status"] != reference_run[0]:
            problems.append("status %s, natively %d" % (result["status"], reference_run[0]))
    except RuntimeError as error:
        problems.append(str(error))
    check("visited once, the page plays a pad script as natively with its server gone", problems)
    try:
        check("a new build is taken whole: never a file of the old one beside one of the new",
              updated(work, browser, port))
    finally:
        browser.close()


def version_in(html):
    """The build's version, as stamped on a page's index.html."""
    return html.split('data-version="', 1)[1].split('"', 1)[0]


def build_version(page):
    return version_in(read(os.path.join(page, "index.html")).decode())


def updated(work, browser, port):
    """The page kept by a visit, its server back with a new build: visited
    while the old build's worker keeps the page, then once the new one has
    taken over, every file the page gets is the one of the build its version
    names, and all of them name one build."""
    new = os.path.join(work, "new-build")
    shutil.copytree(PAGE, new)
    for name in [name for name in VERSIONED if name.endswith((".js", ".css"))]:
        with open(os.path.join(new, name), "a") as out:
            out.write("\n/* another build */\n")
    subprocess.run([os.path.join(ROOT, "tools", "web-finish"), new], check=True)
    builds = {build_version(page): page for page in (PAGE, new)}
    if len(builds) != 2:
        return ["a build of other files has the same version, %s" % build_version(new)]
    server = webpage.serve(new, port)
    problems = []
    try:
        browser.call("Network.enable")
        browser.call("Network.clearBrowserCache")   # as time does: only the worker keeps the old build
        for visit, waiting, expected in (("while the old build keeps the page", True, None),
                                         ("once the new build has taken over", False, build_version(new))):
            browser.events.clear()
            browser.navigate("http://127.0.0.1:%d/index.html" % port)
            waited(browser, "the page to start %s" % visit, "!!(window.korvel && window.korvel.shown)")
            problems += ["%s, %s" % (visit, problem) for problem in received(browser, builds, expected)]
            if waiting:
                waited(browser, "the new build's worker to be installed", KEPT % "waiting")
            browser.navigate("about:blank")   # no page of the old build left open
            time.sleep(1)
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        server.shutdown()
        server.server_close()
    return problems


# A worker of the page's registration (active, waiting), once there is one.
KEPT = "navigator.serviceWorker.getRegistration().then(function (r) { return !!(r && r.%s); })"


def waited(browser, what, expression):
    deadline = time.monotonic() + WAIT
    while not browser.evaluate(expression, wait=True):
        if time.monotonic() > deadline:
            raise RuntimeError("waited %d s for %s" % (WAIT, what))
        time.sleep(0.1)


def received(browser, builds, expected):
    """What the page got, each file against the build its version names, all
    of one build (`expected`, where named)."""
    browser.call("Runtime.evaluate", expression="1")   # the events so far in hand
    named, problems = set(), []
    for event in [event for event in browser.events if event.get("method") == "Network.responseReceived"]:
        address = event["params"]["response"]["url"].split("/", 3)[3]
        name, _, query = address.partition("?")
        name = name or "index.html"
        body = browser.call("Network.getResponseBody", requestId=event["params"]["requestId"])
        body = base64.b64decode(body["body"]) if body["base64Encoded"] else body["body"].encode()
        version = query[2:] if query.startswith("v=") else None
        if name == "index.html":
            version = version_in(body.decode())
        if version is None:
            continue
        named.add(version)
        if version not in builds:
            problems.append("%s names no build: %s" % (name, version))
        elif read(os.path.join(builds[version], name)) != body:
            problems.append("%s?v=%s is not that build's" % (name, version))
    if len(named) != 1 or (expected and named != {expected}):
        problems.append("the page's files name the builds %s, not %s alone" % (
            " and ".join(sorted(named)) or "none", expected or "one"))
    return problems


def timed(name, job, *arguments):
    started = time.monotonic()
    job(*arguments)
    print("web-proof: %s took %.0f s" % (name, time.monotonic() - started), flush=True)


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


def presents_in_animation_frames(work):
    """Paced, every frame reaches the canvas from inside an animation frame,
    so that it is shown at that refresh."""
    folder = os.path.join(work, "animation-frames")
    write(os.path.join(folder, "pad"), "600 end\n")
    problems, driven = [], None
    try:
        driven = Driven(folder, {"KORVEL_PAD_SCRIPT": "pad"}, before=PRESENTS_COUNTED)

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
    check("paced, the page presents each frame inside an animation frame", problems)


def main():
    webpage.end_cleanly_on_signals()
    engines = [engine for engine in os.environ.get("KORVEL_WEB_ENGINES", " ".join(webpage.ENGINES)).split()]
    if "--no-build" not in sys.argv:
        prepare()
    work = tempfile.mkdtemp(prefix="korvel-web-proof-")
    started = time.monotonic()
    try:
        unpack(work)
        reference = natives(work)
        for engine in engines:
            timed(engine, lambda: (plays(work, engine, reference), screen_and_keys(work, engine), stopped(work, engine)))
        timed("chromium's other checks", lambda: (refusals(work), gamepad(work), touch(work), cases(work),
                                                  damaged(work), page_failures(work), offline(work),
                                                  presents_in_animation_frames(work)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("web-proof: %.0f s in all" % (time.monotonic() - started), flush=True)
    if failures:
        print("web-proof: %d checks failed" % len(failures), file=sys.stderr)
        return 1
    print("web-proof: the page plays as the native build")
    return 0


if __name__ == "__main__":
    sys.exit(main())

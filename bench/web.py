"""Figures of korvel's web page, as one table:

- the download: each file of the page, as served and gzipped (-9);
- in each engine (KORVEL_WEB_ENGINES, all three by default), from 127.0.0.1:
  the time from the start of the page's load to the intro picture (median
  of 5 loads, each in a new profile); the cost of a frame, the processor
  time one game frame of the timedemo takes (all of the browser's
  processes), against natively (the dummy video driver: no window), the
  run's start-up taken away; the frames a second of paced play and the
  processor time of one of its seconds; the main menu watched refresh by
  refresh (their number and rate, and the share that showed a number of
  new frames, canvas updates, other than the steady one), and the time from
  a key's event to the first canvas update that shows the menu's cursor
  moved (median and 95th percentile);
- in Chromium, a paced second with the page's tab hidden behind another;
- in Chromium, on stand-in displays from 25 to 144 Hz (tools/lib/web_proof/display.py:
  the animation frames driven at the rate set), the game's frames a second
  by the display's clock and the share of refreshes that showed other than
  the steady number of new frames, over the longest stretch of play, and
  how many of the fixed pauses held the picture presented for them.

  bench/web     builds the page (tools/lib/web-page) and the native korvel
                (tools/native), then measures; a few minutes.
"""

import ctypes
import gzip
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "lib"))
from webpage import ENGINES, descendants, end_cleanly_on_signals  # noqa: E402
from web_proof import display  # noqa: E402
PAGE = os.path.join(ROOT, "build/web", "page")
NATIVE_TOOL = os.path.join(ROOT, "tools", "native")
RUNNER = os.path.join(ROOT, "tools", "web-run")
DOWNLOAD = ["korvel.wasm", "korvel.js", "korvel.data", "korvel-data.js", "index.html", "page.js",
            "page.css", "controls.js", "sw.js", "manifest.webmanifest", "icon-192.png", "icon-512.png"]
AIM = 2.5 * 1024 * 1024
LOADS = 5
PACED_POLLS = 600
FPS = 60
HIDDEN_SECONDS = 10
WATCH_SECONDS = 12
MENU_FIRST_ROW = 70   # the cursor's first row on its first entry
KEYS = 20
KEY_HOLD = 0.05   # a tap, short of the menu's repeat
KEY_GAP = 0.4
TICK = os.sysconf("SC_CLK_TCK")
PR_SET_CHILD_SUBREAPER = 36

rows = []


def row(label, value):
    rows.append("| %s | %s |" % (label, value))
    print("%s: %s" % (label, value), file=sys.stderr, flush=True)


def kib(size):
    return "%.1f KiB" % (size / 1024)


def download():
    total = total_gz = 0
    for name in DOWNLOAD:
        with open(os.path.join(PAGE, name), "rb") as file:
            data = file.read()
        packed = len(gzip.compress(data, 9))
        total += len(data)
        total_gz += packed
        row("download: " + name, "%s, %s gzipped" % (kib(len(data)), kib(packed)))
    row("download: the whole page", "%.2f MiB, %.2f MiB gzipped (aim: 2.5 MiB or less)%s" % (
        total / 2**20, total_gz / 2**20, "" if total_gz <= AIM else " OVER THE AIM"))


def to_intro(engine):
    import webpage
    server = webpage.serve(PAGE)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    times = []
    try:
        for _ in range(LOADS):
            profile = tempfile.mkdtemp(prefix="korvel-bench-")
            browser = webpage.open_browser(engine, profile)
            try:
                browser.navigate(url)
                deadline = time.monotonic() + 60
                shown = None
                while shown is None and time.monotonic() < deadline:
                    time.sleep(0.02)
                    try:
                        shown = browser.evaluate("window.korvel && window.korvel.shown")
                    except RuntimeError:
                        shown = None
                if shown is None:
                    raise RuntimeError("the intro picture did not show within 60 s")
                times.append(shown)
            finally:
                browser.close()
                shutil.rmtree(profile, ignore_errors=True)
    finally:
        server.shutdown()
    row("%s: page load to the intro picture, median / fastest" % engine,
        "%.0f / %.0f ms" % (statistics.median(times), min(times)))


def adopt_orphans():
    """Chromium's renderers outlive the browser process that started them; taken
    in here, their processor time is counted, not lost with them."""
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def reap_orphans():
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            return


def cpu_of(command, env, cwd):
    """The processor seconds `command` and everything it started took, and the
    seconds it ran."""
    reap_orphans()   # what an earlier browser left is not this run's
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    done = subprocess.run(command, env=env, cwd=cwd, capture_output=True, timeout=1800)
    ran = time.monotonic() - started
    reap_orphans()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise RuntimeError("%s ended with %d: %s" % (command[0], done.returncode, done.stderr[-400:]))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), ran


def play(side, script, fast, work, engine="chromium"):
    """Processor seconds and seconds of a run of `script`, and the game frames
    it played."""
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "pad"), "w") as file:
        file.write(script)
    env = {name: value for name, value in os.environ.items() if not name.startswith("KORVEL_")}
    if side == "native":
        # played the one way every tool plays it, recording nowhere, as the page's run
        played = os.path.join(folder, "played")
        seconds, ran = cpu_of([NATIVE_TOOL, "play", "-e", "KORVEL_FAST=" + fast, "-e", "KORVEL_PAD_RECORD=",
                               os.path.join(folder, "pad"), played], env, ROOT)
        with open(os.path.join(played, "status")) as status:
            if status.read().strip() != "0":
                raise RuntimeError("the native korvel failed: see %s" % os.path.join(played, "err"))
    else:
        played = folder
        env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KORVEL_FAST=fast,
                   KORVEL_PAD_SCRIPT=os.path.join(folder, "pad"),
                   KORVEL_TRACE=os.path.join(folder, "trace"), KORVEL_WEB_PAGE=PAGE, KORVEL_WEB_BROWSER=engine)
        seconds, ran = cpu_of([RUNNER], env, folder)
    with open(os.path.join(played, "trace")) as trace:
        frames = sum(1 for line in trace if line.split()[1:2] == ["G"])
    return seconds, ran, frames


def native_costs(work):
    """The native figures every engine's are set against."""
    with open(os.path.join(ROOT, "bench", "timedemo.pad")) as file:
        timedemo = file.read()
    idle, _, _ = play("native", "1 end\n", "1", work)
    busy, _, frames = play("native", timedemo, "1", work)
    frame = (busy - idle) / frames
    row("native: processor time per timedemo game frame", "%.0f µs (%d frames)" % (frame * 1e6, frames))
    paced(work, "native")
    return frame


def frame_cost(work, engine, native_frame):
    with open(os.path.join(ROOT, "bench", "timedemo.pad")) as file:
        timedemo = file.read()
    idle, _, _ = play("web", "1 end\n", "1", work, engine)
    busy, _, frames = play("web", timedemo, "1", work, engine)
    cost = (busy - idle) / frames
    row("%s: processor time per timedemo game frame" % engine,
        "%.0f µs (%d frames), %.1f times native" % (cost * 1e6, frames, cost / native_frame))


def paced(work, side, engine="chromium"):
    name = side if side == "native" else engine
    idle, idle_ran, _ = play(side, "1 end\n", "0", work, engine)
    busy, busy_ran, _ = play(side, "%d end\n" % PACED_POLLS, "0", work, engine)
    row("%s: paced menus, frames a second (start-up taken away)" % name,
        "%.1f" % ((PACED_POLLS - 1) / (busy_ran - idle_ran)))
    row("%s: paced menus, processor time per second" % name,
        "%.1f ms" % ((busy - idle) / ((PACED_POLLS - 1) / FPS) * 1000))


# Counts, from inside the page: each refresh (the time of an animation frame
# of our own and the canvas updates so far), each key's event and each
# canvas update that shows the menu's cursor on another row: the first row
# of the panel, column 165 of the screen, off the panel's colour.
WATCH = """(function () {
  var watch = {refreshes: [], updates: 0, keys: [], cursor: []}, row = null;
  function cursorRow(image) {
    var times = image.width / 320, data = image.data;
    for (var y = 64; y < 119; y++) {
      var i = (y * times * image.width + 165 * times) * 4;
      if (Math.abs(data[i] - 246) + Math.abs(data[i + 1] - 242) + Math.abs(data[i + 2] - 255) > 60) return y;
    }
    return -1;
  }
  var put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image) {
    watch.updates++;
    var at = cursorRow(image);
    if (at !== row) { watch.cursor.push([performance.now(), at]); row = at; }
    return put.apply(this, arguments);
  };
  window.addEventListener('keydown', function (event) { watch.keys.push(event.timeStamp); }, true);
  function refresh(time) { watch.refreshes.push([time, watch.updates]); requestAnimationFrame(refresh); }
  requestAnimationFrame(refresh);
  window.korvelWatch = watch;
  return true;
})()"""


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def game_frames(browser, trace):
    """The page's clock and the frames the game presented so far, by its trace
    (a line for each menu or game frame)."""
    return browser.evaluate(
        "(function (p) { var f = FS.analyzePath(p), n = 0; if (f.exists) FS.readFile(p, {encoding: 'utf8'})"
        ".split('\\n').forEach(function (l) { var k = l.split(' ')[1]; if (k === 'M' || k === 'C' || k === 'G') n++; });"
        " return [performance.now(), n]; })(%s)" % json.dumps(trace))


def smoothness(engine, work):
    """The main menu, which changes every frame, watched refresh by refresh
    with the game's frames counted by its trace; then the cursor moved by
    keys, down and up by turns."""
    import webpage
    folder = tempfile.mkdtemp(dir=work)
    trace = os.path.join(folder, "trace")
    run = {"start": folder, "env": {"KORVEL_START_DIR": folder, "KORVEL_TRACE": trace}, "dirs": [folder],
           "collect": [trace]}
    session = webpage.Session(PAGE, run, {}, os.path.join(folder, "shots"), engine)
    browser = session.browser
    try:
        session.open()
        deadline = time.monotonic() + 60
        while not browser.evaluate("!!(window.korvel && window.korvel.shown)"):
            if time.monotonic() > deadline:
                raise RuntimeError("the intro picture did not show within 60 s")
            time.sleep(0.05)
        browser.evaluate(WATCH)
        deadline = time.monotonic() + 60
        while browser.evaluate("(window.korvelWatch.cursor.slice(-1)[0] || [0, -1])[1]") != MENU_FIRST_ROW:
            if time.monotonic() > deadline:
                raise RuntimeError("the main menu did not show within 60 s")
            time.sleep(0.1)
        time.sleep(1)
        browser.evaluate("window.korvelWatch.refreshes.length = 0, true")
        first = game_frames(browser, trace)
        time.sleep(WATCH_SECONDS)
        last = game_frames(browser, trace)
        refreshes = browser.evaluate("window.korvelWatch.refreshes")
        for turn in range(KEYS):
            browser.press("ArrowDown" if turn % 2 == 0 else "ArrowUp", KEY_HOLD)
            time.sleep(KEY_GAP)
        keys = browser.evaluate("window.korvelWatch.keys")
        cursor = browser.evaluate("window.korvelWatch.cursor")
    finally:
        session.close()
    row("%s: main menu, game frames a second by the trace" % engine,
        "%.1f" % ((last[1] - first[1]) / (last[0] - first[0]) * 1000))
    new = [b[1] - a[1] for a, b in zip(refreshes, refreshes[1:])]
    span = (refreshes[-1][0] - refreshes[0][0]) / 1000
    steady = statistics.mode(new)
    uneven = [count for count in new if count != steady]
    row("%s: main menu, refreshes watched and their rate" % engine,
        "%d in %.1f s, %.1f Hz" % (len(new), span, len(new) / span))
    row("%s: main menu, refreshes with other than %d new frame(s)" % (engine, steady),
        "%.1f %% (%d with none, %d with more)" % (100 * len(uneven) / len(new),
                                                   sum(1 for count in uneven if count == 0),
                                                   sum(1 for count in uneven if count > steady)))
    waits = []
    for pressed, following in zip(keys, keys[1:] + [float("inf")]):
        shown = [at for at, _ in cursor if pressed <= at < following]
        if shown:
            waits.append(shown[0] - pressed)
    row("%s: a key's event to the canvas showing its effect, median / 95th percentile" % engine,
        "%.1f / %.1f ms (%d of %d keys seen)" % (statistics.median(waits), percentile(waits, 0.95),
                                                 len(waits), len(keys)) if waits else "no key's effect seen")


def tree_cpu(root):
    """Processor seconds so far of process `root` and all its descendants."""
    total = 0.0
    for pid in [root] + descendants(root):
        try:
            with open("/proc/%d/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / TICK
    return total


def hidden():
    """A page left in the main menu, paced, in front and then behind another tab."""
    import webpage
    profile = tempfile.mkdtemp(prefix="korvel-bench-")
    server = webpage.serve(PAGE)
    browser = webpage.open_browser("chromium", profile, throttled=True)
    try:
        tools = browser
        tools.navigate("http://127.0.0.1:%d/index.html" % server.server_address[1])
        deadline = time.monotonic() + 60
        while not tools.evaluate("!!(window.korvel && window.korvel.shown)"):
            if time.monotonic() > deadline:
                raise RuntimeError("the intro picture did not show within 60 s")
            time.sleep(0.05)
        time.sleep(2)
        for state in ("shown", "hidden"):
            if state == "hidden":
                browser.new_page()
                time.sleep(2)
            start = tree_cpu(browser.process.pid)
            time.sleep(HIDDEN_SECONDS)
            seconds = tree_cpu(browser.process.pid) - start
            seen = tools.evaluate("document.visibilityState")
            row("chromium: paced menus, tab %s (%s): processor time per second" % (state, seen),
                "%.1f ms" % (seconds / HIDDEN_SECONDS * 1000))
    finally:
        browser.close()
        server.shutdown()


class Stand:
    """What the proof's stand-in displays are handed: a scratch folder and the page."""

    def __init__(self, work):
        self.work = work
        self.page = PAGE


def stand_in_displays(work):
    for rate in display.RATES:
        shown, shots = display.watched(Stand(work), rate)
        fps, uneven, refreshes = display.figures(shown, rate)
        wrong = display.held(shown, shots, rate)
        row("chromium: a display at %g Hz: frames a second / refreshes with other than %s new frames / "
            "pauses holding their picture" % (rate, " or ".join(str(n) for n in sorted(display.steady(rate)))),
            "%.1f / %.1f %% of %d / %d of %d" % (fps, 100 * uneven, refreshes, len(shots) - len(wrong), len(shots)))


def main():
    end_cleanly_on_signals()
    if "--no-build" not in sys.argv:
        subprocess.run([os.path.join(ROOT, "tools", "lib", "web-page")], check=True, cwd=ROOT)
        subprocess.run([NATIVE_TOOL, "build"], check=True, cwd=ROOT,
                       stdout=subprocess.DEVNULL)
    adopt_orphans()
    work = tempfile.mkdtemp(prefix="korvel-bench-")
    try:
        download()
        native_frame = native_costs(work)
        for engine in os.environ.get("KORVEL_WEB_ENGINES", " ".join(ENGINES)).split():
            started = time.monotonic()
            to_intro(engine)
            frame_cost(work, engine, native_frame)
            paced(work, "web", engine)
            smoothness(engine, work)
            print("bench/web: %s took %.0f s" % (engine, time.monotonic() - started), file=sys.stderr, flush=True)
        hidden()
        stand_in_displays(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("| measure | value |")
    print("|---|---|")
    print("\n".join(rows))


if __name__ == "__main__":
    sys.exit(main())

"""Replays watched in the shipped page, as a player drops them on it: the
bytes kept exactly, a file refused by its size before it is read, a refusal
quoting a short prefix of what it refuses, another version's replay
refused; while one plays, the player's keys, pads and touches do not reach
the game, Start ends the watch, and F9, F11 and F12 keep working however
dense the replay."""

import base64
import json
import os
import re
import subprocess
import time

from web_proof.common import NATIVE_TOOL, ROOT, Driven, environment, webpage, write
from web_proof.pads import FAKE_PAD, pointer

REPLAY_BYTES_MAX = 8 << 20
QUOTED_MOST = 40
MESSAGE_LINE_MOST = 200
# Every read of a file's bytes the page may make, each size kept.
READS_COUNTED = """(function () {
  window.proofReads = [];
  function counted(kind, name) {
    var made = kind.prototype[name];
    kind.prototype[name] = function (blob) {
      window.proofReads.push((this instanceof Blob ? this : blob).size);
      return made.apply(this, arguments);
    };
  }
  counted(Blob, 'arrayBuffer');
  counted(Blob, 'text');
  counted(Blob, 'stream');
  ['readAsArrayBuffer', 'readAsText', 'readAsBinaryString', 'readAsDataURL'].forEach(function (name) {
    counted(FileReader, name);
  });
})();"""
# The watched program also records the pad events it reads, where the proof
# can read them (the shipped page asks for no record).
RECORDED = """(function () {
  var module;
  Object.defineProperty(window, 'Module', { configurable: true, get: function () { return module; },
    set: function (made) {
      if (made && made.korvelRun && made.korvelRun.env) made.korvelRun.env.KORVEL_PAD_RECORD = '/replay/record';
      module = made;
    } });
})();"""
DROP = """(function (name, data) {
  var chars = atob(data), bytes = new Uint8Array(chars.length);
  for (var i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
  var given = new DataTransfer();
  given.items.add(new File([bytes], name));
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: given, bubbles: true, cancelable: true }));
  return true;
})(%s, %s)"""
# A file of the size only, never made: the page must not read it to refuse it.
DROP_LONG = """(function (name, size) {
  var blob = new Blob([new Uint8Array(size)]);
  var given = new DataTransfer();
  given.items.add(new File([blob], name));
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: given, bubbles: true, cancelable: true }));
  return true;
})(%s, %d)"""
PROGRAM_BYTES = """(function (path) {
  var found = typeof FS == 'object' && FS.analyzePath(path);
  if (!found || !found.exists) return null;
  var bytes = FS.readFile(path), text = '';
  for (var i = 0; i < bytes.length; i += 32768)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  return btoa(text);
})(%s)"""
WATCHED = "/replay/watched.replay"
RECORD = "/replay/record"


class Shipped(Driven):
    """The shipped page (no run) in Chromium, with the proof's scripts run
    ahead of the page's own on every load."""

    def __init__(self, page, folder, before):
        self.shots = os.path.join(folder, "shots")
        self.session = webpage.Session(page, {"start": folder}, {}, self.shots, "chromium")
        self.browser = self.session.browser
        self.browser.call("Page.addScriptToEvaluateOnNewDocument", source="\n".join(before))
        self.browser.call("Browser.setDownloadBehavior", behavior="deny")
        self.browser.navigate(self.session.origin + "index.html")
        self.until("the page to start", lambda: self.evaluate("!!(window.korvel && window.korvel.shown)"))

    def first_line(self):
        return self.evaluate("KORVEL_CONTROLS.replayFirstLine")

    def drop(self, name, data):
        self.evaluate("window.proofNotRestarted = true")
        self.evaluate(DROP % (json.dumps(name), json.dumps(base64.b64encode(data).decode())))

    def restarted(self):
        return self.evaluate("window.proofNotRestarted !== true && !!(window.korvel && window.korvel.shown)")

    def watch(self, name, data):
        self.drop(name, data)
        self.until("the watch to start", self.restarted)

    def program_file(self, path):
        data = self.evaluate(PROGRAM_BYTES % json.dumps(path))
        return None if data is None else base64.b64decode(data)

    def replay_line(self):
        return self.evaluate("document.getElementById('replay').hidden ? '' : "
                             "document.getElementById('replay').textContent")


def quotes_long(line, text):
    """Whether `line` repeats more than a short prefix's worth of `text` at once."""
    return any(line[i:i + QUOTED_MOST + 1] in text for i in range(len(line) - QUOTED_MOST))


def native_status(proof, name, data):
    """The native reference's status playing `data` as a replay, given as it is."""
    folder = os.path.join(proof.work, "replay-native-" + name)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".replay")
    with open(path, "wb") as out:
        out.write(data)
    korvel = subprocess.run([NATIVE_TOOL, "build"], cwd=ROOT, check=True, capture_output=True, text=True)
    return subprocess.run([korvel.stdout.strip()], cwd=ROOT, capture_output=True, timeout=300,
                          env=environment({"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": path})).returncode


def kept(proof):
    """A replay holding bytes 0x80 to 0xFF, each where a text decoding would
    change it; one line (poll, a byte, end) is one the native build refuses
    but which a windows-1252 decoding turns into '30 end'."""
    folder = os.path.join(proof.work, "replay-kept")
    problems, page = [], None
    try:
        page = Shipped(proof.page, folder, [RECORDED])
        data = (page.first_line().encode() + b"\n# " + bytes(range(0x80, 0x100)) + b"\n" +
                b"30\x86end\n" + b"40 end\n")
        status = native_status(proof, "kept", data)
        page.watch("bytes.replay", data)
        given = page.until("the replay in the program's files", lambda: page.program_file(WATCHED))
        if given != data:
            at = next(i for i in range(min(len(given), len(data)) + 1) if given[i:i + 1] != data[i:i + 1])
            problems.append("the program was given other bytes than dropped, from byte %d: %r for %r" % (
                at, given[at:at + 8], data[at:at + 8]))
        ended = page.until("the watch's end", lambda: page.evaluate("window.korvel.status !== null && "
                                                                    "[window.korvel.status]"))
        if ended[0] != status:
            problems.append("the watch ended with status %d, the native build with %d" % (ended[0], status))
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        if page:
            page.finish()
    proof.check("a watched replay is kept byte for byte, and ends as natively", problems)


# Files the page refuses to watch: each by the line it shows, which quotes at
# most a short prefix of a name or a word, and the page goes on playing.
def refused_cases(first):
    other = first.rsplit(" ", 1)[0]
    return [
        ("another version's replay", "old.replay", (other + " 0.0.1\n1 end\n").encode(), "another korvel"),
        ("a version of 8 MB", "long.replay", (other + " " + "9" * 8000000 + "\n1 end\n").encode(),
         "another korvel"),
        ("a file that is no replay", "game.replay", b"# my best\n1 shot /home/me/.profile\n2 end\n",
         "not a korvel replay"),
        ("a name of 200 characters", "n" * 200 + ".replay", b"1 end\n", "not a korvel replay"),
        ("a replay one byte too long", "big.replay", None, "too long"),
    ]


def refused(proof):
    folder = os.path.join(proof.work, "replay-refused")
    page = None
    try:
        page = Shipped(proof.page, folder, [READS_COUNTED])
        for name, file_name, data, says in refused_cases(page.first_line()):
            problems = []
            page.evaluate("window.proofNotRestarted = true, window.proofReads.length = 0, "
                          "document.getElementById('replay').hidden = true")
            if data is None:
                page.evaluate(DROP_LONG % (json.dumps(file_name), REPLAY_BYTES_MAX + 1))
                quoted_from = file_name
            else:
                page.drop(file_name, data)
                quoted_from = data.decode("latin1")
            try:
                line = page.until("the refusal", page.replay_line, seconds=20)
            except RuntimeError as error:
                problems.append(str(error))
                line = ""
            if line and says not in line:
                problems.append("the page says %r" % line[:200])
            if any(quotes_long(line, what) for what in (file_name, quoted_from)):
                problems.append("the refusal quotes more than %d characters at once: %r" % (QUOTED_MOST, line[:200]))
            reads = page.evaluate("window.proofReads")
            if data is None and any(size > 65536 for size in reads):
                problems.append("the page read %s bytes of it to refuse it" % max(reads))
            time.sleep(0.5)
            if page.evaluate("window.proofNotRestarted !== true || window.korvel.status !== null"):
                problems.append("the page did not go on playing")
            proof.check("the page refuses to watch %s, quoting a short prefix" % name, problems)
    except RuntimeError as error:
        proof.check("the page refuses files it cannot watch", [str(error)])
    finally:
        if page:
            page.finish()


def refusal_under_screen(proof):
    """What korvel says of a script's 8 MB first word is cut short under
    the screen (the console keeps it whole)."""
    folder = os.path.join(proof.work, "replay-long-word")
    write(os.path.join(folder, "pad"), "1" * 8000000 + "x down 13\n")
    problems, page = [], None
    try:
        page = Driven(proof.page, folder, {"KORVEL_PAD_SCRIPT": "pad"})
        page.until("the run's end", lambda: page.evaluate("window.korvel.status !== null"))
        shown = page.evaluate("document.getElementById('message').textContent")
        longest = max([len(line) for line in shown.splitlines()] or [0])
        if not shown:
            problems.append("nothing is shown under the screen")
        if longest > MESSAGE_LINE_MOST + 1:
            problems.append("a line of %d characters is shown under the screen" % longest)
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        if page:
            page.finish()
    proof.check("a refusal shown under the screen is cut short", problems)


# What the player does during a watch, none of which may reach the game:
# keys, a gamepad's buttons and stick, the touch pad's buttons.
PLAYER_KEYS = ["ArrowDown", "ArrowLeft", "Space", "KeyX", "ArrowUp"]
PAD_PRESSES = ["buttons[0].pressed", "buttons[13].pressed", "buttons[12].pressed"]
TOUCHED = [4, 13]
TOUCH_SHOWN = "document.getElementById('pad-move').hidden = false, document.getElementById('pad-act').hidden = false"


def play_along(page):
    for code in PLAYER_KEYS:
        page.key(code)
    for control in PAD_PRESSES:
        for value in ("true", "false"):
            page.evaluate("proofPad.%s = %s" % (control, value))
            time.sleep(0.2)
    page.evaluate("proofPad.axes[1] = 0.9")
    time.sleep(0.2)
    page.evaluate("proofPad.axes[1] = 0")
    page.evaluate(TOUCH_SHOWN)
    for pad in TOUCHED:
        page.evaluate(pointer("pointerdown", 9, pad))
        time.sleep(0.2)
        page.evaluate(pointer("pointerup", 9, pad))
# A replay that walks the main menu slowly, its events far apart, to an end
# well after the proof is done with it.
SPARSE = "".join("%d down 4\n%d up 4\n" % (poll, poll + 1) for poll in range(40, 1200, 60)) + "3000 end\n"


def events(text):
    return [" ".join(line.split()[1:]) for line in text.splitlines() if line.strip() and not line.startswith("#")
            and line.split()[1] in ("down", "up")]


def player_kept_out(proof):
    folder = os.path.join(proof.work, "replay-kept-out")
    problems, page = [], None
    try:
        page = Shipped(proof.page, folder, [RECORDED, FAKE_PAD % "standard"])
        page.watch("slow.replay", (page.first_line() + "\n" + SPARSE).encode())
        time.sleep(1)
        play_along(page)
        time.sleep(1)
        read = events((page.program_file(RECORD) or b"").decode())
        given = events(SPARSE)
        if not read:
            problems.append("the game read none of the replay's events")
        elif read != given[:len(read)]:
            problems.append("the game read %s, not the replay's %s" % (read[:12], given[:12]))
        if page.evaluate("window.korvel.status") is not None:
            problems.append("the watch ended")
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        if page:
            page.finish()
    proof.check("while a replay plays, the player's keys, pads and touches do not reach the game", problems)


# Each way a player ends a watch: Start, by the keyboard or a pad.
ENDERS = [
    ("Escape", lambda page: page.key("Escape")),
    ("Return", lambda page: page.key("Enter")),
    ("a pad's Start", lambda page: (page.evaluate("proofPad.buttons[9].pressed = true"), time.sleep(0.3),
                                    page.evaluate("proofPad.buttons[9].pressed = false"))),
]


def start_ends(proof):
    for name, end in ENDERS:
        folder = os.path.join(proof.work, "replay-ended-" + re.sub(r"\W", "", name))
        problems, page = [], None
        try:
            page = Shipped(proof.page, folder, [FAKE_PAD % "standard"])
            page.watch("slow.replay", (page.first_line() + "\n" + SPARSE).encode())
            time.sleep(1)
            page.evaluate("window.proofNotRestarted = true")
            end(page)
            page.until("a fresh start", lambda: page.restarted() and not page.replay_line())
            if page.evaluate("window.korvel.status") is not None:
                problems.append("the fresh start ended")
        except RuntimeError as error:
            problems.append(str(error))
        finally:
            if page:
                page.finish()
        proof.check("%s ends a watch on a fresh start" % name, problems)


# As dense as a replay gets: thousands of events before each of its first polls.
DENSE = "".join("%d down 0\n%d up 0\n" % (poll, poll) for poll in range(1, 41) for _ in range(1000)) + "100000 end\n"
# Each window key pressed a few times over: an event lost to a full queue is
# lost by chance, now and then.
WINDOW_KEYS = [
    ("F9 saves a replay", "F9", "korvel: replay saved as "),
    ("F12 saves a shot", "F12", "korvel: shot saved as "),
    ("F11 fills the screen and leaves it", "F11", None),
]
PRESSES = 5
SAID = "(function (said) { return new TextDecoder().decode(new Uint8Array(window.korvel.stderr))" \
       ".split('\\n').filter(function (line) { return line.indexOf(said) === 0; }).length; })(%s)"
FULL = "!!document.fullscreenElement"


def window_keys(proof):
    folder = os.path.join(proof.work, "replay-window-keys")
    page = None
    try:
        page = Shipped(proof.page, folder, [])
        page.watch("dense.replay", (page.first_line() + "\n" + DENSE).encode())
        time.sleep(1)
        for name, key, says in WINDOW_KEYS:
            problems = []
            try:
                for press in range(PRESSES):
                    if says:
                        before = page.evaluate(SAID % json.dumps(says))
                        page.key(key)
                        page.until("%s (press %d)" % (name, press + 1),
                                   lambda: page.evaluate(SAID % json.dumps(says)) > before, seconds=10)
                    else:
                        full = page.evaluate(FULL)
                        page.key(key)
                        page.until("%s (press %d)" % (name, press + 1), lambda: page.evaluate(FULL) != full,
                                   seconds=10)
                    time.sleep(0.3)
            except RuntimeError as error:
                problems.append(str(error))
            proof.check("during a dense replay's watch, %s, %d times" % (name, PRESSES), problems)
    except RuntimeError as error:
        proof.check("during a dense replay's watch, the window keys work", [str(error)])
    finally:
        if page:
            page.finish()


def replays(proof):
    kept(proof)
    refused(proof)
    refusal_under_screen(proof)
    player_kept_out(proof)
    start_ends(proof)
    window_keys(proof)

"""The page's own controls: a gamepad, the touch pad, and a table of cases
that once broke the page, each played on a page of its own."""

import json
import os
import shutil
import time

from web_proof.common import Driven, compare, native, webpage, write

# The browser's gamepads, in the proof's hand: listed by getGamepads in the
# slots they came to (an empty one where a pad went), each coming and going
# told by an event, as a browser does. proofPads.connect(mapping, pressed)
# shows a pad as a browser first does, by a press: its buttons `pressed` held.
BROWSER_PADS = """(function () {
  var slots = [];
  function tell(kind, pad) {
    var event = new Event(kind);
    event.gamepad = pad;
    window.dispatchEvent(event);
  }
  navigator.getGamepads = function () { return slots.slice(); };
  window.proofPads = {
    connect: function (mapping, pressed) {
      var index = slots.indexOf(null) < 0 ? slots.length : slots.indexOf(null);
      var pad = { index: index, id: 'proof pad ' + index, connected: true, mapping: mapping, timestamp: 0,
        axes: [0, 0, 0, 0], buttons: [] };
      for (var i = 0; i < 17; i++) pad.buttons.push({ pressed: pressed.indexOf(i) >= 0, value: 0 });
      slots[index] = pad;
      tell('gamepadconnected', pad);
      return pad;
    },
    pull: function (pad) {
      slots[pad.index] = null;
      pad.connected = false;
      tell('gamepaddisconnected', pad);
    },
  };
})();"""
# A gamepad there from the start, the proof's to press.
FAKE_PAD = BROWSER_PADS + "window.proofPad = proofPads.connect('%s', []);"
# What the pad does, and the pad events the game reads from it: the desktop's
# controller mapping, a direction held while any of its sources is, a stick
# pressed at half its travel (16384 of 32767) and let go under a quarter (8192).
# The pad comes after start, shown by a press, which plays.
PAD_STEPS = [
    ("proofPad = proofPads.connect('standard', [0])", ["down 13"]),
    ("proofPad.buttons[0].pressed = false", ["up 13"]),
    ("proofPad.axes[1] = 0.6", ["down 4"]),
    ("proofPad.axes[1] = 0.3", []),
    ("proofPad.axes[1] = 0.25", ["up 4"]),
    ("proofPad.axes[1] = 16384 / 32767", ["down 4"]),
    ("proofPad.axes[1] = 8192 / 32767", []),
    ("proofPad.axes[1] = 0", ["up 4"]),
    ("proofPad.axes[0] = -0.7", ["down 2"]),
    ("proofPad.buttons[14].pressed = true", []),
    ("proofPad.axes[0] = 0", []),
    ("proofPad.buttons[14].pressed = false", ["up 2"]),
    ("proofPad.buttons[12].pressed = true", ["down 0"]),
    ("proofPad.buttons[12].pressed = false", ["up 0"]),
    ("proofPad.buttons[15].pressed = true", ["down 6"]),
    ("proofPad.buttons[15].pressed = false", ["up 6"]),
    ("proofPad.buttons[3].pressed = true", []),
    ("proofPad.buttons[3].pressed = false", []),
    ("proofPad.axes[2] = 0.9", []),
    ("proofPad.axes[2] = 0", []),
    ("proofPad.buttons[9].pressed = true", ["down 8"]),
    ("proofPad.buttons[9].pressed = false", ["up 8"]),
    ("proofPad.buttons[1].pressed = true", ["down 13"]),
    ("proofPad.buttons[0].pressed = true", []),
    ("proofPad.buttons[1].pressed = false", []),
    ("proofPad.buttons[0].pressed = false", ["up 13"]),
]
# A pad without the standard layout plays by its raw buttons, as on the desktop.
RAW_PAD_STEPS = [
    ("proofPad = proofPads.connect('', [4])", ["down 4"]),
    ("proofPad.buttons[4].pressed = false", ["up 4"]),
    ("proofPad.buttons[0].pressed = true", ["down 0"]),
    ("proofPad.buttons[0].pressed = false", ["up 0"]),
    ("proofPad.buttons[6].pressed = true", ["down 6"]),
    ("proofPad.buttons[6].pressed = false", ["up 6"]),
    ("proofPad.buttons[12].pressed = true", []),
    ("proofPad.axes[1] = 0.9", []),
    ("proofPad.buttons[12].pressed = false", []),
]
# Pads that come and go, as on every system: the first connected plays, one
# pulled out lets go of what it held, the next takes its place, and one
# coming back waits its turn, its stick read afresh.
COMING_AND_GOING = [
    ("first = proofPads.connect('standard', [9])", ["down 8"]),
    ("first.buttons[9].pressed = false", ["up 8"]),
    ("second = proofPads.connect('standard', [0])", []),
    ("second.buttons[0].pressed = false, second.axes[1] = 0.9", []),
    ("second.axes[1] = 0", []),
    ("first.buttons[14].pressed = true, first.axes[1] = -0.9", ["down 2", "down 0"]),
    ("proofPads.pull(first)", ["up 2", "up 0"]),
    ("first.buttons[14].pressed = false, first.axes[1] = 0", []),
    ("second.buttons[1].pressed = true", ["down 13"]),
    ("second.axes[0] = 0.9", ["down 6"]),
    ("first = proofPads.connect('standard', [15])", []),
    ("first.axes[1] = -0.3", []),
    ("first.buttons[15].pressed = false, proofPads.pull(second)", ["up 13", "up 6"]),
    ("first.buttons[12].pressed = true", ["down 0"]),
    ("proofPads.pull(first)", ["up 0"]),
    ("second = proofPads.connect('standard', [1])", ["down 13"]),
]


def steps(page, record, table):
    """Each action's pad events, in any order among themselves."""
    problems = []
    expected = []
    for action, made in table:
        page.evaluate("%s, 1" % action)
        expected.append(sorted(made))

        def read_each():
            got = page.events(record)
            for made in expected:
                if sorted(got[:len(made)]) != made:
                    return False
                got = got[len(made):]
            return not got
        try:
            page.until("%s to give %s" % (action, made), read_each, seconds=5)
        except RuntimeError:
            problems.append("after %s the game read %s, not %s" % (action, page.events(record), sum(expected, [])))
            break
        time.sleep(0.15)
    return problems


def as_natively(page, folder, record, trace):
    """The page's trace of a gamepad's play against the native build's, given
    the pad events the page recorded, up to the page's last poll traced whole."""
    traced = page.file(trace)
    traced = traced[:traced.rfind("\n") + 1]
    last = int(traced.splitlines()[-1].split()[0]) if traced else 0
    page_folder = os.path.join(folder, "page")
    write(os.path.join(page_folder, "trace"), "".join(
        line + "\n" for line in traced.splitlines() if int(line.split()[0]) < last))
    native_folder = os.path.join(folder, "native")
    native(page.file(record) + "%d end\n" % last, native_folder, {"KORVEL_FAST": "1"})
    with open(os.path.join(native_folder, "trace")) as file:
        write(os.path.join(native_folder, "trace"), "".join(
            line for line in file if int(line.split()[0]) < last))
    return compare(native_folder, page_folder, ["trace"])


def gamepad(proof):
    for name, kind, table in [("a gamepad plays through the desktop's controller mapping", "standard", PAD_STEPS),
                              ("a gamepad without the standard layout plays by its raw buttons", "raw",
                               RAW_PAD_STEPS),
                              ("of the gamepads that come and go, the first connected plays", "two",
                               COMING_AND_GOING)]:
        folder = os.path.join(proof.work, "gamepad-" + kind)
        os.makedirs(folder)
        record = os.path.join(folder, "record")
        problems = []
        page = None
        try:
            page = Driven(proof.page, folder, {"KORVEL_PAD_RECORD": "record", "KORVEL_TRACE": "trace"},
                          before=BROWSER_PADS)
            time.sleep(1.5)
            problems = steps(page, record, table)
            problems += [] if problems else as_natively(page, folder, record, os.path.join(folder, "trace"))
        except RuntimeError as error:
            problems.append(str(error))
        finally:
            if page:
                page.finish()
        proof.check(name + ", and the game as natively", problems)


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


def touch(proof):
    folder = os.path.join(proof.work, "touch")
    os.makedirs(folder)
    record = os.path.join(folder, "record")
    problems = []
    page = None
    try:
        page = Driven(proof.page, folder, {"KORVEL_PAD_RECORD": "record"})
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
    proof.check("the touch pad plays, beside the screen, never over it, every button 44 px or more", problems)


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


def cases(proof):
    for number, (name, host, before, test) in enumerate(CASES):
        folder = os.path.join(proof.work, "case%d" % number)
        os.makedirs(folder)
        problems = []
        page = None
        try:
            if host:
                page = Framed(proof.page, folder, host)
            else:
                page = CasePage(proof.page, folder, {"KORVEL_PAD_RECORD": "record", "KORVEL_SHOTS": "shots"}, before=before)
                page.record = os.path.join(folder, "record")
                time.sleep(1)
            problems = test(page)
        except RuntimeError as error:
            problems.append(str(error))
        finally:
            if page:
                page.finish()
        proof.check("the page holds: " + name, problems)


class Framed(CasePage):
    """The shipped page in a frame of a host page, without a run."""

    def __init__(self, page, folder, host):
        root = os.path.join(folder, "root")
        shutil.copytree(page, root)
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

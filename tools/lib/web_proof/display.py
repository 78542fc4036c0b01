"""The page on stand-in displays: the browser's animation frames replaced by
a refresh at a rate the proof sets, each refresh's picture and the game's
frames by then recorded, and at each fixed pause the program's own screen as
last presented taken (its F12, sent past the page) to be held to what the
display showed. bench/web prints the same figures per rate."""

import base64
import io
import json
import os
import struct

from web_proof.common import Driven, write

RATES = [25, 30, 45, 50, 59.94, 60, 75, 144]
# Within this much of 60 Hz the game follows the display: one new frame a refresh.
FOLLOWED = 0.005
# Generous for a loaded machine: its late timers are refreshes a display missed.
FPS_LEAST, FPS_MOST = 54, 62
UNEVEN_MOST = 0.05
NOTICE_MS, GAME_OVER_MS = 1000, 4000

# A refresh grid at `rate`: a timer wakes at each refresh's moment, runs the
# animation frames asked for with that moment as their time (a refresh whose
# moment passed while the page was busy is missed, as a display's is), then
# records the picture on the canvas, as a digest of its pixels, and the
# game's frames traced by then. A notice or the game's loss in the trace is a
# pause: the program is sent F12 (an event of the page's making, which the
# page leaves to the program) to save the screen as it last presented it.
STAND_IN = """(function (rate, tracePath) {
  var period = 1000 / rate, begun = performance.now(), slot = 0, asked = [], handles = 0;
  var shown = { refreshes: [], pauses: [], missed: 0 };
  window.korvelDisplay = shown;
  window.requestAnimationFrame = function (callback) {
    asked.push({ handle: ++handles, callback: callback });
    return handles;
  };
  window.cancelAnimationFrame = function (handle) {
    asked = asked.filter(function (one) { return one.handle !== handle; });
  };
  function digest(canvas) {
    var context = canvas.getContext('2d');
    var words = new Uint32Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
    var hash = 2166136261;
    for (var i = 0; i < words.length; i++) hash = Math.imul(hash ^ words[i], 16777619) >>> 0;
    return hash;
  }
  function programKey(type, code, keyCode) {
    var event = new KeyboardEvent(type, { key: code, code: code, bubbles: true, cancelable: true });
    Object.defineProperty(event, 'keyCode', { get: function () { return keyCode; } });
    Object.defineProperty(event, 'which', { get: function () { return keyCode; } });
    window.dispatchEvent(event);
  }
  var trace = null, offset = 0, partial = '', frames = 0, buffer = new Uint8Array(16384);
  function readTrace() {
    if (!trace) {
      if (typeof FS !== 'object' || !FS.analyzePath(tracePath).exists) return;
      trace = FS.open(tracePath, 'r');
    }
    for (var got; (got = FS.read(trace, buffer, 0, buffer.length, offset)) > 0; offset += got)
      partial += String.fromCharCode.apply(null, buffer.subarray(0, got));
    var lines = partial.split('\\n');
    partial = lines.pop();
    lines.forEach(function (line) {
      var kind = line.split(' ')[1];
      if (kind === 'M' || kind === 'C' || kind === 'G') frames++;
      if (kind === 'A' || / E lost$/.test(line)) {
        shown.pauses.push({ line: line, refresh: shown.refreshes.length });
        programKey('keydown', 'F12', 123);
        setTimeout(function () { programKey('keyup', 'F12', 123); }, 30);
      }
    });
  }
  function refresh() {
    var now = performance.now(), due = Math.floor((now - begun) / period);
    if (due > slot) {
      shown.missed += due - slot - 1;
      slot = due;
      var time = begun + slot * period, running = asked;
      asked = [];
      running.forEach(function (one) { one.callback(time); });
      readTrace();
      var canvas = document.getElementById('canvas');
      shown.refreshes.push([time, canvas ? digest(canvas) : 0, frames]);
    }
    setTimeout(refresh, Math.max(0, begun + (slot + 1) * period - performance.now()));
  }
  setTimeout(refresh, period);
})(%s, %s);"""

SHOT_SAVED = "korvel: shot saved as "
PROGRAM_FILE = """(function (path) {
  var bytes = Module.korvelFile(path, false), text = '';
  for (var i = 0; i < bytes.length; i += 32768)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  return btoa(text);
})(%s)"""

# Into the main menu's entry that is not there yet, whose notice is asked
# for again and again, each after another number of menu frames, so that at
# every rate below 60 Hz some notice falls on a frame the display would not
# have shown; then (near 60 Hz) a long stretch of menu frames, then a game of
# PRUEBA, played by nobody until it is lost. A cursor moves only on a poll
# where its wait is over: four polls apart, the first on poll 21.
NOTICE_GAPS = [3, 4, 5, 7, 10, 11]
FIRST_NOTICE = 30
LONG_STRETCH = 1000


def script(stretch):
    lines = ["21 down 4", "22 up 4"]
    poll = FIRST_NOTICE
    for gap in [0] + NOTICE_GAPS:
        poll += gap
        lines += ["%d down 13" % poll, "%d up 13" % (poll + 1)]
    up = 24 + 4 * ((poll + 4 + stretch - 24 + 3) // 4)
    challenge = up + 8
    lines += ["%d down 0" % up, "%d up 0" % (up + 1), "%d down 13" % challenge, "%d up 13" % (challenge + 1),
              "%d down 13" % (challenge + 10), "%d up 13" % (challenge + 11)]
    return "\n".join(lines) + "\n"


def followed(rate):
    return abs(rate / 60 - 1) <= FOLLOWED


def steady(rate):
    """The numbers of new frames a refresh may show: one near 60 Hz, else the
    two nearest 60 a second."""
    if followed(rate):
        return {1}
    return {int(60 // rate), -int(-60 // rate)}


def digest(rgb):
    """The stand-in's digest of a picture, from its RGB bytes."""
    words = struct.unpack("<%dI" % (len(rgb) // 3), b"".join(rgb[i:i + 3] + b"\xff" for i in range(0, len(rgb), 3)))
    value = 2166136261
    for word in words:
        value = ((value ^ word) * 16777619) & 0xFFFFFFFF
    return value


def watched(proof, rate):
    """A play of the script on a display of `rate`: the stand-in's record,
    the program's shots of each pause (their digests) and its pauses' lengths."""
    from PIL import Image
    name = ("%g" % rate).replace(".", "_")
    folder = os.path.join(proof.work, "display-" + name)
    write(os.path.join(folder, "pad"), script(LONG_STRETCH if followed(rate) else 0))
    trace = os.path.join(folder, "trace")
    driven = Driven(proof.page, folder, {"KORVEL_PAD_SCRIPT": "pad", "KORVEL_TRACE": "trace"},
                    before=STAND_IN % (json.dumps(rate), json.dumps(trace)))
    try:
        lost = lambda: driven.evaluate("(function (d) { var p = d && d.pauses.slice(-1)[0];"
                                       " return p && / E lost$/.test(p.line) &&"
                                       " d.refreshes.length - p.refresh > %d; })(window.korvelDisplay)"
                                       % int(rate * (GAME_OVER_MS / 1000 + 1)))
        driven.until("the game lost and its picture gone", lost, seconds=240)
        shown = driven.evaluate("window.korvelDisplay")
        err = bytes(driven.evaluate("window.korvel.stderr")).decode("utf-8", "replace")
        shots = []
        for line in err.splitlines():
            if line.startswith(SHOT_SAVED):
                data = base64.b64decode(driven.evaluate(PROGRAM_FILE % json.dumps(line[len(SHOT_SAVED):])))
                shots.append(digest(Image.open(io.BytesIO(data)).convert("RGB").tobytes()))
        return shown, shots
    finally:
        driven.finish()


def held(shown, shots, rate):
    """What is wrong with the pictures the pauses held: each must be the
    program's screen as last presented, from the refresh the pause began in
    until it is over."""
    refreshes, problems = shown["refreshes"], []
    if len(shots) != len(shown["pauses"]):
        return ["%d pauses, but %d of the program's shots of them" % (len(shown["pauses"]), len(shots))]
    for pause, shot in zip(shown["pauses"], shots):
        first = pause["refresh"]
        length = GAME_OVER_MS if pause["line"].endswith(" E lost") else NOTICE_MS
        end = next((i for i in range(first, len(refreshes)) if refreshes[i][1] != shot), len(refreshes))
        what = "the pause of '%s'" % pause["line"][:40]
        if end == first:
            problems.append("%s shows another picture than the one presented" % what)
        elif refreshes[min(end, len(refreshes) - 1)][0] - refreshes[first][0] < length - 1000 / rate - 1:
            problems.append("%s holds its picture for %.0f ms, not %d" % (
                what, refreshes[min(end, len(refreshes) - 1)][0] - refreshes[first][0], length))
    return problems


def longest_run(shown):
    """The refreshes of the longest stretch of play between two pauses, the
    first and last refresh of it left out (where a pause ends and begins)."""
    pauses = shown["pauses"]
    refreshes = shown["refreshes"]
    best = (0, 0)
    for before, after in zip(pauses, pauses[1:]):
        start = before["refresh"]
        while start < after["refresh"] and refreshes[start][2] == refreshes[before["refresh"]][2]:
            start += 1
        if after["refresh"] - start > best[1] - best[0]:
            best = (start + 1, after["refresh"] - 1)
    return refreshes[best[0]:best[1]]


def figures(shown, rate):
    """Frames a second by the display's clock, and the share of refreshes
    that showed other than the steady number of new frames, over the
    longest stretch of play."""
    run = longest_run(shown)
    fps = (run[-1][2] - run[0][2]) * 1000 / (run[-1][0] - run[0][0])
    counts = [b[2] - a[2] for a, b in zip(run, run[1:])]
    uneven = sum(1 for count in counts if count not in steady(rate))
    return fps, uneven / len(counts), len(counts)


def displays(proof):
    for rate in RATES:
        problems = []
        try:
            shown, shots = watched(proof, rate)
            fps, uneven, refreshes = figures(shown, rate)
            problems += held(shown, shots, rate)
            if not FPS_LEAST <= fps <= FPS_MOST:
                problems.append("%.1f frames a second, not 60" % fps)
            most = 0 if followed(rate) else UNEVEN_MOST
            if uneven > most:
                problems.append("%.1f %% of %d refreshes showed other than %s new frames" % (
                    100 * uneven, refreshes, " or ".join(str(n) for n in sorted(steady(rate)))))
            print("web-proof: display at %g Hz: %.1f frames a second, %.1f %% of %d refreshes uneven, "
                  "%d pauses, %d refreshes missed" % (rate, fps, 100 * uneven, refreshes, len(shots),
                                                      shown["missed"]), flush=True)
        except RuntimeError as error:
            problems.append(str(error))
        proof.check("a display at %g Hz: 60 frames a second, even, each pause holding its picture" % rate
                    if not followed(rate) else
                    "a display at %g Hz is followed: one new frame a refresh, each pause holding its picture" % rate,
                    problems)

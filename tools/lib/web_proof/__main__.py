"""Proves korvel-web.zip, written by tools/web-build, against the native build.

In each engine (Chromium, Firefox, WebKit; tools/lib/webpage.py):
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
  build whole;
- a replay dropped on the page is kept byte for byte, a file too long is
  refused before it is read, a refusal quotes a short prefix, another
  version's replay is refused; while one plays only Start (ending it) and
  the window keys act, however dense it is;
- on stand-in displays from 25 to 144 Hz the game keeps 60 frames a second,
  shows them as evenly as the rate allows (one a refresh near 60 Hz), and
  each fixed pause holds the picture presented for it;
- Lighthouse scores the page 100 in each of its categories on a phone and
  on a desktop, served by a host that compresses.

Builds the native reference korvel (tools/native), plays the page unpacked from
the zip, prints the time each engine took, and ends with status 1 if any
check fails."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from web_proof import display, failures, lighthouse, offline, pads, plays, replays  # noqa: E402
from web_proof.common import NATIVE_TOOL, ROOT, Proof, webpage  # noqa: E402

ZIP = os.path.join(ROOT, "dist", "korvel-web.zip")
PAGE_FILES = ["index.html", "page.css", "page.js", "controls.js", "korvel.js", "korvel.wasm", "korvel.data",
              "korvel-data.js", "sw.js", "manifest.webmanifest", "icon-192.png", "icon-512.png",
              "licenses/korvel.copyright", "licenses/fonts-liberation.copyright",
              "licenses/emscripten.copyright", "licenses/libsdl2.copyright", "licenses/sources"]


def prepare():
    subprocess.run([NATIVE_TOOL, "build"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def unpack(proof):
    """The zip's korvel/, unpacked into the proof's scratch folder, is the page every check plays."""
    if not os.path.exists(ZIP):
        print("web-proof: no korvel-web.zip: run tools/web-build first", file=sys.stderr)
        sys.exit(1)
    with zipfile.ZipFile(ZIP) as packed:
        packed.extractall(os.path.join(proof.work, "zip"))
    top = sorted(os.listdir(os.path.join(proof.work, "zip")))
    missing = [name for name in PAGE_FILES if not os.path.isfile(os.path.join(proof.page, name))]
    proof.check("korvel-web.zip holds korvel/ alone, with the page and its licences",
                (["the zip's top holds %s" % " ".join(top)] if top != ["korvel"] else []) +
                ["korvel/%s is missing" % name for name in missing])
    if top != ["korvel"] or missing:
        sys.exit(1)


def timed(name, job, *arguments):
    started = time.monotonic()
    job(*arguments)
    print("web-proof: %s took %.0f s" % (name, time.monotonic() - started), flush=True)


def main():
    webpage.end_cleanly_on_signals()
    engines = [engine for engine in os.environ.get("KORVEL_WEB_ENGINES", " ".join(webpage.ENGINES)).split()]
    if "--no-build" not in sys.argv:
        prepare()
    work = tempfile.mkdtemp(prefix="korvel-web-proof-")
    proof = Proof(work, os.path.join(work, "zip", "korvel"))
    started = time.monotonic()
    try:
        unpack(proof)
        reference = plays.natives(proof)
        for engine in engines:
            timed(engine, lambda: (plays.plays(proof, engine, reference), plays.screen_and_keys(proof, engine),
                                   plays.stopped(proof, engine)))
        timed("chromium's other checks", lambda: (
            plays.refusals(proof), pads.gamepad(proof), pads.touch(proof), pads.cases(proof),
            failures.damaged(proof), failures.page_failures(proof), offline.offline(proof),
            plays.presents_in_animation_frames(proof), replays.replays(proof), display.displays(proof)))
        timed("lighthouse", lighthouse.audit, proof)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("web-proof: %.0f s in all" % (time.monotonic() - started), flush=True)
    if proof.failures:
        print("web-proof: %d checks failed" % len(proof.failures), file=sys.stderr)
        return 1
    print("web-proof: the page plays as the native build")
    return 0


if __name__ == "__main__":
    sys.exit(main())

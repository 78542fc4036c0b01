"""Plays the built web page in a browser of Debian's, served from 127.0.0.1,
as the native korvel plays: KORVEL_PAD_SCRIPT, KORVEL_PAD_RECORD,
KORVEL_TRACE, KORVEL_SHOTS and KORVEL_FAST are taken from the environment,
relative paths (and a script's relative shot files) from the folder it is
started in (or KORVEL_START_DIR, passed on as a launcher does); the same files
are written, the game's standard output and error are printed and the game's
status is the runner's.

KORVEL_WEB_BROWSER picks the engine: chromium (the default), firefox or
webkit. The page is build/web/page (tools/web-build or ./play-web), or the folder
KORVEL_WEB_PAGE names. KORVEL_WEB_TIMEOUT bounds a run in seconds (600 by
default); a page that fails to load, or a run that does not end in time, ends
with status 1. The run is handed to the page by a page of the runner's own,
served beside the page's files."""

import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webpage import ENGINES, Session, end_cleanly_on_signals, engine_named  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PASSED = ["KORVEL_FAST", "KORVEL_PAD_SCRIPT", "KORVEL_PAD_RECORD", "KORVEL_TRACE", "KORVEL_SHOTS"]


def setting(name):
    """The variable's value; set to the empty string counts as unset."""
    value = os.environ.get(name)
    return value if value else None


def absolute(path, start):
    return os.path.normpath(os.path.join(start, path))


def shot_files(script):
    """The files a script's shot lines name, as written; the game checks the rest."""
    files = []
    try:
        with open(script, "rb") as text:
            for line in text.read().decode("utf-8", "replace").splitlines():
                words = line.split()
                if len(words) >= 3 and words[1] == "shot" and not line.lstrip().startswith("#"):
                    files.append(words[2])
    except OSError:
        pass
    return files


def default_shots():
    data = os.environ.get("XDG_DATA_HOME", "")
    if not data.startswith("/"):
        data = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(data, "korvel", "screenshots")


class Run:
    """What the page is told: the environment, the files it reads, the folders
    its outputs go into, and the outputs to bring back."""

    def __init__(self, start):
        self.start = start
        self.env = {}
        self.files = {}       # path in the page -> path on this machine
        self.dirs = set()
        self.collect = []     # path in the page and on this machine alike

    def mirror(self, path):
        """A path the game opens: the file or folder there, as it is here."""
        if os.path.isdir(path):
            self.dirs.add(path)
        elif os.path.isfile(path):
            self.files[path] = path
        elif os.path.isdir(os.path.dirname(path)):
            self.dirs.add(os.path.dirname(path))

    def output(self, path):
        self.mirror(path)
        self.collect.append(path)

    def config(self):
        return {"start": self.start, "env": self.env, "dirs": sorted(self.dirs), "collect": self.collect}


def plan(start):
    run = Run(start)
    # As the launchers do, so that the game names the files as natively.
    run.env["KORVEL_START_DIR"] = setting("KORVEL_START_DIR") or start
    for name in PASSED:
        value = setting(name)
        if value is not None and name != "KORVEL_SHOTS":
            run.env[name] = value
    script = setting("KORVEL_PAD_SCRIPT")
    if script:
        run.mirror(absolute(script, start))
        for shot in shot_files(absolute(script, start)):
            run.output(absolute(shot, start))
    for name in ("KORVEL_TRACE", "KORVEL_PAD_RECORD"):
        if setting(name):
            run.output(absolute(setting(name), start))
    return run


def bring_back(files):
    for path, encoded in files.items():
        with open(path, "wb") as out:
            out.write(base64.b64decode(encoded))


def play(page, run, shots, timeout, engine):
    session = Session(page, run.config(), run.files, shots, engine)
    try:
        session.open()
        return session.wait(timeout)
    finally:
        session.close()


def main():
    end_cleanly_on_signals()
    start = os.path.normpath(os.path.join(os.getcwd(), setting("KORVEL_START_DIR") or "."))
    page = setting("KORVEL_WEB_PAGE") or os.path.join(ROOT, "build/web", "page")
    if not os.path.isfile(os.path.join(page, "korvel.wasm")):
        print("web-run: no built page in %s; build it with tools/web-build" % page, file=sys.stderr)
        return 1
    shots = absolute(setting("KORVEL_SHOTS") or default_shots(), start)
    timeout = int(setting("KORVEL_WEB_TIMEOUT") or 600)
    engine = engine_named(setting("KORVEL_WEB_BROWSER") or "chromium")
    if not engine:
        print("web-run: KORVEL_WEB_BROWSER is %s, not one of %s" % (
            os.environ["KORVEL_WEB_BROWSER"], ", ".join(ENGINES)), file=sys.stderr)
        return 2
    result = play(os.path.abspath(page), plan(start), shots, timeout, engine)
    if result.get("stdout"):
        sys.stdout.buffer.write(base64.b64decode(result["stdout"]))
        sys.stdout.flush()
    if result.get("stderr"):
        sys.stderr.buffer.write(base64.b64decode(result["stderr"]))
    bring_back(result.get("files", {}))
    if result.get("failure") is not None:
        print("web-run: " + result["failure"], file=sys.stderr)
        return 1
    return result["status"]


if __name__ == "__main__":
    sys.exit(main())

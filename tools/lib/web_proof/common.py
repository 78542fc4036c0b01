"""What every part of the web proof shares: the proof's own state, passed to
each part (`Proof`), the native reference's plays and comparisons, which go
through tools/native as every proof's do, runs through tools/web-run, and the
page driven by the proof's own hand (`Driven`)."""

import json
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "lib"))
import web_run  # noqa: E402
import webpage  # noqa: E402

NATIVE_TOOL = os.path.join(ROOT, "tools", "native")
RUNNER = os.path.join(ROOT, "tools", "web-run")
# The files the page loads, each named with the build's version, and those
# whose names are kept as they are (the page's address, the manifest, icons).
VERSIONED = ["page.css", "controls.js", "page.js", "korvel-data.js", "korvel.js", "korvel.wasm", "korvel.data"]
UNVERSIONED = ["index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png"]
FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager"
SCALE = 3
SCREEN = (320, 240)
WAIT = 60
HOLD = 0.2
END_SCRIPT = "1 end\n"


class Proof:
    """The scratch folder, the page unpacked from the zip, and the checks that
    failed, each told as it is made."""

    def __init__(self, work, page):
        self.work = work
        self.page = page
        self.failures = []

    def check(self, name, problems):
        for problem in problems:
            self.failures.append("%s: %s" % (name, problem))
        print("web-proof: %s: %s" % (name, "ok" if not problems else "FAILED"), flush=True)
        for problem in problems:
            print("  " + problem, flush=True)


def environment(settings, extra=None):
    env = {name: value for name, value in os.environ.items() if not name.startswith("KORVEL_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.update(settings)
    env.update(extra or {})
    return env


def native(pad, folder, settings=None, data=ROOT, aside=None):
    """The native reference's play of pad script text `pad` from `folder`
    (tools/native play), with `settings` over its own; `folder` then holds
    status, out, err and what the play wrote, the first three moved to
    folder `aside` where one is named, so that the page can play from the
    same folder, naming the same paths. Returns the status."""
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "native.pad")
    write(script, pad)
    command = [NATIVE_TOOL, "play", "-d", data]
    for name, value in (settings or {}).items():
        command += ["-e", "%s=%s" % (name, value)]
    subprocess.run(command + [script, folder], check=True)
    if aside:
        os.makedirs(aside, exist_ok=True)
        for name in ("status", "out", "err"):
            os.replace(os.path.join(folder, name), os.path.join(aside, name))
    return int(read(os.path.join(aside or folder, "status")))


def web(page, folder, settings, engine="chromium"):
    """A run of the page through tools/web-run from `folder`, its status,
    standard output and error written there as tools/native writes them."""
    env = environment(settings, {"KORVEL_WEB_PAGE": page, "KORVEL_WEB_BROWSER": engine})
    done = subprocess.run([RUNNER], cwd=folder, env=env, capture_output=True, timeout=900)
    keep(folder, done.returncode, done.stdout, done.stderr)
    return done.returncode


def keep(folder, status, out, err):
    """A run's status and output in `folder`, as tools/native writes them."""
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "status"), "%s\n" % status)
    for name, text in (("out", out), ("err", err)):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(text)


def compare(native_folder, played_folder, files):
    """What tools/native compare says of the first of `files` that differs
    between the two folders, or nothing."""
    done = subprocess.run([NATIVE_TOOL, "compare", native_folder, played_folder] + files,
                          capture_output=True, text=True)
    if done.returncode == 0:
        return []
    return [done.stdout.strip() or "tools/native compare failed: %s" % done.stderr.strip()]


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


def plan(folder, settings):
    """tools/web-run's plan of a run from `folder` with `settings`."""
    runner = web_run
    saved = dict(os.environ)
    os.environ.update(settings)
    try:
        return runner.plan(folder)
    finally:
        os.environ.clear()
        os.environ.update(saved)


class Driven:
    """The page playing a run of the runner's kind, in a browser of our own
    hand; `before` (Chromium) runs ahead of the page's scripts."""

    def __init__(self, page, folder, settings, engine="chromium", before=None):
        run = plan(folder, settings)
        self.shots = os.path.join(folder, "shots")
        self.session = webpage.Session(page, run.config(), run.files, self.shots, engine)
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

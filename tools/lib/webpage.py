"""A browser of Debian's, driven from here, and a page served from 127.0.0.1:
what tools/web-run, tools/web-proof and bench/web share.

Three engines, one face: `chromium` (headless, DevTools), `firefox`
(firefox-esr headless, its own WebDriver BiDi) and `webkit` (WebKitGTK's
MiniBrowser through webkit2gtk-driver's WebKitWebDriver, on a virtual X
display). Each opens with an empty profile of its own, a window of WINDOW,
and offers: go to an address, evaluate an expression (its value as JSON),
keys, a screenshot of the page, the page's size and its processes."""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket

ENGINES = ["chromium", "firefox", "webkit"]
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-features=MediaRouter,OptimizationHints,Translate"]
# A run must not slow down for being in a window nobody looks at.
UNTHROTTLED = ["--disable-background-timer-throttling", "--disable-renderer-backgrounding",
               "--disable-backgrounding-occluded-windows"]
# Firefox's settings for a browser that reaches nothing outside.
FIREFOX_PREFS = {
    "app.update.disabledForTesting": True, "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore", "browser.startup.page": 0,
    "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.reportingpolicy.firstRun": False,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False, "browser.search.update": False,
    "remote.prefs.recommended": True, "dom.disable_beforeunload": True,
    "browser.download.folderList": 2, "browser.download.useDownloadDir": True,
}
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
WINDOW = (1280, 1024)
START_WAIT = 60
# WebDriver's names of the keys the page is played with.
WEBDRIVER_KEYS = {"ArrowUp": "\ue013", "ArrowLeft": "\ue012", "ArrowDown": "\ue015",
                  "ArrowRight": "\ue014", "Enter": "\ue006", "Escape": "\ue00c", "Space": " ",
                  "F9": "\ue039", "F11": "\ue03b", "F12": "\ue03c", "KeyX": "x", "KeyZ": "z", "KeyB": "b",
                  "AltLeft": "\ue00a"}
CHROMIUM_KEYS = {"ArrowUp": ("ArrowUp", 38), "ArrowLeft": ("ArrowLeft", 37), "ArrowDown": ("ArrowDown", 40),
                 "ArrowRight": ("ArrowRight", 39), "Enter": ("Enter", 13), "Escape": ("Escape", 27),
                 "Space": (" ", 32), "F9": ("F9", 120), "F11": ("F11", 122), "F12": ("F12", 123), "KeyX": ("x", 88),
                 "KeyZ": ("z", 90), "KeyB": ("b", 66), "AltLeft": ("Alt", 18)}


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that drops a download it no longer wants (a page that
        # failed, one left for another) is no fault of the page's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def serve(folder, port=0):
    handler = functools.partial(Quiet, directory=folder)
    server = Server(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(what, test, seconds=START_WAIT, process=None):
    deadline = time.monotonic() + seconds
    while True:
        value = test()
        if value:
            return value
        if (process and process.poll() is not None) or time.monotonic() > deadline:
            raise RuntimeError(what + " did not start")
        time.sleep(0.05)


class Browser:
    """What every engine offers; `processes` are the programs to end, last first."""

    def __init__(self, engine, profile):
        self.engine = engine
        self.profile = profile
        self.processes = []
        os.makedirs(profile, exist_ok=True)

    def start(self, command, env=None, **options):
        """`command` heads a process group of its own: a browser's programs
        start others (a driver its browser, a browser its page's), and all
        of them end with it."""
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=env, start_new_session=True, **options)
        self.processes.append(process)
        return process

    @property
    def process(self):
        return self.processes[-1]

    def evaluate(self, expression, wait=False):
        """The expression's value (a promise's, with `wait`), through JSON."""
        text = "JSON.stringify((function () { return (%s); })())" % expression
        if wait:
            text = "Promise.resolve((function () { return (%s); })()).then(function (v) { return JSON.stringify(v); })" % expression
        answer = self.raw_evaluate(text, wait)
        return None if answer is None else json.loads(answer)

    def key(self, code, down, alt=False):
        raise NotImplementedError

    def press(self, code, hold=0.0):
        self.key(code, True)
        time.sleep(hold)
        self.key(code, False)

    def close(self):
        for process in reversed(self.processes):
            signal_group(process, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                pass
            signal_group(process, signal.SIGKILL)
            process.wait()


def signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass


def descendants(pid):
    """The processes `pid` started, and theirs, now."""
    children = {}
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                children.setdefault(int(stat.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
        except (OSError, ValueError, IndexError):
            continue
    found, todo = [], list(children.get(pid, []))
    while todo:
        found.append(todo.pop())
        todo += children.get(found[-1], [])
    return found


def end_cleanly_on_signals():
    """A tool stopped by a signal (a timeout's, a terminal's) ends as on
    Ctrl+C, closing its browsers on the way, instead of leaving them playing."""
    def stop(number, frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop)


class Chromium(Browser):
    """Headless Chromium through DevTools."""

    def __init__(self, profile, throttled=False):
        super().__init__("chromium", profile)
        flags = CHROMIUM_FLAGS + ([] if throttled else UNTHROTTLED)
        self.start(["chromium"] + flags + ["--user-data-dir=" + profile, "--remote-debugging-port=0",
                                           "--window-size=%d,%d" % WINDOW, "about:blank"])
        port_file = os.path.join(profile, "DevToolsActivePort")
        wait_for("Chromium", lambda: os.path.exists(port_file) and os.path.getsize(port_file) > 0,
                 process=self.process)
        with open(port_file) as lines:
            self.port = int(lines.readline())
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port) as answer:
            pages = [target for target in json.load(answer) if target["type"] == "page"]
        self.page = pages[0]["webSocketDebuggerUrl"]
        self.socket = websocket.create_connection(self.page, timeout=None, suppress_origin=True)
        self.next = 0
        self.events = []
        self.call("Page.enable")

    def call(self, method, **params):
        self.next += 1
        self.socket.send(json.dumps({"id": self.next, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next:
                if "error" in message:
                    raise RuntimeError(method + ": " + message["error"].get("message", ""))
                return message.get("result", {})
            self.events.append(message)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def raw_evaluate(self, text, wait):
        result = self.call("Runtime.evaluate", expression=text, awaitPromise=wait, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(result["exceptionDetails"].get("text", "exception"))
        return result["result"].get("value")

    def key(self, code, down, alt=False):
        key, number = CHROMIUM_KEYS[code]
        self.call("Input.dispatchKeyEvent", type="keyDown" if down else "keyUp", code=code, key=key,
                  windowsVirtualKeyCode=number, nativeVirtualKeyCode=number, modifiers=1 if alt else 0)

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def viewport(self, width, height, scale=1, mobile=False):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)

    def new_page(self):
        request = urllib.request.Request("http://127.0.0.1:%d/json/new?about:blank" % self.port, method="PUT")
        with urllib.request.urlopen(request) as answer:
            return json.load(answer)["webSocketDebuggerUrl"]

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        super().close()


class WebDriver(Browser):
    """An engine driven by WebDriver's actions (`perform`), whose session ends
    (`end_session`) before its programs do."""

    def key(self, code, down, alt=False):
        steps = []
        if alt and down:
            steps.append({"type": "keyDown", "value": WEBDRIVER_KEYS["AltLeft"]})
        steps.append({"type": "keyDown" if down else "keyUp", "value": WEBDRIVER_KEYS[code]})
        if alt and down:
            steps.append({"type": "keyUp", "value": WEBDRIVER_KEYS["AltLeft"]})
        self.perform([{"type": "key", "id": "keyboard", "actions": steps}])

    def close(self):
        try:
            self.end_session()
        except Exception:
            pass
        super().close()


class Firefox(WebDriver):
    """Headless Firefox through its own WebDriver BiDi."""

    def __init__(self, profile):
        super().__init__("firefox", profile)
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in FIREFOX_PREFS.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        port = free_port()
        env = dict(os.environ, MOZ_HEADLESS_WIDTH=str(WINDOW[0]), MOZ_HEADLESS_HEIGHT=str(WINDOW[1]),
                   MOZ_CRASHREPORTER_DISABLE="1")
        self.start(["firefox-esr", "--headless", "--no-remote", "--profile", profile,
                    "--remote-debugging-port", str(port), "--remote-allow-hosts", "127.0.0.1",
                    "about:blank"], env=env)
        address = "ws://127.0.0.1:%d/session" % port

        def connect():
            try:
                return websocket.create_connection(address, timeout=None, suppress_origin=True)
            except OSError:
                return None
        self.socket = wait_for("Firefox", connect, process=self.process)
        self.next = 0
        self.send("session.new", capabilities={})
        self.context = self.send("browsingContext.getTree")["contexts"][0]["context"]

    def send(self, method, **params):
        self.next += 1
        self.socket.send(json.dumps({"id": self.next, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s" % (method, message.get("message", message.get("error"))))
                return message.get("result", {})

    def navigate(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url, wait="none")

    def raw_evaluate(self, text, wait):
        result = self.send("script.evaluate", expression=text, target={"context": self.context},
                           awaitPromise=wait, resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError(result["exceptionDetails"].get("text", "exception"))
        value = result["result"]
        return value.get("value") if value.get("type") == "string" else None

    def perform(self, actions):
        self.send("input.performActions", context=self.context, actions=actions)

    def screenshot(self):
        return base64.b64decode(self.send("browsingContext.captureScreenshot", context=self.context)["data"])

    def viewport(self, width, height, scale=1, mobile=False):
        self.send("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=scale)

    def end_session(self):
        try:
            self.send("browser.close")
        finally:
            self.socket.close()


class WebKit(WebDriver):
    """WebKitGTK's MiniBrowser on a virtual X display, through WebKitWebDriver."""

    def __init__(self, profile):
        super().__init__("webkit", profile)
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % WINDOW,
                    "-nolisten", "tcp"], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as displays:
            display = displays.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        port = free_port()
        env = dict(os.environ, DISPLAY=":" + display, XDG_CACHE_HOME=os.path.join(profile, "cache"),
                   XDG_DATA_HOME=os.path.join(profile, "data"), XDG_CONFIG_HOME=os.path.join(profile, "config"),
                   GTK_A11Y="none", NO_AT_BRIDGE="1")
        self.start(["WebKitWebDriver", "--port=%d" % port, "--host=127.0.0.1"], env=env)
        self.base = "http://127.0.0.1:%d" % port

        def status():
            try:
                return self.http("GET", "/status")
            except OSError:
                return None
        wait_for("WebKitWebDriver", status, process=self.process)
        options = {"binary": MINIBROWSER, "args": ["--automation"]}
        session = self.http("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": options, "pageLoadStrategy": "none"}}})
        self.session = "/session/" + session["sessionId"]
        self.window(*WINDOW)

    def http(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=600) as answer:
                return json.load(answer).get("value")
        except urllib.error.HTTPError as error:
            detail = json.load(error).get("value", {})
            raise RuntimeError("%s %s: %s" % (method, path, detail.get("message", detail)))

    def call(self, method, path, body=None):
        return self.http(method, self.session + path, body)

    def navigate(self, url):
        self.call("POST", "/url", {"url": url})

    def raw_evaluate(self, text, wait):
        if wait:
            script = ("var done = arguments[0]; Promise.resolve(%s).then(done, function (e) {"
                      " done(JSON.stringify({error: String(e)})); });" % text)
            return self.call("POST", "/execute/async", {"script": script, "args": []})
        return self.call("POST", "/execute/sync", {"script": "return " + text + ";", "args": []})

    def perform(self, actions):
        self.call("POST", "/actions", {"actions": actions})

    def screenshot(self):
        return base64.b64decode(self.call("GET", "/screenshot"))

    def window(self, width, height):
        """A window whose page is `width` x `height`."""
        self.call("POST", "/window/rect", {"width": width, "height": height})
        inner = self.call("POST", "/execute/sync", {"script": "return [innerWidth, innerHeight];", "args": []})
        outer = self.call("GET", "/window/rect")
        self.call("POST", "/window/rect", {"width": outer["width"] + width - inner[0],
                                           "height": outer["height"] + height - inner[1]})

    def viewport(self, width, height, scale=1, mobile=False):
        self.window(width, height)

    def end_session(self):
        self.call("DELETE", "")


def open_browser(engine, profile, throttled=False):
    """A browser of `engine`, up and driven. One stopped on its way up (a
    signal while a slow engine starts) leaves none of its programs running."""
    kinds = {"chromium": (Chromium, (profile, throttled)), "firefox": (Firefox, (profile,)),
             "webkit": (WebKit, (profile,))}
    if engine not in kinds:
        raise ValueError(engine)
    kind, arguments = kinds[engine]
    browser = kind.__new__(kind)
    try:
        browser.__init__(*arguments)
    except BaseException:
        browser.close()
        raise
    return browser


def engine_named(value):
    """KORVEL_WEB_BROWSER's engine, or None where it names none."""
    return value if value in ENGINES else None


def scratch(prefix):
    return tempfile.mkdtemp(prefix=prefix)


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)


# ---- A run of the page: tools/web-run's, and the proof's and the bench's.

# The runner's own page: the page's, with the run's settings handed in by a
# script of the runner's ahead of the page's own. The shipped page takes
# nothing from its address.
RUN_PAGE = "run.html"
RUN_SCRIPT = '<script src="run/run.js"></script>\n'
FIRST_SCRIPT = '<script src="controls.js'

TAKE = """(function () {
  var r = window.korvel;
  if (!r || !r.shots) return null;
  function b64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 32768)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    return btoa(text);
  }
  var shots = r.shots.splice(0).map(function (s) { return { name: s.name, data: b64(s.bytes) }; });
  var files = {};
  if (r.status !== null || r.failure !== null)
    Object.keys(r.files).forEach(function (path) { files[path] = b64(r.files[path]); });
  return { shots: shots, ended: r.status !== null || r.failure !== null, status: r.status,
    failure: r.failure, files: files, stdout: b64(new Uint8Array(r.stdout)),
    stderr: b64(new Uint8Array(r.stderr)) };
})()"""


def run_script(run, files):
    """The script that hands a run to the page: its settings, and the files
    it reads (paths in the page to paths here) carried along."""
    contents = {}
    for inside, here in files.items():
        with open(here, "rb") as file:
            contents[inside] = base64.b64encode(file.read()).decode()
    return "window.korvelRun = %s;\n" % json.dumps(dict(run, files=contents))


class Session:
    """The page in `page` served from 127.0.0.1 with a run (a dict the page
    reads as window.korvelRun, its `files` mapping paths in the page to
    paths here), in a browser of `engine`; F12's shots go into `shots`."""

    def __init__(self, page, run, files, shots, engine, throttled=False):
        self.work = scratch("korvel-web-")
        self.root = os.path.join(self.work, "root")
        shutil.copytree(page, self.root)
        os.makedirs(os.path.join(self.root, "run"))
        with open(os.path.join(self.root, "run", "run.js"), "w") as out:
            out.write(run_script(run, files))
        with open(os.path.join(self.root, "index.html")) as index:
            html = index.read()
        with open(os.path.join(self.root, RUN_PAGE), "w") as out:
            out.write(html.replace(FIRST_SCRIPT, RUN_SCRIPT + FIRST_SCRIPT, 1))
        self.shots = shots
        self.server = serve(self.root)
        self.origin = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.browser = None
        try:
            self.browser = open_browser(engine, os.path.join(self.work, "profile"), throttled)
        except Exception:
            self.close()
            raise
        self.result = None

    def open(self):
        self.browser.navigate(self.origin + RUN_PAGE)

    def poll(self):
        """The run's report once it ended, else None; shots saved meanwhile are written."""
        try:
            taken = self.browser.evaluate(TAKE)
        except RuntimeError:
            return None     # between pages
        if not taken:
            return None
        for shot in taken["shots"]:
            os.makedirs(self.shots, exist_ok=True)
            with open(os.path.join(self.shots, shot["name"]), "wb") as out:
                out.write(base64.b64decode(shot["data"]))
        if taken["ended"]:
            self.result = taken
        return self.result

    def wait(self, timeout):
        deadline = time.monotonic() + timeout
        while self.poll() is None:
            if time.monotonic() > deadline:
                return {"status": None, "failure": "the run did not end within %d s" % timeout}
            if self.browser.process.poll() is not None:
                return {"status": None, "failure": "the browser was closed before the run ended"}
            time.sleep(0.05)
        return self.result

    def close(self):
        if self.browser:
            self.browser.close()
        self.server.shutdown()
        remove(self.work)

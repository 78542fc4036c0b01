"""Headless Chromium from Debian, a page served from 127.0.0.1 and the
DevTools protocol (Debian's python3-websocket): what tools/web-run, tools/web-proof
and bench/web share."""

import functools
import http.server
import json
import os
import subprocess
import threading
import time
import urllib.request

import websocket

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]
# A run must not slow down for being in a window nobody looks at.
UNTHROTTLED = ["--disable-background-timer-throttling", "--disable-renderer-backgrounding",
               "--disable-backgrounding-occluded-windows"]
WINDOW = (1280, 1024)
START_WAIT = 30


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class DevTools:
    """One page's DevTools connection: commands and the events they bring."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=None, suppress_origin=True)
        self.next = 0
        self.events = []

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

    def evaluate(self, expression, wait=False):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=wait,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(result["exceptionDetails"].get("text", "exception"))
        return result["result"].get("value")


class Chromium:
    """A headless Chromium of its own, with a new empty profile, and its first page."""

    def __init__(self, process, port, page):
        self.process = process
        self.port = port
        self.page = page

    def new_page(self):
        request = urllib.request.Request("http://127.0.0.1:%d/json/new?about:blank" % self.port,
                                         method="PUT")
        with urllib.request.urlopen(request) as answer:
            return json.load(answer)["webSocketDebuggerUrl"]

    def close(self):
        self.process.terminate()
        self.process.wait()


def open_chromium(profile, throttled=False):
    flags = CHROMIUM_FLAGS + ([] if throttled else UNTHROTTLED)
    browser = subprocess.Popen(
        ["chromium"] + flags + ["--user-data-dir=" + profile, "--remote-debugging-port=0",
                                "--window-size=%d,%d" % WINDOW, "about:blank"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + START_WAIT
    while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
        if browser.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("Chromium did not start")
        time.sleep(0.05)
    with open(port_file) as lines:
        port = int(lines.readline())
    with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as answer:
        pages = [target for target in json.load(answer) if target["type"] == "page"]
    return Chromium(browser, port, pages[0]["webSocketDebuggerUrl"])

"""The page as the web's own auditor scores it: Lighthouse (tools/lib/npm, in
build/npm/ by tools/lib/deps.sh's need_npm) in Debian's Chromium, on the zip's
page served as a host that compresses serves it, on a phone and on a
desktop. Every category must score 100; a check that fails names the
audits that cost it."""

import gzip
import io
import json
import os
import shutil
import subprocess
import threading

from web_proof.common import ROOT
import webpage

LIGHTHOUSE = os.path.join(ROOT, "build/npm", "node_modules", "lighthouse", "cli", "index.js")
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
FORM_FACTORS = {"mobile": [], "desktop": ["--preset=desktop"]}
# Lighthouse's launcher adds its own flags for a browser that reaches nothing outside.
FLAGS = ["--headless", "--disable-gpu", "--disable-quic"]
# What a host compresses, by type: text, scripts, the manifest and the program.
COMPRESSED = ("text/", "application/javascript", "application/json", "application/manifest+json",
              "application/wasm")
WAIT = 300


class Compressing(webpage.Quiet):
    """The page's files gzipped for a browser that takes gzip, as a host with
    compression on serves them; anything else as the plain server does."""

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        kind = self.guess_type(path)
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not kind.startswith(COMPRESSED) \
                or not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as file:
            body = gzip.compress(file.read(), mtime=0)
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)


def serve(folder):
    server = webpage.Server(("127.0.0.1", 0), lambda *a: Compressing(*a, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def chromium_flags():
    # Chromium will not start as root without its sandbox off; nobody else needs it off.
    return FLAGS + (["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else [])


def report(url, form_factor, folder):
    """Lighthouse's report (its JSON) of the page at `url` as `form_factor` sees it."""
    path = os.path.join(folder, "lighthouse-%s.json" % form_factor)
    command = ["node", LIGHTHOUSE, url, "--quiet", "--output=json", "--output-path=" + path,
               "--only-categories=" + ",".join(CATEGORIES), "--chrome-flags=" + " ".join(chromium_flags())]
    env = dict(os.environ, CHROME_PATH=shutil.which("chromium") or "chromium")
    done = subprocess.run(command + FORM_FACTORS[form_factor], env=env, cwd=folder, capture_output=True,
                          text=True, timeout=WAIT)
    if done.returncode != 0 or not os.path.exists(path):
        raise RuntimeError("Lighthouse failed (%d): %s" % (done.returncode, done.stderr.strip()[-500:]))
    with open(path) as file:
        return json.load(file)


def percent(category):
    """A category's score as Lighthouse shows it, out of 100 (none where it could not score)."""
    return round((category["score"] or 0) * 100)


def shortfalls(result):
    """Each category under 100, its score and the audits that cost it points."""
    if result.get("runtimeError"):
        return ["Lighthouse could not audit the page: %s" % result["runtimeError"]["message"]]
    problems = []
    for name in CATEGORIES:
        category = result["categories"][name]
        if percent(category) == 100:
            continue
        costly = []
        for ref in category["auditRefs"]:
            found = result["audits"][ref["id"]]
            if ref["weight"] > 0 and found["score"] is not None and found["score"] < 1:
                shown = found.get("displayValue")
                costly.append("%s (%s%s)" % (ref["id"], found["title"], ", " + shown if shown else ""))
        problems.append("%s %d: %s" % (name, percent(category), "; ".join(costly) or "no audit named"))
    return problems


def audit(proof):
    """Lighthouse's four categories at 100 on a phone and on a desktop."""
    folder = os.path.join(proof.work, "lighthouse")
    os.makedirs(folder)
    server = serve(os.path.dirname(proof.page))
    url = "http://127.0.0.1:%d/korvel/" % server.server_address[1]
    try:
        for form_factor in FORM_FACTORS:
            name = "Lighthouse scores the page 100 in every category on %s" % form_factor
            try:
                result = report(url, form_factor, folder)
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                proof.check(name, [str(error)])
                continue
            print("web-proof: Lighthouse on %s: %s" % (form_factor, " ".join(
                "%s %d" % (category, percent(result["categories"][category])) for category in CATEGORIES)), flush=True)
            proof.check(name, shortfalls(result))
    finally:
        server.shutdown()
        server.server_close()

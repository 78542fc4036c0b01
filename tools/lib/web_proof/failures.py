"""The page where something fails: a damaged data file, a missing one, no
WebAssembly, no JavaScript, a page opened as a file; an address that names
a run; the loading bar and the build's version on every file."""

import base64
import os
import shutil
import subprocess
import time

from web_proof.common import (FILE_PACKAGER, ROOT, UNVERSIONED, VERSIONED, WAIT, Driven, compare, keep, native,
                             read, webpage, write)

def damaged(proof):
    data = os.path.join(proof.work, "damaged", "native")
    shutil.copytree(os.path.join(ROOT, "Data"), os.path.join(data, "Data"))
    with open(os.path.join(data, "Data", "intro.bmp"), "wb") as file:
        file.write(b"this is no picture\n" * 40)
    page = os.path.join(proof.work, "damaged", "page")
    shutil.copytree(proof.page, page)
    subprocess.run([FILE_PACKAGER, os.path.join(page, "korvel.data"), "--preload",
                    os.path.join(data, "Data") + "@/korvel/Data",
                    "--js-output=" + os.path.join(page, "korvel-data.js")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    folder = os.path.join(proof.work, "damaged", "run")
    natively = os.path.join(proof.work, "damaged", "native-run")
    with open(os.path.join(ROOT, "packaging", "walk.pad")) as source:
        walk = source.read()
    write(os.path.join(folder, "pad"), walk)
    settings = {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "pad"}
    status = native(walk, folder, data=data, aside=natively)
    problems = []
    driven = None
    try:
        driven = Driven(page, folder, settings)
        driven.until("the end of the run", lambda: driven.evaluate("window.korvel.status !== null"))
        shown = driven.evaluate("(function () { var m = document.getElementById('message');"
                                " return m.hidden || !m.offsetWidth ? '' : m.textContent; })()")
        if "intro.bmp" not in shown:
            problems.append("the page shows no error naming the file: %r" % shown)
        ending = driven.evaluate("document.getElementById('ended-text').textContent")
        if status != 0 and "Thanks" in ending:
            problems.append("a run that failed with status %d ends on %r" % (status, ending))
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        result = driven.finish() if driven else None
    if result:
        keep(folder, result["status"], base64.b64decode(result["stdout"]), base64.b64decode(result["stderr"]))
        problems += compare(natively, folder, ["status", "out", "err"])
    if b"intro.bmp" not in read(os.path.join(natively, "out")):
        problems.append("the native build printed nothing about the damaged file")
    proof.check("a damaged data file gives the native build's lines and an error on the page", problems)


def bare_page(proof, name, page, before, address, test, scripts=True, file_url=False):
    """Opens `page` in a Chromium of its own, `before` run ahead of the page's
    scripts; `test` judges what it shows and what it asked for."""
    profile = os.path.join(proof.work, name + "-profile")
    os.makedirs(profile)
    server = webpage.serve(page)
    browser = webpage.open_browser("chromium", profile)
    try:
        browser.call("Network.enable")
        if before:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=before)
        if not scripts:
            browser.call("Emulation.setScriptExecutionDisabled", value=True)
        origin = "http://127.0.0.1:%d/" % server.server_address[1]
        browser.navigate(("file://" + page + "/" if file_url else origin) + address)
        deadline = time.monotonic() + WAIT
        time.sleep(1)
        while scripts and not browser.evaluate("!!(window.korvel && (window.korvel.failure || window.korvel.shown))"):
            if time.monotonic() > deadline:
                return ["the page showed nothing within %d s" % WAIT]
            time.sleep(0.05)
        shown = browser.evaluate("document.body.innerText")
        asked = [event["params"]["request"]["url"] for event in browser.events
                 if event.get("method") == "Network.requestWillBeSent"]
        return test(browser, shown, asked)
    finally:
        browser.close()
        server.shutdown()


def says(words):
    return lambda browser, shown, asked: [] if words in shown else ["the page says %r" % shown[:300]]


def page_failures(proof):
    broken = os.path.join(proof.work, "no-data")
    shutil.copytree(proof.page, broken)
    os.remove(os.path.join(broken, "korvel.data"))
    proof.check("a missing data file shows a message on the page",
          bare_page(proof, "no-data", broken, "", "index.html", says("korvel.data")))
    proof.check("a browser without WebAssembly shows a message",
          bare_page(proof, "no-wasm", proof.page, "delete window.WebAssembly;", "index.html", says("WebAssembly")))
    proof.check("a page opened as a file says it needs a server",
          bare_page(proof, "file", proof.page, "", "index.html", says("web server"), file_url=True))

    def no_script(browser, shown, asked):
        problems = [] if "needs JavaScript" in shown else ["the page says %r" % shown[:300]]
        return problems + (["the page still says Loading"] if "Loading" in shown else [])
    proof.check("a browser without JavaScript is told so, not kept loading",
          bare_page(proof, "no-script", proof.page, "", "index.html", no_script, scripts=False))

    # The page takes nothing from its address: a run named there is neither
    # fetched nor shown, and the page plays.
    planted = os.path.join(proof.work, "planted")
    shutil.copytree(proof.page, planted)
    write(os.path.join(planted, "run", "run.json"), '{"env": {"KORVEL_FAST": "1"}}')
    for address in ["index.html?run=run/run.json", "index.html?run=Your%20account%20is%20locked.%20Call%20us",
                    "index.html?run=http%3A%2F%2Fexample.com%2Frun.json#run=run/run.json"]:
        def ignored(browser, shown, asked):
            problems = ["asked for %s" % url for url in asked if "run.json" in url.split("?")[0] or
                        not url.startswith("http://127.0.0.1:")]
            problems += ["the page shows %r" % word for word in ("account", "run.json", "example")
                         if word in shown]
            if not browser.evaluate("window.korvel.shown !== null && window.korvel.failure === null"):
                problems.append("the page did not play")
            return problems
        proof.check("an address naming %r gives the page nothing" % address[:40],
              bare_page(proof, "address%d" % len(address), planted, "", address, ignored))

    def counted(browser, shown, asked):
        loading = browser.evaluate("window.korvel.loading")
        sizes = [os.path.getsize(os.path.join(proof.page, name)) for name in ("korvel.wasm", "korvel.data")]
        if [loading["wasmTotal"], loading["dataTotal"]] != sizes or loading["wasm"] != sizes[0]:
            return ["the bar counted %s of korvel.wasm and korvel.data, %s bytes" % (loading, sizes)]
        version = browser.evaluate("document.documentElement.dataset.version")
        wanted = {"%s?v=%s" % (name, version) for name in VERSIONED}
        got = {url.split("/", 3)[3] for url in asked}
        strays, missing = sorted(got - wanted - set(UNVERSIONED)), sorted(wanted - got)
        if not version.isalnum() or strays or missing:
            return ["with the build's version %r the page asked for %s, and not for %s" % (
                version, " ".join(strays) or "nothing else", " ".join(missing) or "nothing else")]
        return []
    proof.check("the loading bar counts the program and its data; every file carries the build's version",
          bare_page(proof, "loading", proof.page, "", "index.html", counted))

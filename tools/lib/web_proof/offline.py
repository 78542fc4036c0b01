"""The page kept for offline play: visited once, it plays with its server
gone, and a new build is taken whole."""

import base64
import os
import shutil
import subprocess
import time

from web_proof.common import ROOT, VERSIONED, WAIT, compare, native, plan, read, webpage, write

def offline(proof):
    """Visited once, the page plays a pad script with its server gone."""
    folder = os.path.join(proof.work, "offline")
    natively = os.path.join(proof.work, "offline-native")
    with open(os.path.join(ROOT, "packaging", "walk.pad")) as source:
        walk = source.read()
    write(os.path.join(folder, "pad"), walk)
    settings = {"KORVEL_FAST": "1", "KORVEL_PAD_SCRIPT": "pad", "KORVEL_TRACE": "trace"}
    status = native(walk, natively)
    run = plan(folder, settings)
    server = webpage.serve(proof.page)
    port = server.server_address[1]
    browser = webpage.open_browser("chromium", os.path.join(proof.work, "offline-profile"))
    problems = []
    try:
        try:
            browser.navigate("http://127.0.0.1:%d/index.html" % port)
            waited(browser, "the page to start", "!!(window.korvel && window.korvel.shown)")
            waited(browser, "the page to be kept for offline play", KEPT % "active")
        finally:
            server.shutdown()
            server.server_close()
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=webpage.run_script(run.config(), run.files))
        browser.navigate("http://127.0.0.1:%d/index.html" % port)
        deadline = time.monotonic() + WAIT
        result = None
        while not result:
            if time.monotonic() > deadline:
                raise RuntimeError("the page did not play with its server gone")
            time.sleep(0.1)
            try:
                result = browser.evaluate(webpage.TAKE)
            except RuntimeError:
                result = None
            result = result if result and result["ended"] else None
        if result["failure"]:
            problems.append("the page failed: %s" % result["failure"])
        with open(os.path.join(folder, "trace"), "wb") as trace:
            trace.write(base64.b64decode(result["files"].get(os.path.join(folder, "trace"), "")))
        problems += compare(natively, folder, ["trace"])
        if result["status"] != status:
            problems.append("status %s, natively %d" % (result["status"], status))
    except RuntimeError as error:
        problems.append(str(error))
    proof.check("visited once, the page plays a pad script as natively with its server gone", problems)
    try:
        proof.check("a new build is taken whole: never a file of the old one beside one of the new",
              updated(proof, browser, port))
    finally:
        browser.close()


def version_in(html):
    """The build's version, as stamped on a page's index.html."""
    return html.split('data-version="', 1)[1].split('"', 1)[0]


def build_version(page):
    return version_in(read(os.path.join(page, "index.html")).decode())


def updated(proof, browser, port):
    """The page kept by a visit, its server back with a new build: visited
    while the old build's worker keeps the page, then once the new one has
    taken over, every file the page gets is the one of the build its version
    names, and all of them name one build."""
    new = os.path.join(proof.work, "new-build")
    shutil.copytree(proof.page, new)
    for name in [name for name in VERSIONED if name.endswith((".js", ".css"))]:
        with open(os.path.join(new, name), "a") as out:
            out.write("\n/* another build */\n")
    subprocess.run([os.path.join(ROOT, "tools", "lib", "web-finish"), new], check=True)
    builds = {build_version(page): page for page in (proof.page, new)}
    if len(builds) != 2:
        return ["a build of other files has the same version, %s" % build_version(new)]
    server = webpage.serve(new, port)
    problems = []
    try:
        browser.call("Network.enable")
        browser.call("Network.clearBrowserCache")   # as time does: only the worker keeps the old build
        for visit, waiting, expected in (("while the old build keeps the page", True, None),
                                         ("once the new build has taken over", False, build_version(new))):
            browser.events.clear()
            browser.navigate("http://127.0.0.1:%d/index.html" % port)
            waited(browser, "the page to start %s" % visit, "!!(window.korvel && window.korvel.shown)")
            problems += ["%s, %s" % (visit, problem) for problem in received(browser, builds, expected)]
            if waiting:
                waited(browser, "the new build's worker to be installed", KEPT % "waiting")
            browser.navigate("about:blank")   # no page of the old build left open
            time.sleep(1)
    except RuntimeError as error:
        problems.append(str(error))
    finally:
        server.shutdown()
        server.server_close()
    return problems


# A worker of the page's registration (active, waiting), once there is one.
KEPT = "navigator.serviceWorker.getRegistration().then(function (r) { return !!(r && r.%s); })"


def waited(browser, what, expression):
    deadline = time.monotonic() + WAIT
    while not browser.evaluate(expression, wait=True):
        if time.monotonic() > deadline:
            raise RuntimeError("waited %d s for %s" % (WAIT, what))
        time.sleep(0.1)


def received(browser, builds, expected):
    """What the page got, each file against the build its version names, all
    of one build (`expected`, where named)."""
    browser.call("Runtime.evaluate", expression="1")   # the events so far in hand
    named, problems = set(), []
    for event in [event for event in browser.events if event.get("method") == "Network.responseReceived"]:
        address = event["params"]["response"]["url"].split("/", 3)[3]
        name, _, query = address.partition("?")
        name = name or "index.html"
        body = browser.call("Network.getResponseBody", requestId=event["params"]["requestId"])
        body = base64.b64decode(body["body"]) if body["base64Encoded"] else body["body"].encode()
        version = query[2:] if query.startswith("v=") else None
        if name == "index.html":
            version = version_in(body.decode())
        if version is None:
            continue
        named.add(version)
        if version not in builds:
            problems.append("%s names no build: %s" % (name, version))
        elif read(os.path.join(builds[version], name)) != body:
            problems.append("%s?v=%s is not that build's" % (name, version))
    if len(named) != 1 or (expected and named != {expected}):
        problems.append("the page's files name the builds %s, not %s alone" % (
            " and ".join(sorted(named)) or "none", expected or "one"))
    return problems

#!/usr/bin/env python3
"""Reads a magtool html site in headless Chromium as a person would, step by
step, and prints what happened as JSON:

    html_probe.py STEPS.json

STEPS.json holds {"site": DIR, "width": 640, "height": 504, "scale": 1,
"csp": "default-src 'self'" (optional: the site is then served over http on
the loopback with that Content-Security-Policy header), "nojs": true
(optional: scripts off), "steps": [...]}, each step one of:

    {"open": "index.html"}                 the page (file:// or the server)
    {"click": "CSS selector"}              a real click on the first match
    {"hover": "CSS selector"}              the pointer moved over the first match
    {"keys": ["PAGE_DOWN", "TAB", "x"]}    keys typed into the page
    {"shot": "/path/name.png"}             a screenshot
    {"eval": "return ...;", "as": "key"}   a value read from the page
    {"pdf": "/path/name.pdf"}              the page printed to PDF
    {"axe": "/path/axe.min.js", "as": "key"}  axe-core's violations, one line a rule
    {"copy": "CSS selector", "as": "key"}  the first match's contents selected, Ctrl+C
                                           pressed, and the clipboard's text read back
    {"settle": 1}                          fonts loaded, two frames drawn
    {"sleep": 0.3}

The report has "values" (by key), "errors" (the console's errors, CSP
refusals among them), "requests" and "failed" (requests that failed).
"""
import base64
import http.server
import json
import os
import socketserver
import sys
import threading
import time

import html_chromium
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

config = json.load(open(sys.argv[1]))
site = config["site"]
report = {"values": {}, "errors": [], "requests": [], "failed": []}


def serve(folder, policy):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        def end_headers(self):
            self.send_header("Content-Security-Policy", policy)
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def log_message(self, *args):
            pass

    server = socketserver.TCPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


server = serve(site, config["csp"]) if config.get("csp") else None
base = "http://127.0.0.1:%d/" % server.server_address[1] if server else "file://" + os.path.join(site, "")

width, height = config.get("width", 640), config.get("height", 504)
driver, profile = html_chromium.start(width, height, config.get("scale", 1), not config.get("nojs"))


def settle():
    if config.get("nojs"):
        time.sleep(0.5)
        return
    driver.execute_async_script(
        "var done = arguments[0]; document.fonts.ready.then(function () {"
        " requestAnimationFrame(function () { requestAnimationFrame(done); }); });")


def log_requests():
    html_chromium.log_requests(driver, report, lambda params: params["request"]["url"].startswith(base) or
                               params["request"]["url"].startswith("file:"))


try:
    for step in config["steps"]:
        if "open" in step:
            driver.get(base + step["open"])
            settle()
        elif "click" in step:
            element = driver.find_element(By.CSS_SELECTOR, step["click"])
            driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", element)
            ActionChains(driver).move_to_element(element).click().perform()
            time.sleep(0.3)
            settle()
        elif "hover" in step:
            ActionChains(driver).move_to_element(driver.find_element(By.CSS_SELECTOR, step["hover"])).perform()
            time.sleep(0.2)
            settle()
        elif "keys" in step:
            chain = ActionChains(driver)
            for key in step["keys"]:
                chain.send_keys(getattr(Keys, key) if hasattr(Keys, key) and len(key) > 1 else key)
            chain.perform()
            time.sleep(0.2)
            settle()
        elif "shot" in step:
            settle()
            driver.save_screenshot(step["shot"])
        elif "eval" in step:
            report["values"][step["as"]] = driver.execute_script(step["eval"])
        elif "pdf" in step:
            printed = driver.execute_cdp_cmd("Page.printToPDF", {"printBackground": True})
            with open(step["pdf"], "wb") as out:
                out.write(base64.b64decode(printed["data"]))
        elif "axe" in step:
            # axe-core's rules run in the page; the violations come back by rule.
            driver.execute_script(open(step["axe"]).read())
            report["values"][step["as"]] = driver.execute_async_script(
                "var done = arguments[0];"
                "axe.run(document, {resultTypes: ['violations']}).then(function (r) {"
                " done(r.violations.map(function (v) { return v.id + ': ' + v.nodes.map(function (n) {"
                " return n.target.join(' '); }).slice(0, 5).join(', '); })); },"
                " function (e) { done(['axe failed: ' + e]); });")
        elif "copy" in step:
            driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite"]})
            driver.execute_script(
                "var r = document.createRange(); r.selectNodeContents(document.querySelector(arguments[0]));"
                "var s = getSelection(); s.removeAllRanges(); s.addRange(r);", step["copy"])
            ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
            report["values"][step["as"]] = driver.execute_async_script(
                "var done = arguments[0]; navigator.clipboard.readText().then(done,"
                " function (e) { done('clipboard: ' + e); });")
        elif "settle" in step:
            settle()
        elif "sleep" in step:
            time.sleep(step["sleep"])
    log_requests()
finally:
    html_chromium.stop(driver, profile)
    if server:
        server.shutdown()
print(json.dumps(report))

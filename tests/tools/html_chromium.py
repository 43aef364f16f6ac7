"""What the web edition's browser scripts share: Debian's headless Chromium
started through its driver with a fresh profile, and the site's requests read
from its performance log."""
import json
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start(width, height, scale=1, scripts=True):
    """The driver and its profile folder (remove it with stop)."""
    profile = tempfile.mkdtemp(prefix="orvane_chromium_")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height), "--hide-scrollbars"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if not scripts:
        options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    # The window's own frame takes rows of --window-size: the page gets exactly width x height.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})
    return driver, profile


def stop(driver, profile):
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


def log_requests(driver, report, ours_test):
    """Adds the requests whose URL ours_test accepts to report["requests"], the
    failed ones to report["failed"], and the console's errors to report["errors"]."""
    ours = {}
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        params = message.get("params", {})
        if message["method"] == "Network.requestWillBeSent":
            if ours_test(params):
                ours[params["requestId"]] = params["request"]["url"]
                report["requests"].append(params["request"]["url"])
        elif message["method"] == "Network.loadingFailed" and params.get("requestId") in ours:
            report["failed"].append(params.get("errorText", "") + " " + ours[params["requestId"]])
        elif message["method"] == "Network.responseReceived" and params.get("requestId") in ours:
            if params["response"].get("status", 200) >= 400:
                report["failed"].append("%s %s" % (params["response"]["status"], ours[params["requestId"]]))
    for entry in driver.get_log("browser"):
        if entry.get("level") == "SEVERE":
            report.setdefault("errors", []).append(entry.get("message", ""))

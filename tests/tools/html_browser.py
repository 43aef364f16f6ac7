#!/usr/bin/env python3
"""Opens a page of a magtool html site in headless Chromium through its
driver, as a reader would, and prints what happened as JSON:

    html_browser.py SITE PAGE LINK_HREF SHOTS_DIR
    html_browser.py SITE PAGE --tune TUNE_HREF

- rows.png: the page with the band's background and the skin hidden (only
  the article's text and pictures on black), for comparing text rows;
- page.png: the page as it looks;
- resting.png, hover.png: the picture link to LINK_HREF scrolled into view,
  without and with the pointer over it;
- second.png: the page reached by clicking the link whose href is LINK_HREF,
  and where the navigation bar's Back button leads from there;
- where panel and band stand in a window twice as large;
- every request made and every request that failed.

With --tune it clicks the tune link whose data-tune is TUNE_HREF and reports
what the page's <audio> element plays: its source, duration and any error.
"""
import json
import os
import sys

import html_chromium
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

site, page, link_href, shots = sys.argv[1:5]
tune_mode = link_href == "--tune"

driver, profile = html_chromium.start(640, 504)

RECT = "var r = document.getElementById(arguments[0]).getBoundingClientRect();" \
       "return [r.left, r.top, r.width, r.height];"


def settle():
    driver.execute_async_script(
        "var done = arguments[0]; document.fonts.ready.then(function () {"
        " requestAnimationFrame(function () { requestAnimationFrame(done); }); });")


AUDIO = "var a = document.getElementById('tune');" \
        "return [a.currentSrc, a.duration || 0, a.error ? a.error.code : 0, a.paused];"


def play_tune(tune_href):
    link = driver.find_element(By.CSS_SELECTOR, 'a[data-tune="%s"] > *' % tune_href)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", link)
    link.click()
    WebDriverWait(driver, 20).until(lambda d: d.execute_script(
        "var a = document.getElementById('tune'); return a.readyState >= 1 || a.error;"))
    src, duration, error, paused = driver.execute_script(AUDIO)
    return {"audio_src": src, "audio_duration": [duration], "audio_error": [error],
            "audio_paused": [1 if paused else 0]}


def log_requests():
    # The pages' own requests: those made for a document of the site (the
    # browser's own pages, such as its new tab page, are not the site's).
    html_chromium.log_requests(driver, report, lambda params: params.get("documentURL", "").startswith("file:"))


report = {"requests": [], "failed": []}
try:
    driver.get("file://" + os.path.join(site, page))
    settle()
    if tune_mode:
        report.update(play_tune(shots))
        log_requests()
        raise StopIteration
    report["band"] = driver.execute_script(RECT, "band")
    report["art"] = driver.execute_script(RECT, "art")
    report["mag"] = driver.execute_script(RECT, "mag")
    report["title"] = driver.title
    report["fonts"] = driver.execute_script(
        "var all = []; document.fonts.forEach(function (f) { all.push(f.family + ' ' + f.status); }); return all;")
    report["caption"] = driver.execute_script("return document.getElementById('caption-text').textContent;")
    driver.save_screenshot(os.path.join(shots, "page.png"))
    # The pointer over the picture link to LINK_HREF: its hover picture and caption.
    picture = driver.find_element(By.CSS_SELECTOR, 'a[href="%s"] img.p' % link_href)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", picture)
    settle()
    report["picture"] = driver.execute_script(
        "var r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", picture)
    driver.save_screenshot(os.path.join(shots, "resting.png"))
    ActionChains(driver).move_to_element(picture).perform()
    settle()
    report["hover_caption"] = driver.execute_script("return document.getElementById('caption-text').textContent;")
    driver.save_screenshot(os.path.join(shots, "hover.png"))
    ActionChains(driver).move_to_element(driver.find_element(By.ID, "nav")).perform()
    driver.execute_script("document.getElementById('band').scrollTop = 0;")
    settle()
    driver.execute_script(
        "document.getElementById('band').style.background = '#000';"
        "var skins = document.querySelectorAll('img.skin, #caption, #nav');"
        "for (var i = 0; i < skins.length; i++) skins[i].style.visibility = 'hidden';")
    settle()
    driver.save_screenshot(os.path.join(shots, "rows.png"))
    link = driver.find_element(By.CSS_SELECTOR, 'a[href="%s"] > *' % link_href)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", link)
    link.click()
    WebDriverWait(driver, 20).until(lambda d: d.current_url.endswith(link_href))
    settle()
    report["second_url"] = driver.current_url
    report["second_title"] = driver.title
    driver.save_screenshot(os.path.join(shots, "second.png"))
    driver.find_element(By.ID, "back").click()
    WebDriverWait(driver, 20).until(lambda d: d.current_url.endswith("/" + page))
    report["back_url"] = driver.current_url
    # A window twice as large: skin and band scale together to fit it.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1280, "height": 1008, "deviceScaleFactor": 1, "mobile": False})
    settle()
    report["mag_large"] = driver.execute_script(RECT, "mag")
    report["band_large"] = driver.execute_script(RECT, "band")
    log_requests()
except StopIteration:
    pass
finally:
    html_chromium.stop(driver, profile)
print(json.dumps(report))

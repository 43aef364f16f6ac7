// magtool html: the style sheet and the script every page shares.
#include "tools/magtool/html.h"


static const char kStyle[] = R"CSS(
html, body { margin: 0; padding: 0; height: 100%; overflow: hidden; background: #000; }
#nav { position: fixed; left: 0; top: 0; right: 0; height: 24px; z-index: 3; background: #111;
  font: 13px/24px sans-serif; padding: 0 8px; }
#nav a, #nav button { color: #ccd; background: none; border: 0; font: inherit; cursor: pointer;
  padding: 0 6px; text-decoration: none; }
#nav a:hover, #nav button:hover { color: #fff; }
#mag { position: absolute; left: 0; top: 24px; width: 640px; transform-origin: 0 0;
  image-rendering: pixelated; overflow: hidden; }
#mag img.skin { position: absolute; left: 0; }
#band { position: absolute; left: 0; width: 640px; overflow-x: hidden; overflow-y: auto;
  background-repeat: no-repeat; scrollbar-width: none; outline: none; }
#band::-webkit-scrollbar { display: none; }
#art { position: absolute; top: 0; width: 640px; }
.t { position: absolute; white-space: pre; margin: 0; padding: 0; transform-origin: 0 0; }
.p { position: absolute; }
.p.hi { display: none; }
a:hover .p.hi { display: inline; }
a { text-decoration: none; }
a:hover .t, a.lit .t { color: #f00 !important; }
.r { position: absolute; }
.inert { cursor: default; }
.caption { position: absolute; overflow: hidden; }
.hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); margin: 0; }
#search { position: absolute; left: 0; right: 0; top: 24px; bottom: 0; overflow: auto; color: #dde;
  font: 15px/1.4 sans-serif; padding: 16px 24px; }
#search input { font: inherit; width: 24em; }
#search a { color: #80e0ff; }
#search .hint { color: #889; }
)CSS";

static const char kScript[] = R"JS(
(function () {
  'use strict';
  function fit() {
    var mag = document.getElementById('mag');
    if (!mag) return;
    var nav = document.getElementById('nav');
    var top = nav ? nav.offsetHeight : 0;
    var w = document.documentElement.clientWidth, h = document.documentElement.clientHeight - top;
    var s = Math.min(w / 640, h / mag.offsetHeight);
    if (!(s > 0)) s = 1;
    mag.style.transform = 'scale(' + s + ')';
    mag.style.left = Math.max(0, (w - 640 * s) / 2) + 'px';
    mag.style.top = top + 'px';
  }
  // Browsers advance text their own way: a justified run is stretched back
  // to the width the layout gave it.
  function justify() {
    var runs = document.querySelectorAll('[data-fit]');
    var mag = document.getElementById('mag');
    var scale = mag ? mag.getBoundingClientRect().width / 640 : 1;
    for (var i = 0; i < runs.length; i++) {
      var e = runs[i], want = +e.getAttribute('data-fit'), mode = e.getAttribute('data-mode');
      var text = e.textContent, gaps = mode === '1' ? text.split(' ').length - 1 : text.length;
      if (gaps < 1) continue;
      var style = getComputedStyle(e);
      var property = mode === '1' ? 'wordSpacing' : 'letterSpacing';
      var now = parseFloat(style[property]) || 0;
      var have = e.getBoundingClientRect().width / (scale || 1);
      e.style[property] = (now + (want - have) / gaps) + 'px';
    }
  }
  // As in the reader: every run of the link under the pointer lights up, and
  // its caption stands in the caption box.
  function hovers() {
    var box = document.getElementById('caption-text');
    var title = box ? box.textContent : '';
    function light(link, on) {
      var group = document.querySelectorAll('a[data-link="' + link.getAttribute('data-link') + '"]');
      for (var j = 0; j < group.length; j++) group[j].classList.toggle('lit', on);
      if (box) box.textContent = on && link.getAttribute('title') ? link.getAttribute('title') : title;
    }
    var links = document.querySelectorAll('[data-link]');
    for (var i = 0; i < links.length; i++) {
      links[i].addEventListener('mouseenter', function () { light(this, true); });
      links[i].addEventListener('mouseleave', function () { light(this, false); });
    }
  }
  function tunes() {
    var audio = document.getElementById('tune');
    var links = document.querySelectorAll('a[data-tune]');
    for (var i = 0; i < links.length; i++) {
      links[i].addEventListener('click', function (event) {
        if (!audio) return;
        event.preventDefault();
        audio.src = this.getAttribute('data-tune');
        audio.play();
      });
    }
  }
  function back() {
    var button = document.getElementById('back');
    if (button) button.addEventListener('click', function () { history.back(); });
  }
  function start() {
    fit();
    back();
    hovers();
    tunes();
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(justify); else justify();
    var band = document.getElementById('band');
    if (band) band.focus();
    if (window.orvaneSearch) window.orvaneSearch();
  }
  window.addEventListener('resize', fit);
  document.addEventListener('DOMContentLoaded', start);
})();
)JS";

int html_write_site_files(const HtmlSite& site, const std::string& fontFaces)
{
    return html_write_file(site.out + "site/site.css", fontFaces + kStyle) &&
           html_write_file(site.out + "site/site.js", kScript);
}

// magtool html: the style sheet and the script every page shares.
#include "tools/magtool/html.h"


// Writes the style sheet and script that the pages share, and collects the style declarations that
// occur more than once. html_count_page_classes keeps its tally, class names and finished rules in
// HtmlSite; html_write_site_files puts those rules into site.css, so it has to run after the last
// count. In the browser a page shows either #mag, laid out 640 pixels wide, or #read, the flowing
// text. A class mag or read on the html element chooses between them, and without one a window
// under 640 pixels gets #read.
static const char kStyle[] = R"CSS(
html, body { margin: 0; padding: 0; background: #000; }
#nav { position: fixed; left: 0; top: 0; right: 0; min-height: 24px; z-index: 3; background: #111;
  font: 14px/24px sans-serif; padding: 0 8px; }
#nav a, #nav button { color: #dde; background: none; border: 0; font: inherit; cursor: pointer;
  padding: 0 6px; text-decoration: none; }
#nav a:hover, #nav button:hover { color: #fff; }
#nav audio { height: 24px; max-width: 100%; vertical-align: top; }
#mag { position: absolute; left: 50%; margin-left: -320px; top: 24px; width: 640px; transform-origin: 0 0;
  image-rendering: pixelated; overflow: hidden; }
#mag img.skin { position: absolute; left: 0; }
#band { position: absolute; left: 0; width: 640px; overflow-x: hidden; overflow-y: auto;
  background-repeat: no-repeat; scrollbar-width: none; outline: none; }
#band::-webkit-scrollbar { display: none; }
#art { position: absolute; top: 0; width: 640px; }
.t { position: absolute; white-space: pre; margin: 0; padding: 0; transform-origin: 0 0; z-index: 1; }
.p { position: absolute; user-select: none; }
.p.hi { display: none; }
a:hover .p.hi, a:focus .p.hi { display: inline; }
a { text-decoration: none; }
a:hover .t, a.lit .t { color: #f00 !important; }
a:focus { outline: none; }
a:focus-visible .t, a:focus-visible .p { outline: 2px solid #ffd400; outline-offset: 1px; }
.r { position: absolute; }
.masks { position: absolute; left: 0; top: 0; }
.nl { position: absolute; left: 0; top: 0; white-space: pre; pointer-events: none; }
.inert { cursor: default; }
.caption { position: absolute; overflow: hidden; user-select: none; }
.pb { position: absolute; z-index: 2; margin: 0; padding: 0; border: 0; background: transparent; cursor: pointer; }
.pb:focus-visible { outline: 2px solid #ffd400; }
.hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); margin: 0;
  user-select: none; }
#read { display: none; box-sizing: border-box; max-width: 44em; margin: 0 auto; padding: 32px 16px 48px;
  font-size: 18px; line-height: 1.55; color: #e8e8e8; overflow-wrap: break-word; }
#read h1 { font-size: 1.75em; line-height: 1.2; }
#read h2 { font-size: 1.4em; line-height: 1.25; }
#read h3 { font-size: 1.15em; }
#read p.pic { text-align: center; }
#read img { max-width: 100%; height: auto; }
#read a { text-decoration: underline; }
@media (max-width: 639px) {
  html:not(.mag) #mag { display: none; }
  html:not(.mag) #read { display: block; }
  html:not(.mag) #nav { position: static; }
}
html.read #mag { display: none; }
html.read #read { display: block; }
html.read #nav { position: static; }
@media print {
  html, body { background: #fff; }
  #nav, #mag { display: none !important; }
  #read { display: block !important; max-width: none; color: #000; padding: 0; }
  #read span, #read a { color: #000 !important; }
}
#search { position: absolute; left: 0; right: 0; top: 24px; bottom: 0; overflow: auto; color: #dde;
  font: 16px/1.4 sans-serif; padding: 16px 24px; }
#search input { font: inherit; width: 24em; max-width: 100%; }
#search a { color: #80e0ff; }
#search .hint { color: #aab; }
)CSS";

// The stored view is applied at once, the rest waits for the document. reading() asks for the
// computed display, so it is right whether a class or the window width chose the view. Runs are
// justified once the fonts are ready, as widths measured in a fallback font would be wrong: a run
// 580 wide that should be 600 gets 2 pixels more in each of 10 gaps. playlist is null unless the
// list is playing, and step() loops a tune only then. With three tunes and none playing, step(1)
// picks index 0 and step(-1) index 2.
static const char kScript[] = R"JS(
(function () {
  'use strict';
  var root = document.documentElement;
  try {
    var chosen = localStorage.getItem('orvane-view');
    if (chosen === 'read' || chosen === 'mag') root.classList.add(chosen);
  } catch (e) {}
  function byId(id) { return document.getElementById(id); }
  function reading() {
    var read = byId('read');
    return !read || getComputedStyle(read).display !== 'none';
  }
  // The magazine fits the window, never smaller than its own size: browser
  // zoom grows it, and a window too small for it gets the reading view.
  function fit() {
    var mag = byId('mag');
    if (!mag || reading()) return;
    var nav = byId('nav');
    var top = nav ? nav.offsetHeight : 0;
    var w = root.clientWidth, h = root.clientHeight - top;
    var s = Math.max(1, Math.min(w / 640, h / mag.offsetHeight));
    if (!(s > 0)) s = 1;
    mag.style.transform = 'scale(' + s + ')';
    mag.style.marginLeft = '0';
    mag.style.left = Math.max(0, (w - 640 * s) / 2) + 'px';
    mag.style.top = top + 'px';
  }
  // Browsers advance text their own way: a justified run is stretched back
  // to the width the layout gave it.
  function fitRun(e) {
    var mag = byId('mag');
    var scale = mag ? mag.getBoundingClientRect().width / 640 : 1;
    var want = +e.getAttribute('data-fit'), mode = e.getAttribute('data-mode');
    // A line's last run ends in its line break, which takes no spacing.
    var text = e.textContent.replace(/\n$/, ''), gaps = mode === '1' ? text.split(' ').length - 1 : text.length;
    if (gaps < 1) return;
    var style = getComputedStyle(e);
    var property = mode === '1' ? 'wordSpacing' : 'letterSpacing';
    var now = parseFloat(style[property]) || 0;
    var have = e.getBoundingClientRect().width / (scale || 1);
    e.style[property] = (now + (want - have) / gaps) + 'px';
  }
  function justify() {
    var runs = document.querySelectorAll('[data-fit]');
    for (var i = 0; i < runs.length; i++) fitRun(runs[i]);
  }
  // As in the reader: every run of the link under the pointer (or focused)
  // lights up, and its caption stands in the caption box.
  function hovers() {
    var box = byId('caption-text');
    var title = box ? box.textContent : '', width = box ? box.getAttribute('data-fit') : '';
    function light(link, on) {
      var group = document.querySelectorAll('#mag [data-link="' + link.getAttribute('data-link') + '"]');
      for (var j = 0; j < group.length; j++) group[j].classList.toggle('lit', on);
      if (!box) return;
      // Title and captions are spaced to the width the reader draws them.
      var caption = on && link.getAttribute('title');
      box.textContent = caption || title;
      box.setAttribute('data-fit', caption ? link.getAttribute('data-caption-fit') || '0' : width);
      if (caption && !link.getAttribute('data-caption-fit')) box.style.letterSpacing = '';
      else fitRun(box);
    }
    var links = document.querySelectorAll('#mag [data-link]');
    for (var i = 0; i < links.length; i++) {
      links[i].addEventListener('mouseenter', function () { light(this, true); });
      links[i].addEventListener('mouseleave', function () { light(this, false); });
      links[i].addEventListener('focus', function () { light(this, true); follow(this); });
      links[i].addEventListener('blur', function () { light(this, false); });
    }
  }
  // ---- Turning the band's pages as the reader does ----
  function band() { return byId('band'); }
  function stops() {
    var b = band();
    return b ? b.getAttribute('data-stops').split(' ').map(Number) : [0];
  }
  function lineTops() {
    var tops = {}, runs = document.querySelectorAll('#art .t');
    for (var i = 0; i < runs.length; i++) tops[runs[i].offsetTop] = 1;
    return Object.keys(tops).map(Number).sort(function (a, b) { return a - b; });
  }
  function scrollTo(y) { var b = band(); if (b) b.scrollTop = Math.max(0, y); }
  function after(list, y) {
    for (var i = 0; i < list.length; i++) if (list[i] > y + 1) return list[i];
    return list[list.length - 1];
  }
  function before(list, y) {
    for (var i = list.length - 1; i >= 0; i--) if (list[i] < y - 1) return list[i];
    return list[0];
  }
  function at() { var b = band(); return b ? b.scrollTop : 0; }
  function pageDown() { scrollTo(after(stops(), at())); }
  function pageUp() { scrollTo(before(stops(), at())); }
  function lineDown() { var s = stops(); scrollTo(Math.min(after(lineTops(), at()), s[s.length - 1])); }
  function lineUp() { scrollTo(before(lineTops(), at())); }
  // The band shows the page holding the focused link.
  function follow(link) {
    var b = band(), piece = link.firstElementChild;
    if (!b || !piece || reading()) return;
    var top = piece.offsetTop, bottom = top + piece.offsetHeight;
    if (top >= b.scrollTop && bottom <= b.scrollTop + b.clientHeight) return;
    var page = 0, list = stops();
    for (var i = 0; i < list.length; i++) if (list[i] <= top) page = list[i];
    scrollTo(page);
  }
  function go(href) { if (href) location.href = href; }
  function keys(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var tag = event.target && event.target.tagName;
    if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return;
    var find = byId('find');
    var done = true;
    if (event.key === 'Backspace') history.back();
    else if (event.key === 'F3' || event.key === '/') go(find && find.href);
    else if (reading() || !band()) done = false;
    else if (event.key === 'PageDown' || event.key === 'ArrowRight') pageDown();
    else if (event.key === 'PageUp' || event.key === 'ArrowLeft') pageUp();
    else if (event.key === 'ArrowDown') lineDown();
    else if (event.key === 'ArrowUp') lineUp();
    else if (event.key === 'Home') scrollTo(0);
    else if (event.key === 'End') { var s = stops(); scrollTo(s[s.length - 1]); }
    else done = false;
    if (done) event.preventDefault();
  }
  // ---- Music ----
  var playlist = null;
  function audio() { return byId('tune'); }
  // The issue's module list in the reader's order, else the page's own tunes.
  function tunes() {
    var mag = byId('mag'), list = mag && mag.getAttribute('data-tunes');
    if (list) return list.split(' ');
    var all = [], links = document.querySelectorAll('#mag a[data-tune]');
    for (var i = 0; i < links.length; i++)
      if (all.indexOf(links[i].getAttribute('data-tune')) < 0) all.push(links[i].getAttribute('data-tune'));
    return all;
  }
  function play(src, loop) {
    var a = audio();
    if (!a || !src) return;
    a.loop = loop;
    a.src = src;
    a.play();
  }
  function silence() {
    var a = audio();
    playlist = null;
    if (a) { a.pause(); a.removeAttribute('src'); a.load(); }
  }
  function step(by) {
    var all = tunes(), a = audio();
    if (!all.length || !a) return;
    var now = all.indexOf(a.getAttribute('src'));
    play(all[((now < 0 ? (by > 0 ? -1 : 0) : now) + by + all.length) % all.length], playlist === null);
  }
  function startPlaylist() {
    var all = tunes();
    if (!all.length) return;
    playlist = 0;
    play(all[0], false);
  }
  function tuneLinks() {
    var links = document.querySelectorAll('a[data-tune]');
    for (var i = 0; i < links.length; i++) {
      links[i].addEventListener('click', function (event) {
        if (!audio()) return;
        event.preventDefault();
        playlist = null;
        play(this.getAttribute('data-tune'), true);
      });
    }
    var a = audio();
    if (a) a.addEventListener('ended', function () {
      var all = tunes();
      if (playlist !== null && all.length) { playlist = (playlist + 1) % all.length; play(all[playlist], false); }
    });
  }
  // ---- The panel's buttons and the music links, with the reader's action codes ----
  function buttons() {
    var actions = {
      1: function () { go(document.querySelector('#nav a').href); },
      2: function () { var help = byId('help'); go(help && help.href); },
      3: function () { step(1); }, 4: function () { step(-1); },
      5: lineUp, 6: lineDown, 7: pageUp, 8: pageDown,
      9: function () { play(tunes()[0], true); }, 10: function () { play(tunes()[1], true); },
      11: function () { play(tunes()[2], true); }, 12: function () { play(tunes()[3], true); },
      13: silence, 14: startPlaylist
    };
    var all = document.querySelectorAll('[data-action]');
    for (var i = 0; i < all.length; i++) {
      all[i].addEventListener('click', function (event) {
        var act = actions[this.getAttribute('data-action')];
        event.preventDefault();
        if (act) act();
      });
    }
  }
  function back() {
    var link = byId('back');
    if (link) link.addEventListener('click', function (event) {
      if (history.length > 1) { event.preventDefault(); history.back(); }
    });
  }
  function toggle() {
    var button = byId('view');
    if (!button) return;
    function label() { button.textContent = reading() ? 'Magazine view' : 'Reading view'; }
    button.addEventListener('click', function () {
      var next = reading() ? 'mag' : 'read';
      root.classList.remove('read', 'mag');
      root.classList.add(next);
      try { localStorage.setItem('orvane-view', next); } catch (e) {}
      label();
      fit();
      justify();
    });
    label();
    if (!byId('mag') && !byId('read')) button.hidden = true;
  }
  function start() {
    fit();
    back();
    toggle();
    hovers();
    tuneLinks();
    buttons();
    document.addEventListener('keydown', keys);
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(justify); else justify();
    if (window.orvaneSearch) window.orvaneSearch();
  }
  window.addEventListener('resize', function () { fit(); });
  document.addEventListener('DOMContentLoaded', start);
})();
)JS";

// Gives a class to a declaration string on its second occurrence, so that one used once adds
// nothing to the shared sheet. Occurrences are counted, not pages: the same string twice in one
// call is enough. Strings are compared exactly, so a different space or order makes a different
// declaration. The counts carry over from call to call in the site, and no lock is taken here, so
// calls for one site must not overlap.
void html_count_page_classes(HtmlSite* site, const std::vector<std::string>& declarations)
{
    // The order of the list matters, because classes are numbered in the order in which
    // declarations reach their second use.
    for (const std::string& d : declarations) {
        // The count is raised first, whatever follows. At 1 the declaration is still single, at 2
        // it gets its class, and from 3 on it already has one. Testing for exactly 2 therefore
        // adds each rule once. The lookup also passes over a declaration that was given a name in
        // some other way, which would otherwise be renamed here and leave its earlier rule behind.
        if (++site->classUses[d] != 2 || site->sharedClasses.count(d))
            continue;
        // The size before the insertion is the next free number: the first shared declaration
        // becomes g0, the second g1. The name is built in its own statement because indexing the
        // map with a new key enlarges it, and the number must be read before that. Names stay
        // unique as long as entries are never removed from the map.
        std::string name = "g" + std::to_string(site->sharedClasses.size());
        // From here on the declaration can be looked up by its text to find the class that stands
        // for it.
        site->sharedClasses[d] = name;
        // The declaration goes between the braces unchanged, so "color:#fff" as the first one
        // gives .g0{color:#fff}. It must be the inside of a rule, without selector or braces; a
        // closing brace in it would end the rule early. Rules are appended in the order of their
        // numbers.
        site->sharedCss += "." + name + "{" + d + "}\n";
    }
}

// Returns nonzero only if both files were written. The site is read and not changed, so a class
// added after this call is missing from the sheet until the call is made again.
int html_write_site_files(const HtmlSite& site, const std::string& fontFaces)
{
    // A style sheet's url() is resolved against the sheet itself, so this names site/band.png,
    // whatever folder the page is in. Without a skin the rule is left out and the band shows no
    // picture of its own.
    std::string band = site.skin ? "#band { background-image: url(\"band.png\"); }\n" : "";
    // The order matters to the cascade: where selectors weigh the same, the later rule wins. A
    // shared class such as .g0 can therefore override what .t sets in kStyle, but not what an id
    // selector such as #art sets. fontFaces, being a std::string, also lets the character arrays
    // be joined with plus. If the sheet cannot be written, the && stops there and the script is
    // not attempted.
    return html_write_file(site.out + "site/site.css", fontFaces + kStyle + band + site.sharedCss) &&
           html_write_file(site.out + "site/site.js", kScript);
}

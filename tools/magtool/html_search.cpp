// magtool html: the search page and the index it reads. The index is a
// classic script, so the page works from file:// without a server.
#include "tools/magtool/html.h"

#include <cstdio>

// Turns the search entries into a JavaScript array, appends the script that queries it, and writes
// both as site/search-index.js, followed by the page search.html that loads them. Strings from the
// entries pass through js_string, so their text cannot break the array literal. In the browser the
// script only defines window.orvaneSearch; the search starts when the shared site script calls
// that function after the document has loaded.
static std::string js_string(const std::string& utf8)
{
    std::string out = "\"";
    // The byte has to be unsigned: as a negative char, a UTF-8 byte from 0x80 up would pass the
    // test below 0x20 and be escaped. Such bytes are copied as they are, so sequences stay whole.
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == '<' || c == '>') {
            char buffer[8];
            snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// The reader's rules: "t:", "a:" and "k:" restrict the query to the title,
// author or keywords of the articles of search.lst; any other query counts
// the fields holding it. Full text is searched too, in every page.
static const char kSearchScript[] = R"JS(
window.orvaneSearch = function () {
  'use strict';
  var form = document.getElementById('search-form'), input = document.getElementById('query');
  var list = document.getElementById('results'), total = document.getElementById('total');
  if (!form || !input) return;
  function has(text, term) {
    return term.length > 0 && text.toLowerCase().indexOf(term.toLowerCase()) >= 0;
  }
  function score(entry, query) {
    if (!entry.listed) return 0;
    var fields = { 't:': [entry.title], 'a:': [entry.author], 'k:': [entry.keywords] }[query.slice(0, 2)];
    var term = fields ? query.slice(2) : query;
    fields = fields || [entry.author, entry.title, entry.keywords];
    var n = 0;
    for (var i = 0; i < fields.length; i++) if (has(fields[i], term)) n++;
    return n;
  }
  function add(entry, note) {
    var item = document.createElement('li'), link = document.createElement('a');
    link.href = entry.page;
    link.textContent = entry.title || entry.page;
    item.appendChild(link);
    item.appendChild(document.createTextNode(' ' + note));
    list.appendChild(item);
  }
  function run(query) {
    list.textContent = '';
    var found = 0, i, shown = {}, scored = [];
    for (i = 0; i < ORVANE_INDEX.length; i++) {
      var s = score(ORVANE_INDEX[i], query);
      if (s > 0) { scored.push({ entry: ORVANE_INDEX[i], score: s, at: i }); shown[i] = 1; }
    }
    // Best score first, as the reader lists them; equal scores keep the index order.
    scored.sort(function (a, b) { return b.score - a.score || a.at - b.at; });
    for (i = 0; i < scored.length; i++) { add(scored[i].entry, 'with score ' + scored[i].score); found++; }
    var plain = /^[tak]:/.test(query) ? '' : query;
    for (i = 0; i < ORVANE_INDEX.length; i++) {
      if (!shown[i] && has(ORVANE_INDEX[i].text, plain)) { add(ORVANE_INDEX[i], 'in the text'); found++; }
    }
    total.textContent = 'Found total ' + found + ' results!';
  }
  // The query in the address's fragment: any text, even one that is not
  // valid percent-encoding.
  function fromHash() {
    var text = location.hash.slice(1);
    try { text = decodeURIComponent(text); } catch (e) {}
    return text;
  }
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    run(input.value);
    if (history.replaceState) history.replaceState(null, '', '#' + encodeURIComponent(input.value));
  });
  function fromAddress() {
    if (location.hash.length > 1) {
      input.value = fromHash();
      run(input.value);
    }
  }
  window.addEventListener('hashchange', fromAddress);
  fromAddress();
};
)JS";

int html_write_search(const HtmlSite& site, const std::vector<HtmlSearchEntry>& entries)
{
    // Newest first, as the reader keeps the list: the last of search.lst leads.
    std::string index = "var ORVANE_INDEX = [\n";
    // The test reads i before lowering it, so three entries run as 2, 1, 0 and an empty list is
    // skipped without wrapping. Entry 0 comes last, which is why it alone gets no comma.
    for (size_t i = entries.size(); i-- > 0;) {
        const HtmlSearchEntry& e = entries[i];
        // The link is made relative to search.html, since the browser resolves it against the page
        // and not against the script's folder. An entry with listed 0 always scores 0 and can be
        // found only through its text.
        index += "{page:" + js_string(html_relative("search.html", e.page)) + ",title:" + js_string(e.title) + ",author:" + js_string(e.author) +
                 ",keywords:" + js_string(e.keywords) + ",listed:" + (e.listed ? "1" : "0") +
                 ",text:" + js_string(e.text) + "}" + (i ? ",\n" : "\n");
    }
    index += "];\n";
    // The script follows the array it reads. A query "moon" scores 3 when author, title and
    // keywords all hold it; "t:moon" scores 1 at most and skips the text pass. A bare "t:" finds
    // nothing, because an empty term never matches.
    index += kSearchScript;
    if (!html_write_file(site.out + "site/search-index.js", index))
        return 0;

    std::string page = html_page_head({"search.html", "Search", site.lang, "Search the articles of the issue", ""});
    page += "<body>\n" + html_navigation(site, "search.html");
    // The script looks up the ids search-form, query, results and total, so they must change
    // together in both places.
    page += "<main id=\"search\">\n<h1>Search</h1>\n"
            "<form id=\"search-form\" action=\"search.html\"><p><label for=\"query\">Words:</label> "
            "<input id=\"query\" name=\"q\" type=\"search\" maxlength=\"60\"> "
            "<button type=\"submit\">Find</button></p></form>\n"
            "<p class=\"hint\">t:word searches the titles, a:word the authors, k:word the keywords; "
            "anything else searches all three and the text of every article.</p>\n"
            "<ul id=\"results\"></ul>\n<p id=\"total\"></p>\n</main>\n"
            "<script src=\"site/search-index.js\"></script>\n</body>\n</html>\n";
    return html_write_file(site.out + "search.html", page);
}

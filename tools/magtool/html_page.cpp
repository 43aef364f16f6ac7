// magtool html: one laid-out article as a page. Every run of text is a
// span placed where the layout model puts it, inside the panel's skin.
#include "tools/magtool/html.h"

#include "articles/art.h"
#include "text/ttfengine.h"
#include "tools/magtool/art_model.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

static const double kPointPx = 96.0 / 72.0;
// The bitmap font's 8-pixel cells, in the monospace stack.
static const double kFixedSizePx = 13.3;

static std::string px(double v)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.6g", v);
    std::string s = buffer;
    return s == "0" ? s : s + "px";
}

static std::string colour_css(uint32_t colour)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "#%06x", (unsigned)(colour & 0xFFFFFF));
    return buffer;
}

std::string HtmlPageStyles::of(const std::string& declarations)
{
    if (shared) {
        auto common = shared->find(declarations);
        if (common != shared->end())
            return common->second;
    }
    auto found = classes.find(declarations);
    if (found != classes.end())
        return found->second;
    std::string name = "s" + std::to_string(classes.size());
    classes[declarations] = name;
    css += "." + name + "{" + declarations + "}\n";
    return name;
}

// Text in one face: its top, placed so that the baseline falls on row y,
// and its look. Apart, the look is one class of many pages' runs.
struct TextStyle {
    std::string top, look;
};

// A face's ":MSK:" palette as an SVG filter on the browser's coverage: each
// level of the reader's renderer (0, 1..84, 85..169, 170..254, 255 of 255)
// gets the ink its class draws: none, half tone, or solid. The filter's name
// says the palette; "" for the default palette, which needs none.
static std::string mask_filter(const char* faceName, int bold)
{
    int palette[5];
    if (!faceName || !ttf_face_palette(faceName, palette))
        return "";
    std::string name = "m";
    for (int v : palette)
        name += std::to_string(v);
    if (name == "m01234")
        return "";
    return name + (bold ? "b" : "");
}

// The SVG filter of mask_filter's name: a table of the 256 coverages.
static std::string mask_filter_element(const std::string& name)
{
    bool bold = name.back() == 'b';
    std::string table;
    for (int coverage = 0; coverage < 256; coverage++) {
        int level = coverage == 0 ? 0 : coverage == 255 ? 4 : 1 + coverage * 3 / 255;
        int v = name[1 + level] - '0';
        bool solid = bold ? v >= 2 : v >= 3;
        table += (coverage ? " " : "") + std::string(solid ? "1" : v == 1 || v == 2 ? ".5" : "0");
    }
    return "<filter id=\"" + name +
           "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" color-interpolation-filters=\"sRGB\">"
           "<feComponentTransfer><feFuncA type=\"discrete\" tableValues=\"" + table +
           "\"/></feComponentTransfer></filter>";
}

static TextStyle text_style(const Art* art, const GlyphSet* face, int y, std::set<std::string>* masks)
{
    const char* name = art_model_face_name(art, face);
    double size = face ? (face->char_height < 1 ? 1 : face->char_height) * kPointPx : kFixedSizePx;
    int ascent = 0, descent = 0;
    html_face_metrics(name, size, &ascent, &descent);
    std::string family = html_face_family(name);
    std::string css = "line-height:" + px(ascent + descent) + ";font-size:" + px(size) +
                      ";font-family:" + (family.empty() ? "m" : family) + (face ? "" : ",monospace");
    if (face && face->bold)
        css += ";font-weight:bold";
    if (face && face->italic)
        css += ";font-style:italic";
    if (face && face->underline)
        css += ";text-decoration:underline";
    if (face && face->char_width != face->char_height && face->char_height > 0)
        css += ";transform:scaleX(" + std::to_string((double)face->char_width / face->char_height) + ")";
    std::string mask = face ? mask_filter(name, face->bold) : "";
    if (!mask.empty()) {
        css += ";filter:url(#" + mask + ")";
        masks->insert(mask);
    }
    return {"top:" + px(y - ascent), css};
}

// Where the page puts an item of the article. A one-column article is one
// long column. A two-column article is shown as the reader shows it, page by
// page: each page of the layout (from one page stop to the next) beside the
// next, in spreads one band high, one below the other.
struct Placement {
    int dx, dy;
};

static const int kRightColumnX = 320;

static bool in_spreads(const Art* art, const HtmlSite& site)
{
    return art->columns && art->pageStopCount > 1 && site.bandHeight > 0;
}

static Placement placement(const Art* art, const HtmlSite& site, int top)
{
    if (!in_spreads(art, site))
        return {0, 0};
    int page = 0;
    while (page + 1 < art->pageStopCount && art->pageStops[page + 1] <= top)
        page++;
    return {(page % 2) * kRightColumnX, (page / 2) * site.bandHeight - art->pageStops[page]};
}

static int article_height(const Art* art, const HtmlSite& site)
{
    // The band turns to the last stop as the reader does: there is room below it.
    if (!in_spreads(art, site))
        return std::max({art->contentHeight, 1, art->pageStopCount > 1 ? art->pageStops[art->pageStopCount - 1] + site.bandHeight : 0});
    return (art->pageStopCount + 1) / 2 * site.bandHeight;
}

// The band's page stops as the page's keys turn them: the reader's stops,
// or one spread after the other.
static std::string page_stops(const Art* art, const HtmlSite& site)
{
    std::string stops;
    if (in_spreads(art, site)) {
        for (int page = 0; page < art->pageStopCount; page += 2)
            stops += (stops.empty() ? "" : " ") + std::to_string(page / 2 * site.bandHeight);
        return stops;
    }
    for (int i = 0; i < art->pageStopCount; i++)
        stops += (i ? " " : "") + std::to_string(art->pageStops[i]);
    return stops.empty() ? "0" : stops;
}

static const HtmlLink* link_of(const HtmlPageContext& context, int isLink, int linkId)
{
    if (!isLink || linkId < 0 || linkId >= (int)context.links.size())
        return nullptr;
    return &context.links[linkId];
}

// What a link is called where its own text says nothing (a picture without ALT).
static std::string link_name(const HtmlLink& link)
{
    if (!link.caption.empty())
        return link.caption;
    if (!link.article.empty())
        return html_utf8_face(link.article.c_str(), nullptr);
    return html_url_decode(link.href);
}

// What the script does when a link is followed: play its tune, or a panel action.
static std::string link_acts(const HtmlLink& link)
{
    if (link.action)
        return " role=\"button\" data-action=\"" + std::to_string(link.action) + "\"";
    return link.audio.empty() ? "" : " data-tune=\"" + html_escape(link.audio) + "\"";
}

// The opening of a link around an element, and its close; inert links are
// spans. Only the first piece of a link is a stop of the Tab key.
static std::string link_open(const HtmlLink* link, int linkId, bool first)
{
    if (!link)
        return "";
    std::string caption = link->caption.empty() ? "" : " title=\"" + html_escape(link->caption) + "\"";
    if (!caption.empty() && link->captionWidth > 0)
        caption += " data-caption-fit=\"" + std::to_string(link->captionWidth) + "\"";
    std::string group = " data-link=\"" + std::to_string(linkId) + "\"";
    if (link->href.empty())
        return "<span class=\"inert\"" + group + caption + ">";
    return "<a href=\"" + html_escape(link->href) + "\"" + group + caption + link_acts(*link) +
           (first ? "" : " tabindex=\"-1\"") + ">";
}

static std::string link_close(const HtmlLink* link)
{
    return !link ? "" : link->href.empty() ? "</span>" : "</a>";
}

// Builds one page: the magazine view's elements, the reading view's, and
// the classes of the page's own style sheet.
struct PageBuild {
    const HtmlSite& site;
    const Art* art;
    const HtmlPageContext& context;
    HtmlPageStyles& styles;
    std::set<int> linksMet;
    std::set<std::string> masks;   // the mask filters the page's text uses
    bool first_of(int linkId) { return linksMet.insert(linkId).second; }
};

// Returns where the run's text ends in out, or npos when the run is not written.
static size_t put_run(std::string& out, PageBuild& b, const TextRun* run, Placement at)
{
    std::string text = html_utf8_face(run->text, art_model_face_name(b.art, run->face));
    if (text.find_first_not_of(' ') == std::string::npos && !run->isLink)
        return std::string::npos;
    TextStyle face = text_style(b.art, run->face, run->y + at.dy, &b.masks);
    std::string place = "left:" + px(run->x + at.dx) + ";" + face.top;
    if (run->justifyMode == 1 && run->spaceExtra != 0)
        place += ";word-spacing:" + px(run->spaceExtra);
    if (run->justifyMode == 2 && run->letterExtra != 0)
        place += ";letter-spacing:" + px(run->letterExtra);
    std::string look = face.look + ";color:" + colour_css(run->colour);
    // Every run keeps the width the layout gave it (site.js): justified runs by
    // their spaces, the others by their letter gaps, as the reader spaces them.
    std::string fit = " data-fit=\"" + std::to_string(run->width) + "\" data-mode=\"" +
                      (run->justifyMode == 1 ? "1" : "2") + "\"";
    const HtmlLink* link = link_of(b.context, run->isLink, run->linkId);
    out += link_open(link, run->linkId, link && b.first_of(run->linkId)) + "<span class=\"t " + b.styles.of(place) + " " +
           b.styles.of(look) + "\"" + fit + ">" + html_escape(text);
    size_t end = out.size();
    out += "</span>" + link_close(link) + "\n";
    return end;
}

// A line's runs, and what a copy of them takes from the page: a space
// between runs the layout set apart, a line break at the end of the line's
// last run. Neither is drawn (a run's last line break makes no new line, and
// the runs are placed by hand), but a selection holds them.
static void put_line(std::string& out, PageBuild& b, const ArtLine* line, Placement at)
{
    size_t last = std::string::npos;
    for (const TextRun *run = line->runs, *previous = nullptr; run; previous = run, run = run->next) {
        if (previous && html_runs_apart(previous, run))
            out += "<span class=\"nl\"> </span>";
        size_t end = put_run(out, b, run, at);
        if (end != std::string::npos)
            last = end;
    }
    if (last != std::string::npos)
        out.insert(last, 1, '\n');
}

static std::string picture_file(const Art* art, const Pix* pix, const HtmlPageContext& context)
{
    int index = 0;
    for (const PictureCacheEntry* e = art->pictureCache; e; e = e->next, index++)
        if (&e->pix == pix)
            return index < (int)context.pictureFiles.size() ? context.pictureFiles[index] : "";
    return "";
}

static std::string picture_alt(const HtmlLink* link)
{
    return link ? link_name(*link) : "";
}

static void put_picture(std::string& out, PageBuild& b, const ArtPicture* pic, Placement at)
{
    const HtmlLink* link = link_of(b.context, pic->isLink, pic->linkId);
    std::string alt = picture_alt(link);
    std::string place = b.styles.of("left:" + px(pic->x + at.dx) + ";top:" + px(pic->y + at.dy));
    std::string base = picture_file(b.art, pic->basePix, b.context);
    std::string hover = pic->hasHover && pic->alterPix ? picture_file(b.art, pic->alterPix, b.context) : "";
    auto image = [&](const std::string& file, const char* cls, const Pix* pix, const std::string& text) {
        return "<img class=\"" + std::string(cls) + " " + place + "\" src=\"" +
               html_escape(html_relative(b.context.page, file)) + "\" alt=\"" + html_escape(text) + "\" width=\"" +
               std::to_string(pix->width) + "\" height=\"" + std::to_string(pix->height) + "\">";
    };
    out += link_open(link, pic->linkId, link && b.first_of(pic->linkId)) + image(base, "p", pic->basePix, alt);
    if (!hover.empty() && link)
        out += image(hover, "p hi", pic->alterPix, "");
    out += link_close(link) + "\n";
}

// A rule of the reader's line walk: one pixel wide, both ends included.
static void put_rule(std::string& out, PageBuild& b, const ArtRule* rule, Placement at)
{
    double dx = rule->x2 - rule->x1, dy = rule->y2 - rule->y1;
    int x1 = rule->x1 + at.dx, x2 = rule->x2 + at.dx, y1 = rule->y1 + at.dy, y2 = rule->y2 + at.dy;
    std::string colour = colour_css(rule->colour);
    std::string style;
    if (dx == 0 || dy == 0) {
        int left = std::min(x1, x2), top = std::min(y1, y2);
        style = "left:" + px(left) + ";top:" + px(top) + ";width:" + px(std::fabs(dx) + 1) + ";height:" +
                px(std::fabs(dy) + 1) + ";background:" + colour;
    } else {
        double length = std::sqrt(dx * dx + dy * dy) + 1;
        double angle = std::atan2(dy, dx) * 180.0 / M_PI;
        style = "left:" + px(x1) + ";top:" + px(y1) + ";width:" + px(length) + ";height:1px;background:" + colour +
                ";transform-origin:0 0;transform:rotate(" + std::to_string(angle) + "deg)";
    }
    out += "<div class=\"r " + b.styles.of(style) + "\"></div>\n";
}

static std::string title_text(const Art* art)
{
    return art->title ? html_utf8_face(art->title, art_model_face_name(art, art->titleFace)) : "";
}

// The caption box: the title, where the reader draws it (on the box's
// baseline less the title face's descent); hovering a link shows its
// caption there instead (site.js).
static std::string caption_box(PageBuild& b)
{
    const HtmlSite& site = b.site;
    if (!site.hasCaption)
        return "";
    std::string style = "left:" + px(site.caption[0]) + ";top:" + px(site.caption[1]) + ";width:" +
                        px(site.caption[2]) + ";height:" + px(site.caption[3]);
    std::string text;
    if (b.art->title) {
        int baseline = site.caption[3] - art_caption_descent(b.art);
        TextStyle face = text_style(b.art, b.art->titleFace, baseline, &b.masks);
        // As wide as the reader draws it (site.js spaces its letters).
        int width = art_caption_text_width(const_cast<Art*>(b.art), b.art->title);
        text = "<span class=\"t " + b.styles.of("left:0;" + face.top) + " " +
               b.styles.of(face.look + ";color:" + colour_css(b.art->titleColour)) + "\" id=\"caption-text\"" +
               " data-fit=\"" + std::to_string(width) + "\" data-mode=\"2\">" +
               html_escape(title_text(b.art)) + "</span>";
    }
    return "<div class=\"caption " + b.styles.of(style) + "\" id=\"caption\" aria-hidden=\"true\">" + text + "</div>\n";
}

// An item of the article in reading order: its top in the layout.
struct Item {
    int top;
    const ArtLine* line;
    const ArtPicture* picture;
    const ArtRule* rule;
};

static std::vector<Item> items_in_order(const Art* art)
{
    std::vector<Item> items;
    for (const ArtPicture* pic : art_oldest_first(art->pictures))
        items.push_back({pic->y, nullptr, pic, nullptr});
    for (const ArtRule* rule : art_oldest_first(art->rules))
        items.push_back({std::min(rule->y1, rule->y2), nullptr, nullptr, rule});
    for (const ArtLine* line : art_oldest_first(art->lines))
        items.push_back({line->y, line, nullptr, nullptr});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.top < b.top; });
    return items;
}

// ---- The reading view ----------------------------------------------------------------

static int run_size(const TextRun* run)
{
    return run->face ? run->face->char_height : 10;
}

static bool blank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

static std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The size most of the article's letters have: the body text.
static int body_size(const Art* art)
{
    std::map<int, size_t> letters;
    for (const ArtLine* line : art_oldest_first(art->lines))
        for (const TextRun* run = line->runs; run; run = run->next)
            letters[run_size(run)] += strlen(run->text);
    int best = 10;
    size_t most = 0;
    for (const auto& pair : letters)
        if (pair.second > most) {
            most = pair.second;
            best = pair.first;
        }
    return best;
}

// A line's heading level from its size and weight against the body text; 0 for text.
static int heading_level(const ArtLine* line, int body)
{
    int size = 0;
    bool bold = true, any = false;
    for (const TextRun* run = line->runs; run; run = run->next) {
        if (blank(run->text))
            continue;
        any = true;
        size = std::max(size, run_size(run));
        bold = bold && run->face && run->face->bold;
    }
    if (!any)
        return 0;
    if (size * 10 >= body * 16)
        return 1;
    if (size * 10 >= body * 12)
        return 2;
    if (size > body || (bold && size == body && line->runs && !line->runs->next && strlen(line->runs->text) < 60))
        return 3;
    return 0;
}

struct Reading {
    std::string out;
    std::string open;        // the element open: "", "p", "h1", "h2", "h3"
    int openLevel = 0;
    const ArtLine* last = nullptr;
    int lastHeading = 0;     // the level of the last heading written
    bool hadH1 = false;
    int widest = 1;
    const ArtLine* titleLine = nullptr;  // the opening line that repeats the title: the h1

    void close()
    {
        if (!open.empty())
            out += "</" + open + ">\n";
        open.clear();
        last = nullptr;
    }
};

bool html_runs_apart(const TextRun* left, const TextRun* right)
{
    size_t length = strlen(left->text);
    bool spaced = (length > 0 && left->text[length - 1] == ' ') || right->text[0] == ' ';
    return !spaced && right->text[0] && left->x + left->width < right->x - 1;
}

static std::string reading_runs(PageBuild& b, const ArtLine* line)
{
    std::string out;
    const TextRun* previous = nullptr;
    for (const TextRun* run = line->runs; run; previous = run, run = run->next) {
        std::string text = html_utf8_face(run->text, art_model_face_name(b.art, run->face));
        if (previous && html_runs_apart(previous, run))
            out += ' ';
        std::string family = html_face_family(art_model_face_name(b.art, run->face));
        std::string style = "color:" + colour_css(run->colour) + ";font-family:" +
                            (family.empty() ? "m,monospace" : family + ",sans-serif");
        if (run->face && run->face->bold)
            style += ";font-weight:bold";
        if (run->face && run->face->italic)
            style += ";font-style:italic";
        std::string span = "<span class=\"" + b.styles.of(style) + "\">" + html_escape(text) + "</span>";
        const HtmlLink* link = link_of(b.context, run->isLink, run->linkId);
        if (link && !link->href.empty()) {
            std::string caption = link->caption.empty() ? "" : " title=\"" + html_escape(link->caption) + "\"";
            span = "<a href=\"" + html_escape(link->href) + "\"" + caption + link_acts(*link) + ">" + span + "</a>";
        }
        out += span;
    }
    return out;
}

static const TextRun* last_run(const ArtLine* line)
{
    const TextRun* last = line->runs;
    while (last && last->next)
        last = last->next;
    return last;
}

// Links keep their own colour inside a paragraph, so they never tell a new element.
static bool same_look(const TextRun* a, const TextRun* b)
{
    return a && b && (a->isLink || b->isLink || (a->colour == b->colour && a->face == b->face));
}

static void reading_line(Reading& r, PageBuild& b, const ArtLine* line, int body)
{
    std::string text = reading_runs(b, line);
    bool empty = true;
    for (const TextRun* run = line->runs; run; run = run->next)
        empty = empty && blank(run->text);
    if (empty) {
        r.close();
        return;
    }
    int level = line == r.titleLine ? 1 : heading_level(line, body);
    if (level == 1 && r.hadH1 && !(r.open == "h1" && r.last))
        level = 2;
    if (level > 0)
        level = std::min(level, r.lastHeading + 1);
    std::string tag = level ? "h" + std::to_string(level) : "p";
    // Lines the layout broke from one paragraph or heading join again; a line that
    // opens in another look than the last one closed in is a new element.
    bool joins = r.open == tag && r.last && same_look(last_run(r.last), line->runs) &&
                 line->y - (r.last->y + r.last->height) < r.last->height &&
                 (level > 0 || r.last->width * 4 >= r.widest * 3);
    if (joins) {
        r.out += ' ' + text;
    } else {
        r.close();
        r.out += "<" + tag + ">" + text;
        r.open = tag;
        if (level) {
            r.lastHeading = level;
            r.hadH1 = r.hadH1 || level == 1;
        }
    }
    r.last = line;
}

static std::string reading_view(PageBuild& b, const std::string& title)
{
    Reading r;
    int body = body_size(b.art);
    for (const ArtLine* line : art_oldest_first(b.art->lines))
        r.widest = std::max(r.widest, line->width);
    // One first-level heading: the title when the article has no large line first.
    std::vector<Item> items = items_in_order(b.art);
    int firstLevel = 0;
    for (const Item& item : items) {
        bool any = false;
        std::string text;
        for (const TextRun* run = item.line ? item.line->runs : nullptr; run; run = run->next) {
            any = any || !blank(run->text);
            text += html_utf8_face(run->text, art_model_face_name(b.art, run->face));
        }
        if (any) {
            firstLevel = heading_level(item.line, body);
            // An opening heading that says the title is the title: it is the h1, not a second one.
            if (firstLevel > 0 && trimmed(text) == trimmed(title)) {
                firstLevel = 1;
                r.titleLine = item.line;
            }
            break;
        }
    }
    if (firstLevel != 1 && !title.empty()) {
        r.out += "<h1>" + html_escape(title) + "</h1>\n";
        r.hadH1 = true;
        r.lastHeading = 1;
    }
    for (const Item& item : items) {
        if (item.line) {
            reading_line(r, b, item.line, body);
        } else if (item.picture) {
            r.close();
            const ArtPicture* pic = item.picture;
            const HtmlLink* link = link_of(b.context, pic->isLink, pic->linkId);
            std::string file = picture_file(b.art, pic->basePix, b.context);
            std::string image = "<img src=\"" + html_escape(html_relative(b.context.page, file)) + "\" alt=\"" +
                                html_escape(picture_alt(link)) + "\" width=\"" + std::to_string(pic->basePix->width) +
                                "\" height=\"" + std::to_string(pic->basePix->height) + "\">";
            if (link && !link->href.empty())
                image = "<a href=\"" + html_escape(link->href) + "\"" + link_acts(*link) + ">" + image + "</a>";
            r.out += "<p class=\"pic\">" + image + "</p>\n";
        }
    }
    r.close();
    // Only one of the views is shown: each is the page's main part while it is.
    return "<div id=\"read\" role=\"main\">\n" + r.out + "</div>\n";
}

// ---- The page ------------------------------------------------------------------------

static std::string panel_buttons(PageBuild& b)
{
    static const char* const kNames[] = {"",         "Index",     "Help",      "Next tune", "Previous tune",
                                         "Line up",  "Line down", "Page up",   "Page down", "Tune 1",
                                         "Tune 2",   "Tune 3",    "Tune 4",    "Silence",   "Playlist"};
    std::string out;
    for (const HtmlButton& button : b.site.buttons) {
        if (button.action < 1 || button.action > 14)
            continue;
        std::string place = "left:" + px(button.x) + ";top:" + px(button.y) + ";width:" + px(button.width) +
                            ";height:" + px(button.height);
        out += "<button type=\"button\" class=\"pb " + b.styles.of(place) + "\" data-action=\"" +
               std::to_string(button.action) + "\" aria-label=\"" + kNames[button.action] + "\" title=\"" +
               kNames[button.action] + "\"></button>\n";
    }
    return out;
}

std::string html_article_page(const HtmlSite& site, const Art* art, const HtmlPageContext& context,
                              HtmlPageStyles* styles)
{
    PageBuild b{site, art, context, *styles, {}, {}};
    std::string title = title_text(art);
    if (title.empty())
        title = html_utf8_face(art->name, nullptr);
    HtmlHead head{context.page, title, context.lang, context.description, html_page_style_sheet(context.page)};
    std::string out = html_page_head(head);
    out += "<body>\n" + html_navigation(site, context.page, context.tunes);
    int panelHeight = site.skinTop + site.bandHeight + site.skinBottom;
    std::string playlist;
    for (const std::string& tune : site.playlist)
        playlist += (playlist.empty() ? "" : " ") + html_relative(context.page, tune);
    if (!playlist.empty())
        playlist = " data-tunes=\"" + html_escape(playlist) + "\"";
    out += "<main id=\"mag\" class=\"" + b.styles.of("height:" + px(panelHeight)) + "\"" + playlist + ">\n";
    auto skin = [&](const char* file, int top, int height) {
        if (!site.skin || height <= 0)
            return std::string();
        return "<img class=\"skin " + b.styles.of("top:" + px(top)) + "\" src=\"" + html_relative(context.page, file) +
               "\" alt=\"\" width=\"640\" height=\"" + std::to_string(height) + "\">\n";
    };
    out += skin("site/top.png", 0, site.skinTop);
    out += caption_box(b);
    out += "<div id=\"band\" tabindex=\"-1\" data-stops=\"" + page_stops(art, site) + "\" class=\"" +
           b.styles.of("top:" + px(site.skinTop) + ";height:" + px(site.bandHeight)) + "\">\n";
    int height = article_height(art, site);
    out += "<div id=\"art\" class=\"" + b.styles.of("left:" + px(site.articleX) + ";height:" + px(height)) + "\">\n";
    out += "<h1 class=\"hidden\">" + html_escape(title) + "</h1>\n";
    for (const Item& item : items_in_order(art)) {
        if (item.picture)
            put_picture(out, b, item.picture, placement(art, site, item.picture->y));
        else if (item.rule)
            put_rule(out, b, item.rule, placement(art, site, item.top));
        else
            put_line(out, b, item.line, placement(art, site, item.line->y));
    }
    out += "</div>\n</div>\n";
    out += skin("site/bottom.png", site.skinTop + site.bandHeight, site.skinBottom);
    out += panel_buttons(b);
    if (!b.masks.empty()) {
        out += "<svg class=\"masks\" aria-hidden=\"true\" width=\"0\" height=\"0\">";
        for (const std::string& mask : b.masks)
            out += mask_filter_element(mask);
        out += "</svg>\n";
    }
    out += "</main>\n";
    out += reading_view(b, title);
    out += "</body>\n</html>\n";
    return out;
}

std::string html_page_style_sheet(const std::string& page)
{
    std::string sheet = page;
    if (sheet.size() > 5 && sheet.compare(sheet.size() - 5, 5, ".html") == 0)
        sheet.erase(sheet.size() - 5);
    return sheet + ".css";
}

std::string html_page_head(const HtmlHead& head)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"" + html_escape(head.lang.empty() ? "en" : head.lang) +
                      "\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                      html_escape(head.title) + "</title>\n";
    if (!head.description.empty())
        out += "<meta name=\"description\" content=\"" + html_escape(head.description) + "\">\n";
    out += "<link rel=\"icon\" href=\"" + html_relative(head.page, "site/icon.png") + "\">\n";
    out += "<link rel=\"stylesheet\" href=\"" + html_relative(head.page, "site/site.css") + "\">\n";
    if (!head.styleSheet.empty())
        out += "<link rel=\"stylesheet\" href=\"" + html_escape(html_relative(head.page, head.styleSheet)) + "\">\n";
    out += "<script src=\"" + html_relative(head.page, "site/site.js") + "\"></script>\n</head>\n";
    return out;
}

std::string html_navigation(const HtmlSite& site, const std::string& page, int tunes)
{
    // Back is a link to the front page that the script turns into the
    // browser's own Back.
    std::string out = "<nav id=\"nav\"><a href=\"" + html_relative(page, "index.html") + "\">Index</a> "
                      "<a href=\"" + html_relative(page, "index.html") + "\" id=\"back\">Back</a> ";
    if (!site.helpPage.empty())
        out += "<a href=\"" + html_relative(page, site.helpPage) + "\" id=\"help\">Help</a> ";
    out += "<a href=\"" + html_relative(page, "search.html") + "\" id=\"find\">Search</a> "
           "<button type=\"button\" id=\"view\">Reading view</button>";
    if (tunes)
        out += " <audio id=\"tune\" controls loop preload=\"none\"></audio>";
    out += "</nav>\n";
    return out;
}

// magtool html: one laid-out article as a page. Every run of text is a
// span placed where the layout model puts it, inside the panel's skin.
#include "tools/magtool/html.h"

#include "articles/art.h"
#include "text/ttfengine.h"
#include "tools/magtool/art_model.h"

#include <cmath>
#include <cstdio>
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


// The style of text in one face, with its top placed so that the baseline
// falls on row y.
static std::string text_style(const Art* art, const GlyphSet* face, int y)
{
    const char* name = art_model_face_name(art, face);
    double size = face ? (face->char_height < 1 ? 1 : face->char_height) * kPointPx : kFixedSizePx;
    int ascent = 0, descent = 0;
    html_face_metrics(name, size, &ascent, &descent);
    std::string family = html_face_family(name);
    std::string css = "top:" + px(y - ascent) + ";line-height:" + px(ascent + descent) +
                      ";font-size:" + px(size) + ";font-family:" + (family.empty() ? "m" : family) +
                      (face ? "" : ",monospace");
    if (face && face->bold)
        css += ";font-weight:bold";
    if (face && face->italic)
        css += ";font-style:italic";
    if (face && face->underline)
        css += ";text-decoration:underline";
    if (face && face->char_width != face->char_height && face->char_height > 0)
        css += ";transform:scaleX(" + std::to_string((double)face->char_width / face->char_height) + ")";
    return css;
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
    if (!in_spreads(art, site))
        return std::max(art->contentHeight, 1);
    return (art->pageStopCount + 1) / 2 * site.bandHeight;
}

static const HtmlLink* link_of(const HtmlPageContext& context, int isLink, int linkId)
{
    if (!isLink || linkId < 0 || linkId >= (int)context.links.size())
        return nullptr;
    return &context.links[linkId];
}

// The opening of a link around an element, and its close; inert links are spans.
static std::string link_open(const HtmlLink* link, int linkId)
{
    if (!link)
        return "";
    std::string caption = link->caption.empty() ? "" : " title=\"" + html_escape(link->caption) + "\"";
    std::string group = " data-link=\"" + std::to_string(linkId) + "\"";
    if (link->href.empty())
        return "<span class=\"inert\"" + group + caption + ">";
    std::string audio = link->audio.empty() ? "" : " data-tune=\"" + html_escape(link->audio) + "\"";
    return "<a href=\"" + html_escape(link->href) + "\"" + group + caption + audio + ">";
}

static std::string link_close(const HtmlLink* link)
{
    return !link ? "" : link->href.empty() ? "</span>" : "</a>";
}

static void put_run(std::string& out, const Art* art, const TextRun* run, Placement at,
                    const HtmlPageContext& context)
{
    std::string text = html_utf8_face(run->text, art_model_face_name(art, run->face));
    if (text.find_first_not_of(' ') == std::string::npos && !run->isLink)
        return;
    std::string style = "left:" + px(run->x + at.dx) + ";" + text_style(art, run->face, run->y + at.dy) +
                        ";color:" + colour_css(run->colour);
    if (run->justifyMode == 1 && run->spaceExtra != 0)
        style += ";word-spacing:" + px(run->spaceExtra);
    if (run->justifyMode == 2 && run->letterExtra != 0)
        style += ";letter-spacing:" + px(run->letterExtra);
    // Every run keeps the width the layout gave it (site.js): justified runs by
    // their spaces, the others by their letter gaps, as the reader spaces them.
    std::string fit = " data-fit=\"" + std::to_string(run->width) + "\" data-mode=\"" +
                      (run->justifyMode == 1 ? "1" : "2") + "\"";
    const HtmlLink* link = link_of(context, run->isLink, run->linkId);
    out += link_open(link, run->linkId) + "<span class=\"t\" style=\"" + style + "\"" + fit + ">" +
           html_escape(text) + "</span>" + link_close(link) + "\n";
}

static std::string picture_file(const Art* art, const Pix* pix, const HtmlPageContext& context)
{
    int index = 0;
    for (const PictureCacheEntry* e = art->pictureCache; e; e = e->next, index++)
        if (&e->pix == pix)
            return index < (int)context.pictureFiles.size() ? context.pictureFiles[index] : "";
    return "";
}

static void put_picture(std::string& out, const Art* art, const ArtPicture* pic, Placement at,
                        const HtmlPageContext& context)
{
    const HtmlLink* link = link_of(context, pic->isLink, pic->linkId);
    std::string alt = link ? link->caption : "";
    std::string place = "left:" + px(pic->x + at.dx) + ";top:" + px(pic->y + at.dy);
    std::string base = picture_file(art, pic->basePix, context);
    std::string hover = pic->hasHover && pic->alterPix ? picture_file(art, pic->alterPix, context) : "";
    auto image = [&](const std::string& file, const char* cls, const Pix* pix) {
        return "<img class=\"" + std::string(cls) + "\" src=\"" + html_escape(html_relative(context.page, file)) +
               "\" alt=\"" + html_escape(alt) + "\" width=\"" + std::to_string(pix->width) + "\" height=\"" +
               std::to_string(pix->height) + "\" style=\"" + place + "\">";
    };
    out += link_open(link, pic->linkId) + image(base, "p", pic->basePix);
    if (!hover.empty() && link)
        out += image(hover, "p hi", pic->alterPix);
    out += link_close(link) + "\n";
}

// A rule of the reader's line walk: one pixel wide, both ends included.
static void put_rule(std::string& out, const ArtRule* rule, Placement at)
{
    double dx = rule->x2 - rule->x1, dy = rule->y2 - rule->y1;
    int x1 = rule->x1 + at.dx, x2 = rule->x2 + at.dx, y1 = rule->y1 + at.dy, y2 = rule->y2 + at.dy;
    std::string colour = colour_css(rule->colour);
    if (dx == 0 || dy == 0) {
        int left = std::min(x1, x2), top = std::min(y1, y2);
        out += "<div class=\"r\" style=\"left:" + px(left) + ";top:" + px(top) + ";width:" +
               px(std::fabs(dx) + 1) + ";height:" + px(std::fabs(dy) + 1) + ";background:" + colour + "\"></div>\n";
        return;
    }
    double length = std::sqrt(dx * dx + dy * dy) + 1;
    double angle = std::atan2(dy, dx) * 180.0 / M_PI;
    out += "<div class=\"r\" style=\"left:" + px(x1) + ";top:" + px(y1) + ";width:" + px(length) +
           ";height:1px;background:" + colour + ";transform-origin:0 0;transform:rotate(" +
           std::to_string(angle) + "deg)\"></div>\n";
}

static std::string title_text(const Art* art)
{
    return art->title ? html_utf8_face(art->title, art_model_face_name(art, art->titleFace)) : "";
}

// The caption box: the title, where the reader draws it; hovering a link
// shows its caption there instead (site.js).
static std::string caption_box(const HtmlSite& site, const Art* art)
{
    if (!site.hasCaption)
        return "";
    std::string style = "left:" + px(site.caption[0]) + ";top:" + px(site.caption[1]) + ";width:" +
                        px(site.caption[2]) + ";height:" + px(site.caption[3]);
    std::string text;
    if (art->title) {
        std::string face = text_style(art, art->titleFace, site.caption[3]) + ";color:" + colour_css(art->titleColour);
        text = "<span class=\"t\" id=\"caption-text\" style=\"left:0;" + face + "\">" + html_escape(title_text(art)) +
               "</span>";
    }
    return "<div class=\"caption\" id=\"caption\" style=\"" + style + "\">" + text + "</div>\n";
}

std::string html_article_page(const HtmlSite& site, const Art* art, const HtmlPageContext& context)
{
    std::string title = title_text(art);
    std::string out = html_page_head(context.page, title.empty() ? html_utf8_face(art->name, nullptr) : title);
    out += "<body>\n" + html_navigation(site, context.page);
    int panelHeight = site.skinTop + site.bandHeight + site.skinBottom;
    out += "<div id=\"mag\" style=\"height:" + px(panelHeight) + "\">\n";
    auto skin = [&](const char* file, int top, int height) {
        if (!site.skin || height <= 0)
            return std::string();
        return "<img class=\"skin\" src=\"" + html_relative(context.page, file) + "\" alt=\"\" width=\"640\" height=\"" +
               std::to_string(height) + "\" style=\"top:" + px(top) + "\">\n";
    };
    out += skin("site/top.png", 0, site.skinTop);
    out += caption_box(site, art);
    std::string background =
        site.skin ? ";background-image:url(" + html_relative(context.page, "site/band.png") + ")" : "";
    out += "<div id=\"band\" tabindex=\"0\" style=\"top:" + px(site.skinTop) + ";height:" + px(site.bandHeight) +
           background + "\">\n";
    int height = article_height(art, site);
    out += "<div id=\"art\" style=\"left:" + px(site.articleX) + ";height:" + px(height) + "\">\n";
    if (!title.empty())
        out += "<h1 class=\"hidden\">" + html_escape(title) + "</h1>\n";
    for (const ArtPicture* pic : art_oldest_first(art->pictures))
        put_picture(out, art, pic, placement(art, site, pic->y), context);
    for (const ArtRule* rule : art_oldest_first(art->rules))
        put_rule(out, rule, placement(art, site, std::min(rule->y1, rule->y2)));
    for (const ArtLine* line : art_oldest_first(art->lines))
        for (const TextRun* run = line->runs; run; run = run->next)
            put_run(out, art, run, placement(art, site, line->y), context);
    out += "</div>\n</div>\n";
    out += skin("site/bottom.png", site.skinTop + site.bandHeight, site.skinBottom);
    out += "</div>\n<audio id=\"tune\" preload=\"none\"></audio>\n</body>\n</html>\n";
    return out;
}

std::string html_page_head(const std::string& page, const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           html_escape(title) + "</title>\n<link rel=\"stylesheet\" href=\"" + html_relative(page, "site/site.css") +
           "\">\n<script src=\"" + html_relative(page, "site/site.js") + "\"></script>\n</head>\n";
}

std::string html_navigation(const HtmlSite& site, const std::string& page)
{
    std::string out = "<nav id=\"nav\"><a href=\"" + html_relative(page, "index.html") + "\">Index</a> "
                      "<button type=\"button\" id=\"back\">Back</button> ";
    if (!site.helpPage.empty())
        out += "<a href=\"" + html_relative(page, site.helpPage) + "\">Help</a> ";
    out += "<a href=\"" + html_relative(page, "search.html") + "\">Search</a></nav>\n";
    return out;
}

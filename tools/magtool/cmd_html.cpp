// magtool html: the issue published as a static web site. Every article is
// laid out by the reader's own article unit in a child process (a fatal stop
// becomes a reported problem), and its page is written from that layout.
#include "tools/magtool/art_model.h"
#include "tools/magtool/html.h"
#include "tools/magtool/lint.h"
#include "tools/magtool/magtool.h"
#include "tools/magtool/magtool_issue.h"

#include "base/misc.h"
#include "articles/art.h"
#include "articles/search.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/pixload.h"
#include "shell/magazine.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "ui/panel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

static const char kUnit[] = "html";

static int run_html(int argc, char** argv);

static const MagtoolCommand kHtmlCommand = {
    "html",
    "[--issue DIR] [--packed] [--music] [--strict] [--force] OUT/",
    "publish the issue as a static web site",
    "Writes the issue of DIR (default: the working directory) from its DATA tree,\n"
    "or from data.rs when it has none (--packed: from data.rs only),\n"
    "into the folder OUT as a site that works from the file system or any web\n"
    "server: one page per article (every .art below DATA/arts and every article\n"
    "a link reaches), named by its path below DATA/ in lower case with .html\n"
    "(index.art becomes index.html). Each page shows the article as the reader\n"
    "lays it out, in the issue's own fonts, inside the first panel's skin, with\n"
    "its pictures, rules and links, a navigation bar and a search page; the same\n"
    "page holds a reading view (plain responsive text) for phones, zoom and print,\n"
    "and a switch between the two. No inline style or script: pages share one\n"
    "style sheet, and each has its own. Faces are WOFF2 subsets;\n"
    "DATA/configs/html.txt may give the pages' language (lang = de;\n"
    "lang DATA/arts/x.art = fr).\n"
    "--music   renders every tune an MSX: link plays to Ogg Vorbis (one pass).\n"
    "--strict  exits 1 when anything was reported.\n"
    "--force   writes into a non-empty OUT that magtool html did not write.\n"
    "OUT belongs to the command: it records what it wrote (OUT/.magtool-html),\n"
    "removes its own stale files on the next run, and refuses a non-empty folder\n"
    "without that record unless --force. Files are written new and renamed into\n"
    "place; a link at a name is replaced, a link standing for a folder refused.\n"
    "Documents of active types (html, htm, xhtml, svg, xml) are not copied.\n"
    "Problems (broken links, missing pictures, markup errors) are printed as\n"
    "FILE:LINE: message, as `magtool lint` prints them.",
    run_html,
};
static MagtoolRegistrar registrar(kHtmlCommand);

// Records a page's child sends back, one letter ahead of their fields.
enum : char {
    RECORD_PROBLEM = 'P',   // line, message
    RECORD_ARTICLE = 'A',   // name: an ART: target to publish
    RECORD_TUNE = 'T',      // name, site file, line
    RECORD_PICTURE = 'I',   // site file written
    RECORD_SEARCH = 'S',    // title, author, keywords, text
    RECORD_PAGE = 'W',      // the page is written
    RECORD_FILE = 'F',      // site file written
    RECORD_CLASSES = 'C',   // the declarations of the page's own classes
    RECORD_CHARACTERS = 'U',   // in a UTF-8 issue, the characters the page shows
};
// The ASCII unit separator, so tabs, commas and line breaks inside a field do not end it.
static const char kField = '\x1f';

// Lives in the parent. A child works on its own copy and whatever it changes there is lost, so
// what must outlast it comes back as a file or as a record that take_records enters here.
struct HtmlBuild {
    HtmlSite site;
    // Grows while run_html walks it, as the links of a published article queue further ones.
    std::vector<std::string> articles;     // DATA/... names, in the order met
    // The page names already queued, which keep an article from being queued twice.
    std::set<std::string> pages;
    std::set<std::string> pictures;        // site files already written
    std::set<std::string> listed;          // pages of the articles of search.lst
    std::map<std::string, std::string> tunes;   // tune -> site file, rendered
    std::set<std::string> rendered;             // the tunes whose file was written
    std::vector<HtmlSearchEntry> search;
};

// Leaves out the kind letter, so the record must hold at least that. Empty fields in the middle
// are kept, but an empty last one yields nothing: "a", "" and "" come back as "a" and "". Readers
// must therefore allow for fewer fields than were sent.
static std::vector<std::string> fields_of(const std::string& record)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(record.substr(1));
    while (std::getline(in, field, kField))
        fields.push_back(field);
    return fields;
}

// The counterpart of fields_of: kind P with "12" and "text" gives P12, the separator, then text;
// without fields the record is the letter alone.
static std::string record(char kind, const std::vector<std::string>& fields)
{
    std::string out(1, kind);
    for (size_t i = 0; i < fields.size(); i++)
        out += (i ? std::string(1, kField) : "") + fields[i];
    return out;
}

// In a child, each file written is counted by the parent.
static void send_file(const std::string& file)
{
    lint_send(record(RECORD_FILE, {file}));
}

// ---- The issue -----------------------------------------------------------------------

static void open_fonts()
{
    textenc_load();
    TtfEngine* engine = new TtfEngine();
    ttf_engine_init(engine);
    std::vector<std::string> faces;
    lint_font_list("DATA/configs/fonts.txt", &faces);
    // A face that cannot be used ends the process with a fatal stop, so all of them are first
    // tried in a child. Only when the whole list passes does the parent load it; one bad face
    // leaves the pool empty and is reported.
    LintOutcome pool = lint_run([&] {
        TtfEngine* trial = new TtfEngine();
        ttf_engine_init(trial);
        for (const std::string& face : faces)
            ttf_font_pool_add(trial, face.c_str());
    });
    if (pool.ok) {
        for (const std::string& face : faces)
            ttf_font_pool_add(engine, face.c_str());
    } else {
        lint_problem("DATA/configs/fonts.txt", 0, pool.stop);
    }
    BitFont* font = nullptr;
    // The same trial for the bitmap font, except that a failure is not reported: font stays null
    // and the pages do without it.
    if (lint_run([] { delete new BitFont("DATA/fonts/fixed.fnt"); }).ok)
        font = new BitFont("DATA/fonts/fixed.fnt");
    // Set in the parent before any article is laid out, so each page's child starts with these
    // fonts.
    art_use_fonts(engine, font);
    html_prepare_faces();
}

// The first panel's skin, cut as the reader cuts it.
static void write_skin(HtmlSite* site)
{
    const std::string out = site->out;
    LintOutcome skin = lint_run([&] {
        // The parent keeps the list of files written, so the child reports each one as a record
        // instead of noting it in its own copy.
        html_out_forward(send_file);
        magazine_panels_load();
        Panel* panel = magazine_panel(0);
        // A band the panel does not have counts as written, so ok turns false only for a picture
        // that should exist and failed.
        bool ok = html_write_png(panel->article_band, out + "site/band.png", 0) &&
                  (!panel->has_top || html_write_png(panel->top_band, out + "site/top.png", 0)) &&
                  (!panel->has_bottom || html_write_png(panel->bottom_band, out + "site/bottom.png", 0));
        if (!ok)
            FATAL("cannot write the skin pictures");
        std::string numbers;
        // The order is a contract with the parent's reading below: nine numbers for the panel,
        // then five for each button. A value added here must be added there at the same place.
        int values[] = {panel->has_top ? panel->top_band.height : 0, panel->article_band.height,
                        panel->has_bottom ? panel->bottom_band.height : 0, panel->article_x,
                        panel->has_caption_box, panel->caption_x, panel->caption_y,
                        panel->caption_image.width, panel->caption_image.height};
        for (int v : values)
            numbers += std::to_string(v) + " ";
        for (const Button* b = panel->buttons; b; b = b->next) {
            // An animated button is shown by its first frame, and its size is taken from that
            // frame too.
            const Pix& picture = b->animated && b->frame_count > 0 ? b->frames[0] : b->image;
            for (int v : {b->x, b->y, picture.width, picture.height, b->action})
                numbers += std::to_string(v) + " ";
        }
        // This text begins with a digit or a minus sign, so the parent can tell it from the file
        // records by its first character.
        lint_send(numbers);
        html_out_forward(nullptr);
    });
    // The values for an issue without a usable skin. build_page takes bandHeight as its view
    // height, so it must hold a number even when the panel failed.
    site->skinTop = 0;
    site->bandHeight = 480;
    site->skinBottom = 0;
    std::string numbers;
    for (const std::string& r : skin.results) {
        if (r[0] == RECORD_FILE)
            html_out_note(r.substr(1));
        else
            numbers = r;
    }
    // Returns with site->skin not yet set, while the defaults above stay in force.
    if (!skin.ok || numbers.empty()) {
        lint_problem("DATA/configs/panels.txt", 0, skin.stop);
        return;
    }
    std::istringstream in(numbers);
    in >> site->skinTop >> site->bandHeight >> site->skinBottom >> site->articleX >> site->hasCaption >>
        site->caption[0] >> site->caption[1] >> site->caption[2] >> site->caption[3];
    HtmlButton button;
    // The loop ends at the first group of five that cannot be read in full. The panel's list runs
    // the other way, so each button goes in at the front.
    while (in >> button.x >> button.y >> button.width >> button.height >> button.action)
        site->buttons.insert(site->buttons.begin(), button);   // oldest first
    site->skin = 1;
}

// The favicon: the issue's window icon, or one black pixel (a browser asks for one).
static void write_icon(const HtmlSite& site)
{
    const std::string out = site.out;
    LintOutcome icon = lint_run([&] {
        html_out_forward(send_file);
        Pix pix{};
        if (lint_resource_exists("DATA/panels/icon.bmp"))
            pix_load("DATA/panels/icon.bmp", &pix);
        // Covers both a missing icon and one that loaded without pixels; the picture written then
        // is the single pixel of value 0.
        if (!pix.pixels) {
            pix_alloc(&pix, 1, 1);
            pix.pixels[0] = 0;
        }
        if (!html_write_png(pix, out + "site/icon.png", 0))
            FATAL("cannot write site/icon.png");
    });
    for (const std::string& r : icon.results)
        if (r[0] == RECORD_FILE)
            html_out_note(r.substr(1));
    if (!icon.ok)
        lint_problem("DATA/panels/icon.bmp", 0, icon.stop);
}

// Once per page: names equal but for case are one article.
static void queue_article(HtmlBuild* build, const std::string& name)
{
    // insert tells whether the page name is new. A name met before is dropped, which also ends the
    // chain when articles link to each other in a circle.
    if (build->pages.insert(html_page_name(name)).second)
        build->articles.push_back(name);
}

// Compares in lower case with backslashes as slashes, so "DATA\ARTS\X.ART" passes. The prefix has
// 10 characters and the suffix 4; a length above 14 demands at least one between them, which rules
// out "data/arts/.art".
static bool is_article_below_arts(const std::string& name)
{
    std::string lower;
    for (char c : name)
        lower += c == '\\' ? '/' : (char)tolower((unsigned char)c);
    return lower.size() > 14 && lower.compare(0, 10, "data/arts/") == 0 &&
           lower.compare(lower.size() - 4, 4, ".art") == 0;
}

static void walk_entry(const ResourceEntry* entry, void* context)
{
    if (is_article_below_arts(entry->name))
        queue_article(static_cast<HtmlBuild*>(context), entry->name);
}

static void find_articles(HtmlBuild* build)
{
    // Queued ahead of the walk, so the start page is the first to be published wherever the walk
    // would meet it.
    if (lint_resource_exists("DATA/arts/index.art"))
        queue_article(build, "DATA/arts/index.art");
    resource_walk(walk_entry, build);
    // These names are only marked as listed, not queued: the mark goes into the search entry and
    // decides whether a stop in the search scan is reported. The page itself comes from the walk
    // or from a link.
    for (const std::string& name : lint_name_lines("DATA/configs/search.lst")) {
        if (lint_resource_exists(name))
            build->listed.insert(html_page_name(name));
    }
}

// ---- One page (in its child) ---------------------------------------------------------

static std::string article_text(const Art* art)
{
    std::string text;
    for (const ArtLine* line : art_oldest_first(art->lines)) {
        for (const TextRun *run = line->runs, *previous = nullptr; run; previous = run, run = run->next) {
            // Two runs may be parts of one word, for instance where the face changes, so a space
            // goes in only where html_runs_apart finds a gap.
            if (previous && html_runs_apart(previous, run))
                text += ' ';
            text += html_utf8_face(run->text, art_model_face_name(art, run->face));
        }
        text += ' ';
    }
    return text;
}

// The header tags the reader's search scans; a broken one stops at its line.
static void send_search(const Art* art, const std::string& source, const std::string& text)
{
    // Must start out zeroed: a field still null after the scan means that its tag gave no value,
    // and the choices below rest on that.
    SearchEntry entry{};
    std::istringstream in(source);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.find("<#AUTHOR#>") == std::string::npos && line.find("<#TITLE#>") == std::string::npos &&
            line.find("<#KEYWORDS#>") == std::string::npos)
            continue;
        // Sets the line that a fatal stop in the scan is reported with, so it has to come before
        // the call that may stop.
        lint_at(number);
        search_scan_line(&entry, line.c_str());
    }
    // The title reads in its face, as the caption shows it.
    const char* titleFace = art_model_face_name(art, art->titleFace);
    std::string title = art->title ? html_utf8_face(art->title, titleFace) : "";
    // The scanned title wins; without one the article's own title is used, and without either an
    // empty string. The field order is the one take_records reads.
    lint_send(record(RECORD_SEARCH, {entry.title ? html_utf8_face(entry.title, titleFace) : title,
                                     entry.author ? html_utf8_face(entry.author, nullptr) : "",
                                     entry.keywords ? html_utf8_face(entry.keywords, nullptr) : "", text}));
    search_entry_clear(&entry);
}

// The page's description: the article's first words.
static std::string first_words(const Art* art)
{
    static const size_t kLongest = 150;
    std::string words;
    for (const ArtLine* line : art_oldest_first(art->lines)) {
        for (const TextRun* run = line->runs; run; run = run->next)
            words += html_utf8_face(run->text, art_model_face_name(art, run->face));
        words += ' ';
        // Leading spaces do not count, so lines are gathered until more than 75 bytes of real text
        // are there. A short first line, such as a heading, is thus followed by more.
        size_t start = words.find_first_not_of(' ');
        if (start != std::string::npos && words.size() - start > kLongest / 2)
            break;
    }
    size_t start = words.find_first_not_of(' '), end = words.find_last_not_of(' ');
    if (start == std::string::npos)
        return "";
    words = words.substr(start, end - start + 1);
    if (words.size() > kLongest) {
        // Cuts at the last space up to byte 150, but only when it lies at byte 75 or later; a long
        // stretch without spaces is cut hard at 150 instead of leaving a few words.
        size_t cut = words.rfind(' ', kLongest);
        words = words.substr(0, cut == std::string::npos || cut < kLongest / 2 ? kLongest : cut);
        // Takes the last character off whole when it has several bytes: first its continuation
        // bytes (10xxxxxx), then the lead byte below. A cut that left "a" and the bytes E2 82 thus
        // ends in "a", without half a character.
        while (!words.empty() && ((unsigned char)words.back() & 0xC0) == 0x80)
            words.pop_back();
        if (!words.empty() && (unsigned char)words.back() >= 0xC0)
            words.pop_back();
    }
    return words;
}

// What a UTF-8 page shows in the issue's faces: its text, its title and its links' captions.
static void send_characters(const Art* art, const HtmlPageContext& context, const std::string& text)
{
    // The set drops repeats, so the record holds each character once however long the article is.
    std::set<unsigned> characters;
    html_add_characters(&characters, text);
    if (art->title)
        html_add_characters(&characters, html_utf8_face(art->title, nullptr));
    for (const HtmlLink& link : context.links)
        html_add_characters(&characters, link.caption);
    std::string all;
    for (unsigned c : characters)
        html_put_utf8(all, c);
    lint_send(record(RECORD_CHARACTERS, {all}));
}

// Lays out one article and writes its page and style sheet. It runs in a child, where a fatal stop
// ends only this page. Results leave as files or records, and records sent before a stop still
// count, so the order of the steps decides what the parent learns about an article that breaks
// off.
static void build_page(const HtmlBuild& build, const std::string& name)
{
    const HtmlSite& site = build.site;
    html_out_forward(send_file);
    std::string source;
    // The raw text is kept beside the layout: it gives line numbers for problems, and the search
    // scan reads the header tags from it.
    magtool_read_resource(name.c_str(), &source);
    Art* art = new Art();
    art_load(art, name.c_str());
    Pix view;
    pix_alloc(&view, 640, site.bandHeight > 0 ? site.bandHeight : 480);
    art_set_view(art, &view);

    HtmlPageContext context;
    context.page = html_page_name(name);
    int linkCount = 0;
    // One more than the highest id, so that a link id can index the vector directly: ids 0 and 2
    // give three places, and place 1 stays a default link.
    for (const LinkTarget* t = art->linkTargets; t; t = t->next)
        linkCount = std::max(linkCount, t->linkId + 1);
    context.links.resize((size_t)linkCount);
    for (const LinkTarget* t : art_oldest_first(art->linkTargets)) {
        HtmlLink link = html_classify_link(site, context.page, t->text, art_model_face_name(art, art->titleFace));
        // The caption the reader shows for the link: the text after its first ":ALT:".
        const char* alt = strstr(t->text, ":ALT:");
        // alt[5] is the first character after the five of ":ALT:"; an empty caption is not
        // measured.
        if (alt && alt[5])
            link.captionWidth = art_caption_text_width(art, alt + 5);
        // The line where the target's text stands in the source, sent as text because records
        // carry only strings.
        std::string line = std::to_string(lint_line_of(source, t->text));
        if (!link.problem.empty())
            lint_send(record(RECORD_PROBLEM, {line, link.problem}));
        if (!link.article.empty())
            lint_send(record(RECORD_ARTICLE, {link.article}));
        if (!link.audio.empty()) {
            // A zero-filled buffer for a C function. c_str() ends at the first zero byte, which
            // leaves out the unused rest, and + 4 skips the "MSX:" prefix so that the bare tune
            // name is sent.
            std::string action(ART_TEXT_SIZE, '\0');
            art_link_action_text(t->text, &action[0]);
            lint_send(record(RECORD_TUNE, {action.c_str() + 4, html_file_name(action.c_str() + 4, ".ogg"), line}));
        }
        if (t->linkId >= 0 && t->linkId < linkCount)
            context.links[(size_t)t->linkId] = link;
    }
    for (PictureCacheEntry* e = art->pictureCache; e; e = e->next) {
        std::string file = html_file_name(e->name, ".png");
        context.pictureFiles.push_back(file);
        // An earlier page has written this picture already. The name is added to the context
        // before this test, because the page refers to the file either way.
        if (build.pictures.count(file))
            continue;
        if (html_write_png(e->pix, site.out + file, 1))
            lint_send(record(RECORD_PICTURE, {file}));
        else
            lint_send(record(RECORD_PROBLEM, {"0", "cannot write " + html_out_error()}));
    }
    context.lang = html_article_lang(site, name);
    context.description = first_words(art);
    context.tunes = site.music;
    HtmlPageStyles styles;
    styles.shared = &site.sharedClasses;
    std::string page = html_article_page(site, art, context, &styles);
    std::vector<std::string> declarations;
    for (const auto& own : styles.classes)
        declarations.push_back(own.first);
    lint_send(record(RECORD_CLASSES, declarations));
    // The style sheet goes first, and when it fails the page is not written, so no page appears
    // without its sheet.
    if (!html_write_file(site.out + html_page_style_sheet(context.page), styles.css) ||
        !html_write_file(site.out + context.page, page))
        lint_send(record(RECORD_PROBLEM, {"0", "cannot write " + html_out_error()}));
    // Sent before the search scan, so that publish_article can tell a stop in the scan, where the
    // page stands, from one in the layout, where a substitute page is needed.
    lint_send(record(RECORD_PAGE, {}));
    std::string text = article_text(art);
    if (textenc_is_utf8())
        send_characters(art, context, text);
    // Last, because a broken header tag stops the child here and everything before it has been
    // sent.
    send_search(art, source, text);
}

// The page of an article that cannot be laid out: the problem, in words.
static void write_stopped_page(const HtmlSite& site, const std::string& name, const std::string& stop)
{
    // The same page name as the real page would have, so links to the article still lead
    // somewhere. The name and the stop text are turned into UTF-8 first and escaped after that.
    std::string page = html_page_name(name);
    std::string out = html_page_head({page, html_utf8_face(name.c_str(), nullptr), html_article_lang(site, name), "", ""});
    out += "<body>\n" + html_navigation(site, page) + "<main id=\"search\"><p>" +
           html_escape(html_utf8_face(name.c_str(), nullptr)) + " cannot be shown: " +
           html_escape(html_utf8_face(stop.c_str(), nullptr)) + "</p></main>\n</body>\n</html>\n";
    if (!html_write_file(site.out + page, out))
        lint_problem(name, 0, "cannot write " + html_out_error());
}

// ---- The parent's side ---------------------------------------------------------------

// Renders a tune once; true when its file is in the site.
static bool render_tune(HtmlBuild* build, const std::string& tune, const std::string& file,
                        const std::string& article, int line)
{
    if (build->tunes.count(tune))
        return build->rendered.count(tune) > 0;
    // Entered before the attempt, so a tune that fails is neither rendered nor reported again when
    // other articles link to it; the set of rendered tunes holds the successes.
    build->tunes[tune] = file;
    std::string path = build->site.out + file;
    // Three outcomes come back: a fatal stop, a problem sent as the only record, or no record at
    // all, which means success.
    LintOutcome render = lint_run([&] {
        std::string problem = html_render_tune(tune, path);
        if (!problem.empty())
            lint_send(problem);
    });
    if (!render.ok) {
        lint_problem(article, line, tune + ": " + render.stop);
    } else if (!render.results.empty()) {
        lint_problem(article, line, tune + ": " + render.results[0]);
    } else {
        // This child sets up no forwarding, so the parent notes the file itself.
        html_out_note(file);
        build->rendered.insert(tune);
    }
    return build->rendered.count(tune) > 0;
}

// With --music, the issue's module list (DATA/configs/msx.txt: a count, then
// the names) is rendered for the panel's tune buttons, in the reader's order.
static void render_music_list(HtmlBuild* build)
{
    static const char kList[] = "DATA/configs/msx.txt";
    std::string text;
    if (!build->site.music || !lint_resource_exists(kList) || !lint_read_resource(kList, &text))
        return;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    // A first line that is no number counts as 0, and the list is then empty.
    int count = atoi(line.c_str());
    // The limit is tested before getline, so no line past the count is read; a file with fewer
    // names than it claims simply ends the loop.
    for (int i = 0; i < count && i < 1024 && std::getline(in, line); i++) {
        // Cuts the line at a tab or carriage return; without either, the whole line stays.
        line = line.substr(0, line.find_first_of("\r\t"));
        // A skipped line still uses up one of the count, since i advances for it as well.
        if (line.empty() || line[0] == '+' || !lint_resource_exists(line))
            continue;
        std::string file = html_file_name(line, ".ogg");
        if (render_tune(build, line, file, kList, i + 2))
            build->site.playlist.push_back(file);
    }
}

// Enters a child's records into the build in the order sent, also when the child stopped later on.
// Articles go to the end of the queue, and tunes are rendered at once.
static void take_records(HtmlBuild* build, const std::string& name, const LintOutcome& outcome, bool* written)
{
    HtmlSearchEntry entry{html_page_name(name), "", "", "", 0, ""};
    bool searched = false;
    for (const std::string& r : outcome.results) {
        std::vector<std::string> f = fields_of(r);
        // A missing field reads as an empty string, which makes up for the empty last field that
        // fields_of leaves out.
        auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
        switch (r[0]) {
        case RECORD_PROBLEM: lint_problem(name, atoi(at(0).c_str()), at(1)); break;
        case RECORD_ARTICLE: queue_article(build, at(0)); break;
        case RECORD_TUNE: render_tune(build, at(0), at(1), name, atoi(at(2).c_str())); break;
        case RECORD_PICTURE: build->pictures.insert(at(0)); break;
        case RECORD_PAGE: *written = true; break;
        case RECORD_FILE: html_out_note(at(0)); break;
        case RECORD_CLASSES: html_count_page_classes(&build->site, f); break;
        case RECORD_CHARACTERS: html_add_characters(&build->site.characters, at(0)); break;
        case RECORD_SEARCH:
            entry.title = at(0);
            entry.author = at(1);
            entry.keywords = at(2);
            entry.text = at(3);
            searched = true;
            break;
        }
    }
    // Without a search record the article has no entry at all, so one whose layout or header scan
    // stopped is left out of the search page.
    if (searched) {
        entry.listed = build->listed.count(entry.page) ? 1 : 0;
        build->search.push_back(entry);
    }
}

static void publish_article(HtmlBuild* build, size_t index)
{
    // A copy, not a reference: take_records may add to articles, and the vector may then move its
    // strings.
    const std::string name = build->articles[index];
    LintOutcome outcome = lint_run([&] { build_page(*build, name); });
    bool written = false;
    take_records(build, name, outcome, &written);
    if (outcome.ok)
        return;
    // The page stands, so it is not replaced. For an article outside search.lst the stop is passed
    // over in silence.
    if (written) {
        // Only the search scan stopped: the reader stops there for a listed article.
        if (build->listed.count(html_page_name(name)))
            lint_problem(name, outcome.line, outcome.stop);
        return;
    }
    // The layout stopped. Its line is found by looking for the stop's text in the source, and a
    // page with the problem in words takes the place of the missing one.
    std::string source;
    lint_read_resource(name, &source);
    lint_problem(name, lint_stop_line(source, outcome.stopText), outcome.stop);
    write_stopped_page(build->site, name, outcome.stop);
}

static void show_progress(size_t done, size_t total, bool last)
{
    static const size_t kLargeIssue = 20;
    // Nothing is shown for fewer than 20 articles or when the error output is no terminal, so logs
    // stay free of it.
    if (total < kLargeIssue || !isatty(STDERR_FILENO))
        return;
    // The carriage return writes over the previous count; only the last call ends the line. The
    // total may rise between calls as links queue more articles.
    fprintf(stderr, "\rmagtool html: %zu/%zu articles", done, total);
    if (last)
        fputc('\n', stderr);
    fflush(stderr);
}

// ---- The command ---------------------------------------------------------------------

static std::string absolute_folder(const std::string& path)
{
    // realpath fails for a folder that does not exist, and the caller sees that as an empty
    // string. Its result is allocated and must be freed here.
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return "";
    std::string folder = real;
    free(real);
    // Callers append file names directly, so the path must end in a slash; the root already does
    // and gets no second one.
    return folder.back() == '/' ? folder : folder + "/";
}

static bool make_folder(const std::string& path)
{
    // The added slash makes the last part of the path count as a parent too, so the folder itself
    // is created. Success is judged by the stat alone: an existing folder passes, a plain file of
    // that name does not.
    html_make_parents(path + "/");
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DATA tree the author edits when the folder has one, else data.rs.
static bool open_issue(const IssueOptions& options)
{
    struct stat st;
    bool packed = stat("data.rs", &st) == 0 && S_ISREG(st.st_mode);
    bool tree = stat("DATA", &st) == 0 && S_ISDIR(st.st_mode);
    // With --packed only data.rs will do; otherwise either one is enough.
    if (!packed && (options.packedOnly || !tree))
        return false;
    resource_open_issue(".", options.packedOnly ? RESOURCE_PACKED_ONLY : RESOURCE_TREE_FIRST);
    return true;
}

// Returns 1 when the arguments, the folders or the issue cannot be used. Later problems are
// reported and the run goes on, and they change the exit code only with --strict.
static int run_html(int argc, char** argv)
{
    IssueOptions options;
    const char* output = nullptr;
    int music = 0, strict = 0, force = 0;
    for (int i = 1; i < argc; i++) {
        int taken = magtool_issue_option(argc, argv, &i, &options);
        if (taken < 0)
            return magtool_usage_error(kHtmlCommand);
        if (taken)
            continue;
        if (!strcmp(argv[i], "--music"))
            music = 1;
        else if (!strcmp(argv[i], "--strict"))
            strict = 1;
        else if (!strcmp(argv[i], "--force"))
            force = 1;
        else if (argv[i][0] == '-' || output)
            return magtool_usage_error(kHtmlCommand);
        else
            output = argv[i];
    }
    if (!output)
        return magtool_usage_error(kHtmlCommand);

    HtmlBuild build;
    build.site.music = music;
    // Both folders are named from where the command was started.
    build.site.out = make_folder(output) ? absolute_folder(output) : "";
    if (build.site.out.empty()) {
        fprintf(stderr, "magtool html: cannot create the folder %s\n", output);
        return 1;
    }
    // Asked before anything is written, so a refused folder is left alone.
    std::string refusal = html_out_begin(build.site.out, force);
    if (!refusal.empty()) {
        fprintf(stderr, "magtool html: %s: %s\n", output, refusal.c_str());
        return 1;
    }
    // Made absolute before chdir, since afterwards a relative path would be taken from inside the
    // issue.
    build.site.issueDir = absolute_folder(options.dir);
    if (build.site.issueDir.empty() || chdir(build.site.issueDir.c_str()) != 0) {
        fprintf(stderr, "magtool html: %s: cannot enter the folder\n", options.dir);
        return 1;
    }
    // Looks for data.rs and DATA by relative names, so the chdir above has to come first.
    if (!open_issue(options)) {
        fprintf(stderr, "magtool html: %s: no issue here (%s)\n", options.dir,
                options.packedOnly ? "no data.rs" : "neither data.rs nor a DATA folder");
        return 1;
    }
    open_fonts();
    // Before the pages, because its band height sets the height of their view.
    write_skin(&build.site);
    write_icon(build.site);
    html_read_config(&build.site);
    if (lint_resource_exists("DATA/arts/help.art"))
        build.site.helpPage = html_page_name("DATA/arts/help.art");
    find_articles(&build);
    // Before the pages, so each page is written with the full playlist, and a link to a tune
    // rendered here finds it done.
    render_music_list(&build);
    // The size is read anew on each pass, because publishing an article may queue others; the loop
    // ends when no new ones turn up.
    for (size_t i = 0; i < build.articles.size(); i++) {
        show_progress(i, build.articles.size(), false);
        publish_article(&build, i);
    }
    show_progress(build.articles.size(), build.articles.size(), true);
    HtmlFontBytes fonts;
    // After the last page, because the characters and classes that the pages use are known only
    // then. The returned style text goes into the site files below.
    std::string faces = html_write_fonts(build.site, "site/site.css", &fonts);
    // The saving is held at 0, since the unsigned difference would wrap around if the published
    // faces were larger than the issue's.
    if (fonts.whole > 0)
        fprintf(stderr, "magtool html: faces in %zu bytes (%zu as the issue's files, %zu saved)\n", fonts.published,
                fonts.whole, fonts.whole > fonts.published ? fonts.whole - fonts.published : (size_t)0);
    if (!fonts.written || !html_write_site_files(build.site, faces))
        lint_problem(build.site.out + "site", 0, "cannot write the style sheet, script or fonts");
    if (!html_write_search(build.site, build.search))
        lint_problem(build.site.out + "search.html", 0, "cannot write the search page");
    // After the last write, when the files of this run have all been noted.
    if (!html_out_finish())
        lint_problem(build.site.out + ".magtool-html", 0, "cannot write " + html_out_error());
    resource_close();
    // Counted after the steps above, so their own failures are included.
    int problems = lint_problem_count();
    size_t pages = build.articles.size();
    fprintf(stderr, "magtool html: %zu page%s in %s, %d problem%s\n", pages, pages == 1 ? "" : "s",
            build.site.out.c_str(), problems, problems == 1 ? "" : "s");
    return strict && problems > 0 ? 1 : 0;
}

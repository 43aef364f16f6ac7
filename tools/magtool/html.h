// magtool html: an issue published as a static web site. What the command's
// files share: the site being written, page and file names, text
// conversion and the pieces one page is made of.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Art;
struct GlyphSet;
struct Pix;

struct HtmlConfigProblem {
    int line;
    std::string message;
};
// The web edition's settings (DATA/configs/html.txt).
struct HtmlConfig {
    std::string lang = "en";                       // every page's language
    std::map<std::string, std::string> langs;      // page -> its article's language
    std::vector<HtmlConfigProblem> named;          // the articles named, by line
};
// Reports what is wrong in the settings file of that name (magtool lint).
void html_check_config(const char* name);
// Reads the settings' text; what is wrong, by line.
std::vector<HtmlConfigProblem> html_parse_config(const std::string& text, HtmlConfig* config);

// A panel button: its rectangle on the panel and its action code.
struct HtmlButton {
    int x, y, width, height, action;
};

// The site being written, and the problems found on the way.
struct HtmlSite {
    std::string out;          // the output folder, absolute, ending in '/'
    std::string issueDir;     // the issue folder, absolute, ending in '/'
    int music;                // render MSX: tunes to Ogg Vorbis
    // The first panel's skin: its picture rows above, in and below the band.
    int skinTop, bandHeight, skinBottom;
    int articleX;             // where the article is drawn in the band
    int hasCaption, caption[4];   // the caption box: x, y, width, height
    int skin;                 // 1 when site/top.png, band.png and bottom.png were written
    std::string helpPage;     // page of the help article, or "" when the issue has none
    std::vector<HtmlButton> buttons;   // the first panel's buttons
    std::vector<std::string> playlist;   // with --music: the module list's tunes, site files
    HtmlConfig config;
    std::string lang = "en";  // the issue's language
    // The classes pages share (site/site.css), and how many pages used each
    // page class: one a second page uses is shared from then on.
    std::map<std::string, std::string> sharedClasses;
    std::map<std::string, int> classUses;
    std::string sharedCss;
    // In a UTF-8 issue, every character its pages show: each face's subset
    // holds those it has (any face may stand in for another's missing ones).
    std::set<unsigned> characters;
};
// Adds the characters of a UTF-8 text to the set.
void html_add_characters(std::set<unsigned>* characters, const std::string& utf8);
// Counts one page's own declarations; sharing those a second page uses.
void html_count_page_classes(HtmlSite* site, const std::vector<std::string>& declarations);

// Reads DATA/configs/html.txt into the site, reporting what is wrong.
void html_read_config(HtmlSite* site);
// The language of an article's page.
std::string html_article_lang(const HtmlSite& site, const std::string& article);

// The head of a page.
struct HtmlHead {
    std::string page;         // its site file
    std::string title;
    std::string lang;         // "" : "en"
    std::string description;  // "" : none
    std::string styleSheet;   // the page's own style sheet (site file), or ""
};

// The classes of one page's own style sheet: no style attribute reaches a
// page, so it renders under a policy that forbids inline styles.
// Declarations that pages before used twice are classes of the shared sheet.
struct HtmlPageStyles {
    std::map<std::string, std::string> classes;   // declarations -> class name, this page's own
    std::string css;
    const std::map<std::string, std::string>* shared = nullptr;   // declarations -> shared class
    // The class of these declarations, made at the first use.
    std::string of(const std::string& declarations);
};

// ---- Names -------------------------------------------------------------------------

// "DATA/arts/Help.art" -> "arts/help.html"; any slash, any case of "DATA/";
// the front page "DATA/arts/index.art" -> "index.html".
std::string html_page_name(const std::string& dataName);
// A picture's or font's file in the site: its path below DATA/, lower-cased,
// with the extension given ("DATA/pics/A.GIF", ".png" -> "pics/a.png").
std::string html_file_name(const std::string& dataName, const char* extension);
// The href from one site file to another ("arts/a.html", "pics/b.png" -> "../pics/b.png").
// It never carries a scheme: a name of anything but letters, digits, "-", "_",
// "." and "/" is percent-encoded and starts with "./" or a folder.
std::string html_relative(const std::string& fromFile, const std::string& toFile);
// A site file's name as a URL path: every byte but letters, digits, "-", "_",
// ".", "~" and "/" as %XX. html_url_decode reverses it.
std::string html_url_encode(const std::string& file);
std::string html_url_decode(const std::string& path);
// Creates the folders of a path (like mkdir -p of its dirname): for the output folder itself.
void html_make_parents(const std::string& path);
// A whole file's bytes; empty when it cannot be read.
std::string html_read_file(const std::string& path);

// ---- The output folder -------------------------------------------------------------

// Takes the site folder (absolute, ending in '/') for this run: "" when it may
// be written, else why not (a non-empty folder without the tool's manifest,
// unless force).
std::string html_out_begin(const std::string& out, int force);
// A file of the site being written: created new beside its name in its
// folder, opened without following links.
struct HtmlOutFile {
    FILE* stream = nullptr;
    int dir = -1;
    std::string file;         // the site file, e.g. "pics/a.png"
    std::string name, temp;   // its last part, and the new file beside it
};
// Starts a file (path absolute, below the site): its folders are made, a link
// standing for one is refused. 0 with html_out_error() set.
int html_out_create(const std::string& path, HtmlOutFile* out);
// Renames the finished file over its name (a link there is replaced); 0 when it failed.
int html_out_commit(HtmlOutFile* out);
// Drops an unfinished file.
void html_out_discard(HtmlOutFile* out);
// Writes a whole file that way; 0 when it cannot be written.
int html_write_file(const std::string& path, const std::string& bytes);
// Why the last file could not be written.
const std::string& html_out_error();
// Counts a site file as written by this run; with a forward set (in a page's
// child) the note goes there instead.
void html_out_note(const std::string& file);
void html_out_forward(void (*note)(const std::string& file));
// Removes the files of the last run that this one did not write and writes the manifest.
int html_out_finish();

// ---- Text ----------------------------------------------------------------------------

// Escapes &, <, >, " for text and attribute values (already UTF-8).
std::string html_escape(const std::string& utf8);
// An article's bytes as UTF-8 for the pool face of that name (":MSK:"
// options allowed): each code is its Latin-1 character, except the codes the
// face's .TTT table sends to glyphs of its own, which become the character
// the face's map gives that glyph. No pool face: Latin-1.
std::string html_utf8_face(const char* text, const char* faceName);
// Reads the pool faces' tables once, before the pages' children start.
void html_prepare_faces();
// Appends one Unicode character as UTF-8.
void html_put_utf8(std::string& out, unsigned code);

// ---- Faces ---------------------------------------------------------------------------

// The pool face of a face name, as the CSS family "f0", "f1" ... (the pool
// order); "" when the name names no pool face. In a UTF-8 issue the family
// goes on along the pool from that face, as the reader looks for a character
// a face lacks ("f2,f3,f0,f1").
std::string html_face_family(const char* faceName);
// Ascent and descent (pixels, as a browser rounds them) of a pool face at a
// CSS size in pixels; the monospace stack (no face) uses DejaVu Sans Mono's.
void html_face_metrics(const char* faceName, double sizePx, int* ascent, int* descent);
// The characters an article can show in a pool face: its codes through the
// face's table (Latin-1 without the control codes when it has none).
std::set<unsigned> html_face_characters(const char* faceName);
// What the faces weigh: as the issue's files, and as published.
struct HtmlFontBytes {
    int written = 0;          // 0 when a face could not be written
    size_t whole = 0, published = 0;
};
// The @font-face rules of every pool face, each face written into fonts/ as
// a WOFF2 subset of its characters (in a UTF-8 issue, of site.characters),
// or whole when it cannot be cut.
std::string html_write_fonts(const HtmlSite& site, const std::string& cssFile, HtmlFontBytes* bytes);

// ---- Pictures ------------------------------------------------------------------------

// Writes the picture as a PNG (with keyed, colour 0 transparent, as the
// reader's keyed blit leaves it); 1 on success.
int html_write_png(const Pix& pix, const std::string& path, int keyed);

// ---- Pages ---------------------------------------------------------------------------

// A link target as the page uses it.
struct HtmlLink {
    std::string href;         // "" for an inert link
    std::string caption;      // the ALT caption (UTF-8), or ""
    std::string audio;        // the Ogg file of a rendered tune, or ""
    std::string problem;      // what lint-style reporting says, or ""
    std::string article;      // the DATA/... name of an ART: target, or ""
    int action = 0;           // a panel action the link does on the page (13 silence, 14 playlist), or 0
    int captionWidth = 0;     // the caption's width as the reader draws it, or 0
};

// What the page of one article needs from outside the article.
struct HtmlPageContext {
    std::string page;                          // its site file, e.g. "arts/help.html"
    std::vector<HtmlLink> links;               // by link id
    std::vector<std::string> pictureFiles;     // site file of each picture (by cache order)
    std::string lang;                          // the article's language, "" for "en"
    std::string description;                   // for <meta name="description">
    int tunes = 0;                             // the page plays tunes: an <audio> with controls
};

// The classification of a link target (the text after "LINK:"); its caption
// reads in captionFace, the face the reader draws captions in (null: Latin-1).
// EXE: documents are copied into the site as they are met.
HtmlLink html_classify_link(const HtmlSite& site, const std::string& page, const std::string& target,
                            const char* captionFace);

// Two runs of a line that the layout set apart with a gap and no space: a
// reader sees two words, and the text takes a space between them.
bool html_runs_apart(const struct TextRun* left, const struct TextRun* right);
// The whole page of a laid-out article, its classes added to styles (the
// page's own style sheet, html_page_style_sheet).
std::string html_article_page(const HtmlSite& site, const Art* art, const HtmlPageContext& context,
                              HtmlPageStyles* styles);
// The site file of a page's own style sheet: "arts/a.html" -> "arts/a.css".
std::string html_page_style_sheet(const std::string& page);
// The style sheet and script every page links (site/site.css, site/site.js);
// fontFaces are the @font-face rules.
int html_write_site_files(const HtmlSite& site, const std::string& fontFaces);
// The common top of every page: doctype, head with title, styles and scripts.
std::string html_page_head(const HtmlHead& head);
// The navigation bar (index, back, help, search, the view toggle, and the
// tune player when tunes is set).
std::string html_navigation(const HtmlSite& site, const std::string& page, int tunes = 0);

// ---- Search --------------------------------------------------------------------------

struct HtmlSearchEntry {
    std::string page;        // site file
    std::string title, author, keywords;   // UTF-8; empty when absent
    int listed;              // named in search.lst: found by t:, a:, k:
    std::string text;        // the article's words (UTF-8)
};

// Writes search-index.js and search.html; 0 when one cannot be written.
int html_write_search(const HtmlSite& site, const std::vector<HtmlSearchEntry>& entries);

// ---- Music ---------------------------------------------------------------------------

// Renders one pass of a tune through the music back end to an Ogg Vorbis
// file; "" on success, else what went wrong.
std::string html_render_tune(const std::string& tune, const std::string& path);

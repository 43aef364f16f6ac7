// The article: the model the parser fills (lines of text runs, pictures,
// rules, link targets, caches), its justification and link table, and the
// view that draws, scrolls and hit-tests it; plus the plain-text export.
#pragma once

#include <string>

#include "gfx/gfx.h"

#include <cstdint>

struct GlyphSet;
struct TtfEngine;
struct ArtLineIndex;
struct ArtLinkIndex;
struct BitFont;

enum {
    ART_MAX_PAGE_STOPS = 32000,   // table size; at most 31999 are used
    ART_MAX_LINK_REGIONS = 8192,  // table size; at most 8190 are used
    ART_NAME_SIZE = 1024,
    ART_FACE_NAME_SIZE = 512,
    ART_TEXT_SIZE = 4096,
    ART_NO_RIGHT_COLUMN = -100000000  // rightColumnOffset: the right column shows nothing
};

struct TextRun {
    int justifyMode;        // 0 none, 1 widen spaces, 2 widen letter gaps
    int justifyLimit;
    int x;
    int y;                  // baseline: the bottom of the line
    int width;
    int height;
    float letterExtra;      // extra advance after every character (mode 2)
    float spaceExtra;       // extra advance after every space (mode 1)
    char* text;             // owned, tabs expanded
    uint32_t colour;
    int antialias;
    GlyphSet* face;         // null: the bitmap font
    int isLink;
    int linkId;
    TextRun* next;          // the next run to the right
};

struct ArtLine {
    int placed;             // unused: the view keeps its page-stop marks with its line index
    int x, y;               // top-left corner
    int width;
    int height;
    int hasLink;
    int justified;
    TextRun* runs;          // left to right
    int sourceLine;         // the article file's line it was laid out from (from 1; 0: none)
    ArtLine* next;          // the next (older) line
};

struct ArtPicture {
    int x, y;
    int isLink;
    int hasHover;
    Pix* basePix;           // owned by the picture cache
    Pix* alterPix;          // hover picture or null, owned by the picture cache
    int linkId;
    ArtPicture* next;
};

struct PictureCacheEntry {
    char name[ART_FACE_NAME_SIZE];
    Pix pix;
    PictureCacheEntry* next;
};

struct LinkTarget {
    int linkId;
    char* text;             // owned
    LinkTarget* next;
};

struct ArtRule {
    int x1, x2, y1, y2;
    uint32_t colour;
    ArtRule* next;
};

struct FontCacheEntry {
    char faceName[ART_FACE_NAME_SIZE];
    GlyphSet* glyphs;
    int owned;              // 1: a byte copy differing only in its underline flag (xfree it)
    FontCacheEntry* next;
};

struct LinkRegion {
    int linkId;
    int x, y, width, height;
};

// Clickable regions sorted by y, then x; keyboard link selection walks it.
struct LinksTable {
    LinkRegion entries[ART_MAX_LINK_REGIONS];
    int count;
};

// One loaded article. Allocate zero-filled (new or xalloc), art_load, use,
// art_free. Lists are newest first except the runs of a line.
struct Art {
    int pageStops[ART_MAX_PAGE_STOPS];  // ascending scroll positions at which a page may start
    int pageStopCount;
    LinksTable linksTable;
    char name[ART_NAME_SIZE];
    int scrollLines, scrollPages, columnStep, pageStep;  // the SCROLL switches
    int columns;                        // two-column presentation
    int pointerX, pointerY;             // view coordinates
    Pix viewPix;                        // copy of the attached view record
    Pix* view;                          // &viewPix once a view is attached, else null
    int scroll;                         // article y shown at the top of the view
    int contentHeight;
    int hoveredLinkId;                  // -1: none
    const char* hoveredTarget;          // target text of the hovered link, or null
    char* title;                        // owned, or null
    uint32_t titleColour;
    int titleAntialias;
    GlyphSet* titleFace;                // null: the bitmap font
    ArtPicture* pictures;
    PictureCacheEntry* pictureCache;
    LinkTarget* linkTargets;
    ArtLine* lines;                     // head: the end-marker line
    FontCacheEntry* fontCache;
    ArtRule* rules;
    int rightColumnOffset;
    int needsHome;                      // the next render first goes home
    ArtLineIndex* lineIndex;            // the view's y-sorted lines (owned), or null
    ArtLinkIndex* linkIndex;            // link targets by text and id (owned), or null
    int selectedFirst, selectedLast;    // source lines shown selected (0, 0: none)
    uint64_t contentStamp;              // new at every change of what is drawn (see ArtDrawKey)
};

// ---- Fonts -----------------------------------------------------------------

// The text engine and bitmap font every article measures and draws with. The
// controller sets them once at init, before the first art_load; they outlive
// every Art. Either may be null (no TrueType faces / no bitmap text drawn).
void art_use_fonts(TtfEngine* engine, BitFont* font);
TtfEngine* art_text_engine();
BitFont* art_bitmap_font();

// ---- Model -----------------------------------------------------------------

// Resets the Art, parses the article named (a DATA/... name) and builds the
// LinksTable. Every failure is a fatal stop. Page stops follow at art_set_view.
void art_load(Art* art, const char* name);
// Releases everything the Art owns; the lists end empty.
void art_free(Art* art);

void art_add_line(Art* art, ArtLine* line);
void art_build_links_table(Art* art);

// ---- View ------------------------------------------------------------------

void art_set_pointer(Art* art, int x, int y);
// Attaches the view image; the page stops are recomputed when its height changed.
void art_set_view(Art* art, const Pix* view);
// Hover detection (detectHover 1) and drawing of the left column (draw 1) and the
// right column of a two-column article (drawRight 1) at horizontal offset x0.
void art_render(Art* art, int x0, int detectHover, int draw, int drawRight);
// art_render's flags by name, for the calls.
enum {
    ART_HOVER_KEEP = 0, ART_HOVER_DETECT = 1,       // detectHover
    ART_LEFT_SKIP = 0, ART_LEFT_DRAW = 1,           // draw
    ART_RIGHT_SKIP = 0, ART_RIGHT_DRAW = 1,         // drawRight
};
// What art_render's drawing at x0 depends on besides the pixels it draws
// over: two equal keys draw the same pixels onto the same picture. The
// content stamp is new after every load, free and addition of lines,
// pictures, rules or faces (unique in the process, so an article freed and
// another made at its address never share one).
struct ArtDrawKey {
    uint64_t content;
    int x0, scroll, rightColumnOffset, columns;
    int hoveredLinkId, selectedFirst, selectedLast;
    int viewWidth, viewHeight;
    int encoding;           // the text encoding, which the runs are read in
    const TtfEngine* engine;
    const BitFont* font;
};
ArtDrawKey art_draw_key(const Art* art, int x0);
bool art_draw_keys_equal(const ArtDrawKey& a, const ArtDrawKey& b);
// The hovered link's caption, or the title, with its baseline at y.
void art_draw_caption(Art* art, int x, int y, Pix* target);
// Any text in the caption's colour and face, baseline at y.
void art_draw_caption_text(Art* art, const char* text, int x, int y, Pix* target);
// Width of a text in the caption's face and style.
int art_caption_text_width(Art* art, const char* text);
// Rows the caption's face reaches at and below its baseline row.
int art_caption_descent(const Art* art);
// 0 ... 1 for the progress bar.
float art_scroll_fraction(const Art* art);
// view[0] scroll position, view[1] right column offset.
void art_get_scroll(const Art* art, int view[2]);
// Sets both and clears needsHome, so a restored position survives the next render.
void art_set_scroll(Art* art, const int view[2]);

void art_home(Art* art);
void art_end(Art* art);
void art_page_up(Art* art);
void art_page_down(Art* art);
void art_line_up(Art* art);
void art_line_down(Art* art);

// The source line of the text line drawn at (x, y) of the view (either
// column, the whole row of the line counts), as art_render(art, x0, …) drew
// it; 0 where no text line is.
int art_source_line_at(Art* art, int x0, int x, int y);
// The id of the link drawn at (x, y) of the view, as art_render's hover
// detection finds it there, or -1 (the pointer and the hover are kept).
int art_link_at(Art* art, int x0, int x, int y);
// Shows the text lines laid out from source lines first … last (either
// order) selected: drawn inverted. 0, 0 selects nothing.
void art_select_lines(Art* art, int first, int last);

// LinksTable indices on screen, or -1.
int art_first_visible_link(const Art* art);
int art_last_visible_link(const Art* art);
// The entry's link id, or -1 outside the table.
int art_link_id_at(const Art* art, int index);
void art_hover_link_at(Art* art, int index);
void art_hover_link(Art* art, int linkId);
void art_clear_hover(Art* art);
const char* art_hovered_target(const Art* art);

// Copies a link target into destination (ART_TEXT_SIZE bytes) cut before its
// ":ALT:" caption: the action the controller carries out.
void art_link_action_text(const char* source, char* destination);

// ---- Export ----------------------------------------------------------------

// Writes the article's text without tags to the next free "DATA/saved/fil_%i.txt".
// Returns the number of the file written, -1 when nothing was written.
int art_export_text(const Art* art);
// The same text into text (in the encoding); 0 when the article
// cannot be read.
int art_export_string(const Art* art, std::string* text);
// Of that text, the part that comes from source lines first … last (from 1,
// first <= last); 0 when the article cannot be read.
int art_export_lines(const Art* art, int first, int last, std::string* text);

// The article model: loading and freeing, the picture and font caches, link
// ids, justification and the LinksTable.
#include "articles/art.h"
#include "articles/art_local.h"

#include "base/misc.h"
#include "articles/parse.h"
#include "gfx/pixload.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

// Builds and tears down the in-memory article: singly linked lists of lines, pictures, rules, link
// targets and cached pictures and fonts, all hanging off one Art. Loading resets the Art, lets the
// parser fill it through the add and look-up functions, then gathers the clickable regions into a
// sorted table. Pictures and text runs only borrow from the two caches, which live until the
// article is freed. Changes to what is drawn give the article a new content stamp, so a drawing
// made from the old content can be told apart. The text engine and bitmap font are shared by all
// articles.
static const char kUnit[] = "art";

static TtfEngine* textEngine;
static BitFont* bitmapFont;

void art_use_fonts(TtfEngine* engine, BitFont* font)
{
    // No stamp is renewed here; ArtDrawKey carries both pointers itself, so a change of fonts
    // still makes keys differ. Glyph sets already in an article's cache stay as they are.
    textEngine = engine;
    bitmapFont = font;
}

TtfEngine* art_text_engine() { return textEngine; }
BitFont* art_bitmap_font() { return bitmapFont; }

// ---- Load and free ---------------------------------------------------------------

// Articles load on the start-up thread too, so the stamps are handed out atomically.
static std::atomic<uint64_t> lastStamp{0};

// The counter is raised before it is read, so the first stamp is 1 and a zero-filled Art that was
// never loaded keeps 0 to itself.
static void touch(Art* art)
{
    art->contentStamp = ++lastStamp;
}

static void forget_links(Art* art);

// Sets the list heads to null without freeing what they held, so the Art must be fresh or already
// through art_free, or its old lists leak. The memory must start zero-filled as well: forget_links
// deletes whatever linkIndex holds.
static void reset(Art* art, const char* name)
{
    copy_limited(art->name, name ? name : "", sizeof art->name);
    art->rightColumnOffset = 0;
    art->needsHome = 1;
    art->scrollLines = art->scrollPages = art->columnStep = art->pageStep = 1;
    art->columns = 0;
    art->pointerX = art->pointerY = 0;
    art->view = nullptr;
    memset(&art->viewPix, 0, sizeof art->viewPix);
    art->scroll = 0;
    art->contentHeight = 0;
    art->hoveredLinkId = -1;
    art->selectedFirst = art->selectedLast = 0;
    art->hoveredTarget = nullptr;
    art->title = nullptr;
    art->titleColour = 0xFFFFFFFFu;
    art->titleAntialias = 0;
    art->titleFace = nullptr;
    art->pictures = nullptr;
    art->pictureCache = nullptr;
    art->linkTargets = nullptr;
    art->lines = nullptr;
    art->fontCache = nullptr;
    art->rules = nullptr;
    art->pageStopCount = 0;
    art->linksTable.count = 0;
    art_view_forget(art);
    forget_links(art);
    touch(art);
}

void art_load(Art* art, const char* name)
{
    reset(art, name);
    // The parser gets the Art's own copy of the name, which reset has just filled, so the caller's
    // string is not needed after that.
    parse_article(art, art->name);
    // Has to follow the parse, since the table is collected from the finished lines and pictures.
    art_build_links_table(art);
    touch(art);
}

// Each loop moves the list head on before it deletes the node, so the head does not point at freed
// memory. Afterwards the Art can be loaded again.
void art_free(Art* art)
{
    delete[] art->title;
    art->title = nullptr;
    art->titleFace = nullptr;
    // Only the placement records go here. Their basePix and alterPix point into the picture cache,
    // whose pixels are freed once, in the next loop.
    while (ArtPicture* pic = art->pictures) {
        art->pictures = pic->next;
        delete pic;
    }
    while (PictureCacheEntry* entry = art->pictureCache) {
        art->pictureCache = entry->next;
        pix_free(&entry->pix);
        delete entry;
    }
    while (LinkTarget* target = art->linkTargets) {
        art->linkTargets = target->next;
        delete[] target->text;
        delete target;
    }
    while (FontCacheEntry* entry = art->fontCache) {
        art->fontCache = entry->next;
        // An owned entry is a record copy that shares its planes with the set it was copied from,
        // so only the record is released; the planes belong to the entry that was preloaded.
        if (entry->owned)
            xfree(entry->glyphs, __LINE__, kUnit);
        else
            ttf_glyph_set_free(entry->glyphs);
        delete entry;
    }
    while (ArtRule* rule = art->rules) {
        art->rules = rule->next;
        delete rule;
    }
    while (ArtLine* line = art->lines) {
        art->lines = line->next;
        while (TextRun* run = line->runs) {
            line->runs = run->next;
            delete[] run->text;
            delete run;
        }
        delete line;
    }
    art->hoveredLinkId = -1;
    // This may point into a target text deleted above, so it must not outlive the list.
    art->hoveredTarget = nullptr;
    art->linksTable.count = 0;
    art_view_forget(art);
    // The index's keys are views of the texts deleted above, so no look-up may come between that
    // loop and this call.
    forget_links(art);
    touch(art);
}

// ---- Building ---------------------------------------------------------------------

void art_add_line(Art* art, ArtLine* line)
{
    // The Art takes ownership: art_free releases the line, its runs and their texts with delete,
    // so they must come from new and new[]. Adding at the head makes the list newest first.
    line->next = art->lines;
    art->lines = line;
    touch(art);
}

// Names match without regard to case. Every entry is its own allocation, so the returned pointer
// stays valid while more pictures are added, until art_free.
static Pix* cached_picture(Art* art, const char* name)
{
    for (PictureCacheEntry* entry = art->pictureCache; entry; entry = entry->next)
        if (!compare_nocase(entry->name, name))
            return &entry->pix;
    log_message("Adding picture [%s]", name);
    // Loaded before the entry exists, so a failed load leaves nothing half made.
    Pix loaded = {};
    pix_load(name, &loaded);
    PictureCacheEntry* entry = new PictureCacheEntry();
    copy_limited(entry->name, name, sizeof entry->name);
    entry->pix = loaded;
    entry->next = art->pictureCache;
    art->pictureCache = entry;
    return &entry->pix;
}

void art_add_picture(Art* art, int x, int y, const char* name, const char* hoverName, int isLink,
                     int linkId)
{
    if (!name)
        FATAL("Internal error !");
    Pix* base = cached_picture(art, name);
    // Without a hover name the picture has no alternate image. This second call may add a cache
    // entry, which does not move base.
    Pix* alter = hoverName ? cached_picture(art, hoverName) : nullptr;
    ArtPicture* pic = new ArtPicture();
    pic->x = x;
    pic->y = y;
    pic->isLink = isLink;
    pic->hasHover = hoverName != nullptr;
    pic->basePix = base;
    pic->alterPix = alter;
    pic->linkId = linkId;
    // A size mismatch is only logged and the picture is kept; its link region takes the base
    // picture's size.
    if (alter && (alter->width != base->width || alter->height != base->height))
        log_message("basePixDimensions != alterPixDimensions");
    pic->next = art->pictures;
    art->pictures = pic;
    touch(art);
}

// The link targets by text and by id, beside the list the model keeps; kept
// with the Art so each look-up is one hash probe instead of a walk.
struct ArtLinkIndex {
    std::unordered_map<std::string_view, LinkTarget*> byText;  // views of the targets' texts
    std::vector<LinkTarget*> byId;                              // ids 0, 1, 2 ... as handed out
    int nextId;                                                 // one past the highest id
};

static void index_target(ArtLinkIndex& index, LinkTarget* t)
{
    // emplace leaves an existing key alone, so for equal texts the first target indexed wins.
    index.byText.emplace(std::string_view(t->text), t);
    if (t->linkId >= 0) {
        // The vector grows to reach the id and fills the gap with null: id 4 in an empty index
        // gives five slots, 0 to 3 null, and nextId becomes 5.
        if ((size_t)t->linkId >= index.byId.size())
            index.byId.resize((size_t)t->linkId + 1, nullptr);
        index.byId[(size_t)t->linkId] = t;
    }
    index.nextId = std::max(index.nextId, t->linkId + 1);
}

static ArtLinkIndex& link_index(Art* art)
{
    // Built at the first look-up after a load or free from whatever targets the list holds. From
    // then on art_link_id updates list and index together; a target put on the list any other way
    // would not be found.
    if (!art->linkIndex) {
        art->linkIndex = new ArtLinkIndex();
        art->linkIndex->nextId = 0;
        // Oldest first, so an equal text keeps the id it was first given.
        std::vector<LinkTarget*> targets;
        for (LinkTarget* t = art->linkTargets; t; t = t->next)
            targets.push_back(t);
        // The list is newest first, so walking it backwards gives the order of creation.
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            index_target(*art->linkIndex, *it);
    }
    return *art->linkIndex;
}

static void forget_links(Art* art)
{
    delete art->linkIndex;
    art->linkIndex = nullptr;
}

int art_link_id(Art* art, const char* target)
{
    ArtLinkIndex& index = link_index(art);
    // The search uses the caller's text, which must not be null, but the stored key views the
    // target's own copy, so the caller may reuse its buffer.
    auto found = index.byText.find(std::string_view(target));
    if (found != index.byText.end())
        return found->second->linkId;
    // Ids are handed out 0, 1, 2 ... and never freed, so the smallest unused
    // one is one past the highest.
    LinkTarget* t = new LinkTarget();
    size_t n = strlen(target);
    t->text = new char[n + 1];
    memcpy(t->text, target, n + 1);
    t->linkId = index.nextId;
    t->next = art->linkTargets;
    art->linkTargets = t;
    // Must come after text and linkId are set, as the index reads both.
    index_target(index, t);
    return t->linkId;
}

// Returns null for a negative id, one past the end, or one no target uses. The Art is not const
// because the look-up may first have to build the index.
const LinkTarget* art_link_target(Art* art, int linkId)
{
    ArtLinkIndex& index = link_index(art);
    if (linkId < 0 || (size_t)linkId >= index.byId.size())
        return nullptr;
    return index.byId[(size_t)linkId];
}

// Mind the argument order: both x values come before both y values.
void art_add_rule(Art* art, int x1, int x2, int y1, int y2, uint32_t colour)
{
    ArtRule* rule = new ArtRule();
    rule->x1 = x1;
    rule->x2 = x2;
    rule->y1 = y1;
    rule->y2 = y2;
    rule->colour = colour;
    rule->next = art->rules;
    art->rules = rule;
    touch(art);
}

static void push_font(Art* art, FontCacheEntry* entry)
{
    entry->next = art->fontCache;
    art->fontCache = entry;
    touch(art);
}

GlyphSet* art_preload_font(Art* art, const char* faceName, int width, int height, int bold,
                           int italic, int underline)
{
    for (FontCacheEntry* entry = art->fontCache; entry; entry = entry->next) {
        // Face name, size, bold and italic decide whether the planes can be shared; underline is
        // compared separately, since it needs no other planes.
        const GlyphSet* set = entry->glyphs;
        if (compare_nocase(entry->faceName, faceName) || set->char_width != width ||
            set->char_height != height || set->bold != bold || set->italic != italic)
            continue;
        if (set->underline == underline)
            return entry->glyphs;
        // Same planes, another underline flag: a record copy is enough.
        FontCacheEntry* copy = new FontCacheEntry();
        memcpy(copy->faceName, entry->faceName, sizeof copy->faceName);
        copy->glyphs = (GlyphSet*)xalloc((int)sizeof(GlyphSet), __LINE__, kUnit);
        memcpy((void*)copy->glyphs, (const void*)set, sizeof(GlyphSet));
        copy->glyphs->underline = underline;
        // Tells art_free to release this record with xfree instead of freeing the planes along
        // with it.
        copy->owned = 1;
        push_font(art, copy);
        return copy->glyphs;
    }
    // The preload may stop (a bad mask): the entry is made once there is a set.
    GlyphSet* glyphs = textEngine ? ttf_glyphs_preload(textEngine, faceName, width, height, bold, italic,
                                                       underline)
                                  : nullptr;
    // Logged before the check, so the log names the face that caused the stop. Having no text
    // engine ends in the same stop.
    log_message("GLYPHS_PRELOADER: [%s] %i %i %i %i %i", faceName, width, height, bold, italic,
                underline);
    if (!glyphs)
        FATAL("Specified font FACENAME cannot be preloaded [Not in colection!] !");
    // The entry is value-initialised, so owned is 0 and art_free hands the set back to the text
    // engine's own free function.
    FontCacheEntry* entry = new FontCacheEntry();
    copy_limited(entry->faceName, faceName, sizeof entry->faceName);
    entry->glyphs = glyphs;
    push_font(art, entry);
    return entry->glyphs;
}

static void add_region(Art* art, int linkId, int x, int y, int width, int height)
{
    LinksTable& table = art->linksTable;
    LinkRegion& r = table.entries[table.count];
    r.linkId = linkId;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    // The check follows the write, which stays in bounds: the 8190th region passes, and the 8191st
    // is stored at index 8190 of 8192 and then stops the program.
    if (++table.count == ART_MAX_LINK_REGIONS - 1)
        FATAL("LinksTable overload !");
}

// Starts from an empty table, so it can be run again. Regions are copies of the run positions and
// widths, so justifying lines afterwards would leave them out of date.
void art_build_links_table(Art* art)
{
    art->linksTable.count = 0;
    for (ArtLine* line = art->lines; line; line = line->next) {
        // hasLink decides for the whole line: a link run in a line without it gets no region.
        if (!line->hasLink)
            continue;
        for (TextRun* run = line->runs; run; run = run->next) {
            if (!run->isLink)
                continue;
            // A run's y is its baseline, so the region starts one character height higher: y 100
            // with height 16 gives a top of 84. The bitmap font counts as 12 high.
            int h = run->face ? run->face->char_height : 12;
            // A face of any declared height keeps the region's top inside int.
            long long top = std::max((long long)run->y - h, -(1LL << 30));
            add_region(art, run->linkId, run->x, (int)top, run->width, h);
        }
    }
    for (ArtPicture* pic = art->pictures; pic; pic = pic->next)
        if (pic->isLink)
            add_region(art, pic->linkId, pic->x, pic->y, pic->basePix->width,
                       pic->basePix->height);
    LinkRegion* entries = art->linksTable.entries;
    // The stable sort keeps regions at the same position in the order they were added, text before
    // pictures.
    std::stable_sort(entries, entries + art->linksTable.count,
                     [](const LinkRegion& a, const LinkRegion& b) {
                         return a.y != b.y ? a.y < b.y : a.x < b.x;
                     });
}

// ---- Justification --------------------------------------------------------------

static int count_spaces(const char* text)
{
    int n = 0;
    for (; *text; text++)
        n += *text == ' ';
    return n;
}

// Extras stay far inside int however wild the limit is.
static int truncate_share(float share)
{
    if (share > 1e9f)
        return 1000000000;
    if (share < -1e9f)
        return -1000000000;
    return (int)share;
}

// Widens the last unbroken streak of justified runs so that it ends at justifyLimit. Example: x
// 10, limit 130, runs of width 75 (3 spaces) and 25 (1 space). The span is 100 and the slack 130 -
// 110 = 20. The first run gets 15, or 5 per space, and becomes 90 wide; the second moves to x 100,
// gets 5 and ends at 130.
static void justify_line(ArtLine* line)
{
    TextRun* first = nullptr;
    long long left = 0, right = 0;
    for (TextRun* run = line->runs; run; run = run->next) {
        if (run->justifyMode == 0) {
            // A run with mode 0 discards the streak so far, so only runs after the last such run
            // are widened, and a line that ends in one is left as it is.
            first = nullptr;
            continue;
        }
        long long runRight = (long long)run->x + run->width;
        if (!first) {
            first = run;
            left = run->x;
            right = runRight;
        } else {
            left = std::min(left, (long long)run->x);
            right = std::max(right, runRight);
        }
    }
    if (!first)
        return;
    float span = (float)(right - left);
    float slack = (float)first->justifyLimit - ((float)first->x + span);
    // A streak without width has nothing to spread the slack over.
    if (slack <= 1 || span <= 0)
        return;
    line->width = first->justifyLimit;
    long long pen = first->x;
    float carry = 0;
    for (TextRun* run = first; run; run = run->next) {
        // Each run gets slack in proportion to its width, plus the part carried over from runs
        // before it that had no space to widen.
        float share = ((float)run->width / span + carry) * slack;
        int extra = truncate_share(share);
        // Gaps fall between characters: shaped clusters in a UTF-8 issue,
        // never inside one.
        int length = run->face ? ttf_text_units(run->face, run->text)
                     : textenc_is_utf8() ? utf8_length(run->text) : (int)strlen(run->text);
        int spaces = count_spaces(run->text);
        if (run->justifyMode == 2) {
            // Five characters have four gaps, so a share of 8 adds 2 to each. The minimum of 1
            // avoids a division by zero for empty and one-character runs.
            int gaps = length <= 2 ? 1 : length - 1;
            run->letterExtra = share / (float)gaps;
            carry = 0;
        } else if (spaces > 0) {
            run->spaceExtra = share / (float)spaces;
            carry = 0;
        } else {
            // Without spaces the run keeps its width and passes its part on: with slack 20, a run
            // of 25 without spaces followed by one of 75 with spaces gives the second the full 20.
            extra = 0;
            run->spaceExtra = 0;
            carry += (float)run->width / span;
        }
        // Runs are laid end to end from the first run's x, whatever gaps lay between them before.
        // The clamps keep x and width inside int, while pen is summed in long long.
        run->x = (int)std::max(std::min(pen, 1LL << 30), -(1LL << 30));
        run->width = (int)std::min((long long)run->width + extra, 1LL << 30);
        pen = (long long)run->x + run->width;
    }
}

void art_justify_lines(Art* art)
{
    for (ArtLine* line = art->lines; line; line = line->next)
        if (line->justified)
            justify_line(line);
    // One stamp covers the whole pass, and it is renewed even when no line was widened.
    touch(art);
}

// Returns either text itself or latin1, so the result lives only as long as that buffer and must
// not be freed. latin1 needs ART_TEXT_SIZE bytes; longer text is cut to leave room for the final
// zero.
const char* art_bitmap_text(const char* text, char* latin1)
{
    if (!text || !textenc_is_utf8())
        return text;
    const unsigned char* s = (const unsigned char*)text;
    size_t n = strlen(text), out = 0;
    for (size_t p = 0; p < n && out < ART_TEXT_SIZE - 1;) {
        unsigned code;
        p += (size_t)utf8_decode(s + p, n - p, &code);
        // Latin-1 equals the first 256 code points, so U+00E9 becomes the single byte 0xE9, while
        // U+20AC has no place there and becomes a question mark.
        latin1[out++] = code < 0x100 ? (char)code : '?';
    }
    latin1[out] = 0;
    return latin1;
}

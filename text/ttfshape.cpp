// Shaping with HarfBuzz, face fallback along the pool, and the glyph cache.
#include "text/ttfshape.h"

#include "platform/textlibs.h"

#include "text/ttfengine.h"
#include "text/ttffont.h"
#include "text/utf8.h"

#include <hb.h>
#include <unicode/uchar.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

static const int kDpi = 96;
static const int kPageGlyphs = 256;
static const size_t kShapedTexts = 4096;   // shaped texts kept before the table starts again
static const size_t kShapedWords = 16384;  // shaped words likewise

// One face of the fallback chain. The font belongs to the engine's pool and outlives this struct's
// use of it; hb is owned here and is destroyed by ttf_shaping_free if it was ever made.
struct ChainFace {
    TtfFont* font;
    hb_font_t* hb;                 // made at the face's first shaping
};

// Slots for 256 consecutive glyph indexes of one face. A null slot has not been rendered yet.
// bytes sums what the filled slots were charged, so dropping the page can give it all back in one
// subtraction.
struct GlyphPage {
    std::unique_ptr<TtfGlyphBits> slot[kPageGlyphs];
    uint64_t lastUse = 0;
    size_t bytes = 0;
};

// The state of one face, size and style. A glyph's face number is an index into chain, not into
// the engine's pool. lastShaped and lastPage point at values inside unordered_maps: those stay put
// when the table grows, but not when their entry is erased or the map is cleared.
struct TtfShaping {
    TtfEngine* engine;
    int width, height, bold, italic;
    int palette[5];
    std::vector<ChainFace> chain;
    std::unordered_map<uint32_t, GlyphPage> pages;
    size_t bytes = 0;
    size_t limit = TTF_SHAPING_CACHE_LIMIT;
    uint64_t clock = 0;
    int glyphs = 0;
    int rendered = 0;
    int evicted = 0;
    int descent = 0;
    std::unordered_map<std::string, std::vector<TtfShapedGlyph>> shaped;
    std::unordered_map<std::string, std::vector<TtfShapedGlyph>> words;
    // Measuring and drawing ask for the same text several times running.
    std::string lastText;
    const std::vector<TtfShapedGlyph>* lastShaped = nullptr;
    // Means something only while lastPage is not null.
    uint32_t lastKey = 0;
    GlyphPage* lastPage = nullptr;
    hb_buffer_t* buffer;
};

TtfShaping* ttf_shaping_create(TtfEngine* engine, int faceIndex, int width, int height, int bold, int italic,
                               const int palette[5])
{
    TtfShaping* shaping = new TtfShaping();
    shaping->engine = engine;
    shaping->width = width;
    shaping->height = height;
    shaping->bold = bold;
    shaping->italic = italic;
    memcpy(shaping->palette, palette, sizeof shaping->palette);
    for (int i = 0; i < engine->font_count; i++) {
        // The pool is walked as a ring: faceIndex 2 of 4 fonts gives the order 2, 3, 0, 1. Empty
        // pool entries are skipped, so chain positions and pool positions can differ.
        int index = (faceIndex + i) % engine->font_count;
        if (engine->fontPool[index])
            shaping->chain.push_back({engine->fontPool[index], nullptr});
    }
    shaping->buffer = textlibs().hb_buffer_create();
    return shaping;
}

void ttf_shaping_free(TtfShaping* shaping)
{
    if (!shaping)
        return;
    for (ChainFace& face : shaping->chain)
        if (face.hb)
            textlibs().hb_font_destroy(face.hb);
    textlibs().hb_buffer_destroy(shaping->buffer);
    delete shaping;
}

TtfFont* ttf_shaping_font(const TtfShaping* shaping, int face)
{
    return shaping->chain[(size_t)face].font;
}

// Pixels per em at 96 dpi, in HarfBuzz's 26.6 units: positions come out in
// 64ths of a pixel.
static int scale_of(int points)
{
    int effective = points < 1 ? 1 : points;
    // Twelve points are 12 * 96 / 72 = 16 pixels, which gives a scale of 1024.
    return (int)std::lround(effective * kDpi / 72.0 * 64.0);
}

static hb_font_t* hb_of(TtfShaping* shaping, int face)
{
    ChainFace& chainFace = shaping->chain[(size_t)face];
    // Made on demand, since a fallback face may never be needed. A font without a HarfBuzz face
    // gets the empty one, so hb_shape still has a font to work with. The scale is fixed here,
    // which is enough because width and height do not change after creation.
    if (!chainFace.hb) {
        hb_face_t* hbFace = ttf_shaping_face(chainFace.font);
        chainFace.hb = textlibs().hb_font_create(hbFace ? hbFace : textlibs().hb_face_get_empty());
        textlibs().hb_font_set_scale(chainFace.hb, scale_of(shaping->width), scale_of(shaping->height));
    }
    return chainFace.hb;
}

static bool has_char(const TtfFont* font, unsigned code)
{
    // FreeType returns glyph index 0 for a character the face lacks.
    return font->face && FT_Get_Char_Index(font->face, code) != 0;
}

int ttf_pool_has_char(const TtfEngine* engine, unsigned code)
{
    for (int i = 0; i < engine->font_count; i++)
        if (engine->fontPool[i] && has_char(engine->fontPool[i], code))
            return 1;
    return 0;
}

// Marks, joiners and variation selectors belong to the character before
// them: they stay in its face when it has them.
static bool clings(unsigned code)
{
    int type = textlibs().u_charType((UChar32)code);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
           code == 0x200C || code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) || code == ' ';
}

// Gives the chain index of the face to draw code with, or -1 when none has it. current is the
// previous character's face, or -1 at the start. A mark after a letter from face 1 stays in face 1
// even if face 0 has it too, because HarfBuzz can attach it only within one run. Other characters
// search from the front, so text returns to the preferred face as soon as it can.
static int face_for(const TtfShaping* shaping, unsigned code, int current)
{
    if (current >= 0 && clings(code) && has_char(shaping->chain[(size_t)current].font, code))
        return current;
    for (size_t i = 0; i < shaping->chain.size(); i++)
        if (has_char(shaping->chain[i].font, code))
            return (int)i;
    return -1;
}

// A stretch of text drawn with one face. Offsets count in the cleaned text, since a bad byte of
// the source becomes the three bytes of U+FFFD there.
struct FaceRun {
    int face;
    size_t start, length;   // bytes of the cleaned text
};

// The text with what no face can draw replaced by U+FFFD, cut into runs of
// one face each.
static std::string itemise(const TtfShaping* shaping, const char* text, std::vector<FaceRun>* runs)
{
    const unsigned char* s = (const unsigned char*)text;
    size_t n = strlen(text);
    std::string clean;
    clean.reserve(n);
    int current = -1;
    for (size_t p = 0; p < n;) {
        unsigned code;
        p += (size_t)utf8_decode(s + p, n - p, &code);
        int face = face_for(shaping, code, current);
        if (face < 0) {
            code = UTF8_REPLACEMENT;
            // Searched with -1 so that the replacement is looked up from the front of the chain,
            // whatever face came before.
            face = face_for(shaping, code, -1);
            if (face < 0)
                face = 0;   // the first face's missing-glyph box
        }
        char bytes[UTF8_MAX_BYTES];
        int length = utf8_encode(code, bytes);
        // A new run starts empty; the line after the test adds this character's bytes to it, just
        // as it extends a run that continues.
        if (runs->empty() || runs->back().face != face)
            runs->push_back({face, clean.size(), 0});
        runs->back().length += (size_t)length;
        clean.append(bytes, (size_t)length);
        current = face;
    }
    return clean;
}

static void shape_run(TtfShaping* shaping, const std::string& clean, const FaceRun& run,
                      std::vector<TtfShapedGlyph>* out)
{
    hb_buffer_t* buffer = shaping->buffer;
    // The buffer is reused for all runs. Clearing it also forgets the previous script and
    // direction, so the guess below depends on this run alone.
    textlibs().hb_buffer_clear_contents(buffer);
    // The whole text is passed with the run's offset and length: HarfBuzz then sees the
    // neighbouring characters as context for joining, and its cluster values are byte offsets into
    // clean, which the space test below relies on.
    textlibs().hb_buffer_add_utf8(buffer, clean.data(), (int)clean.size(), (unsigned)run.start, (int)run.length);
    textlibs().hb_buffer_guess_segment_properties(buffer);
    textlibs().hb_shape(hb_of(shaping, run.face), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = textlibs().hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = textlibs().hb_buffer_get_glyph_positions(buffer, nullptr);
    for (unsigned i = 0; i < count; i++) {
        TtfShapedGlyph glyph;
        glyph.face = run.face;
        // After hb_shape this field holds a glyph index, no longer a character code.
        glyph.glyph = info[i].codepoint;
        glyph.advance = (float)position[i].x_advance / 64.0f;
        glyph.xOffset = (float)position[i].x_offset / 64.0f;
        glyph.yOffset = (float)position[i].y_offset / 64.0f;
        // Glyphs of one cluster share its value: clusters 0, 0, 3 give the flags 0, 1, 1, so
        // spacing never falls between a letter and its mark.
        glyph.clusterEnd = i + 1 == count || info[i + 1].cluster != info[i].cluster;
        glyph.space = info[i].cluster < clean.size() && clean[info[i].cluster] == ' ';
        out->push_back(glyph);
    }
}

// One word (or one space) shaped on its own and kept: running text repeats
// its words, and nothing is shaped across a space.
static const std::vector<TtfShapedGlyph>& shape_word(TtfShaping* shaping, const std::string& word)
{
    auto found = shaping->words.find(word);
    if (found != shaping->words.end())
        return found->second;
    // The table is emptied before the new entry is made, so the reference returned is to a live
    // entry. References from earlier calls may die here.
    if (shaping->words.size() >= kShapedWords)
        shaping->words.clear();
    std::vector<TtfShapedGlyph>& glyphs = shaping->words[word];
    std::vector<FaceRun> runs;
    std::string clean = itemise(shaping, word.c_str(), &runs);
    for (const FaceRun& run : runs)
        shape_run(shaping, clean, run, &glyphs);
    return glyphs;
}

const std::vector<TtfShapedGlyph>& ttf_shape(TtfShaping* shaping, const char* text)
{
    if (shaping->lastShaped && shaping->lastText == text)
        return *shaping->lastShaped;
    shaping->lastText = text;
    auto found = shaping->shaped.find(shaping->lastText);
    if (found != shaping->shaped.end())
        return *(shaping->lastShaped = &found->second);
    // This leaves lastShaped dangling if it was set; nothing reads it before it is set again at
    // the end.
    if (shaping->shaped.size() >= kShapedTexts)
        shaping->shaped.clear();
    std::vector<TtfShapedGlyph> glyphs;
    for (const char* p = text; *p;) {
        const char* end = p;
        // Each space is a word of its own: "to be" is shaped as "to", " " and "be", and two spaces
        // in a row are two words.
        if (*p == ' ')
            end++;
        else
            while (*end && *end != ' ')
                end++;
        const std::vector<TtfShapedGlyph>& word = shape_word(shaping, std::string(p, (size_t)(end - p)));
        // Copied at once, because shaping the next word may empty the word table.
        glyphs.insert(glyphs.end(), word.begin(), word.end());
        p = end;
    }
    shaping->lastShaped = &(shaping->shaped[shaping->lastText] = std::move(glyphs));
    return *shaping->lastShaped;
}

// Drops the pages used longest ago until the cache is a quarter below its
// limit; the page in use stays.
static void keep_within_limit(TtfShaping* shaping, uint32_t inUse)
{
    if (shaping->bytes <= shaping->limit)
        return;
    // Going down to three quarters leaves room for new glyphs, so a full cache does not evict at
    // every render. With the default limit of 4194304 bytes it stops at or below 3145728.
    while (shaping->bytes > shaping->limit / 4 * 3 && shaping->pages.size() > 1) {
        auto oldest = shaping->pages.end();
        for (auto it = shaping->pages.begin(); it != shaping->pages.end(); ++it)
            if (it->first != inUse && (oldest == shaping->pages.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == shaping->pages.end())
            break;
        if (&oldest->second == shaping->lastPage)
            shaping->lastPage = nullptr;
        shaping->bytes -= oldest->second.bytes;
        // The comparison counts as 1 for a rendered slot and 0 for an empty one.
        for (const auto& slot : oldest->second.slot)
            shaping->glyphs -= slot != nullptr;
        shaping->pages.erase(oldest);
        shaping->evicted++;
    }
}

// Returns null only when face is outside the chain. The pointer lasts until a later call evicts
// its page.
const TtfGlyphBits* ttf_shaping_glyph(TtfShaping* shaping, int face, unsigned glyph)
{
    if (face < 0 || (size_t)face >= shaping->chain.size())
        return nullptr;
    // The face takes the top 8 bits and the page number the low 24: glyph 600 of face 1 is slot 88
    // of page 2, key 0x01000002.
    uint32_t key = (uint32_t)face << 24 | (glyph / kPageGlyphs & 0xFFFFFF);
    if (!shaping->lastPage || shaping->lastKey != key) {
        shaping->lastPage = &shaping->pages[key];
        shaping->lastKey = key;
    }
    GlyphPage& page = *shaping->lastPage;
    // The clock ticks at every request, hits included, so the smallest lastUse marks the page idle
    // longest.
    page.lastUse = ++shaping->clock;
    std::unique_ptr<TtfGlyphBits>& slot = page.slot[glyph % kPageGlyphs];
    if (slot)
        return slot.get();
    slot.reset(new TtfGlyphBits());
    size_t bytes = ttf_render_glyph_index(shaping->chain[(size_t)face].font, glyph, shaping->width,
                                          shaping->height, shaping->bold, shaping->italic,
                                          &shaping->engine->raster, shaping->palette, slot.get());
    // The struct itself is charged too, so glyphs with no pixels still count towards the limit.
    bytes += sizeof(TtfGlyphBits);
    page.bytes += bytes;
    shaping->bytes += bytes;
    shaping->glyphs++;
    shaping->rendered++;
    const TtfGlyphBits* bits = slot.get();
    // The current page is exempt from eviction, which keeps bits valid for the return.
    keep_within_limit(shaping, key);
    return bits;
}

TtfShapingFigures ttf_shaping_figures(const TtfShaping* shaping)
{
    return {shaping->bytes, shaping->limit, shaping->glyphs, (int)shaping->pages.size(), shaping->rendered,
            shaping->evicted};
}

void ttf_shaping_set_descent(TtfShaping* shaping, int descent)
{
    shaping->descent = descent;
}

int ttf_shaping_descent(const TtfShaping* shaping)
{
    return shaping->descent;
}

void ttf_shaping_set_limit(TtfShaping* shaping, size_t bytes)
{
    // Takes effect at the next render; a cache already above the new limit is not trimmed here.
    shaping->limit = bytes;
}

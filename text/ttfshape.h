// Shaped text of UTF-8 issues: a glyph set made in a UTF-8 issue carries a
// TtfShaping, which shapes its texts with HarfBuzz (kerning, ligatures, marks,
// the letter forms of Devanagari, Thai, Arabic) and renders any glyph of its
// face, or of the face of fonts.txt that has a character its own face lacks,
// on first use. Glyphs are kept in pages of 256 glyph indexes of one face, in
// a cache of bounded size; shaped texts in a bounded table.
#pragma once

#include <cstddef>
#include <vector>

struct TtfEngine;
struct TtfFont;
struct TtfGlyphBits;

struct TtfShaping;

// One glyph of a shaped text, in drawing order.
struct TtfShapedGlyph {
    int face;                // index in the shaping's chain of faces
    unsigned glyph;          // glyph index of that face
    float advance;           // pixels
    float xOffset, yOffset;  // pixels; y upwards
    int clusterEnd;          // the last glyph of its character (cluster): spacing follows it
    int space;               // its character is a space (code 32)
};

struct TtfShapingFigures {
    size_t glyphBytes;       // bits held by the glyph cache
    size_t limit;            // the cache's limit in bytes
    int glyphs;              // glyphs held
    int pages;               // pages held
    int rendered;            // glyphs rendered since the shaping was made
    int evictedPages;        // pages dropped to keep within the limit
};

enum { TTF_SHAPING_CACHE_LIMIT = 4 << 20 };   // bytes of glyph bits per shaping

// The shaping of the pool face at faceIndex at a set's size and style; its
// fallback faces are the pool's others, those after it first.
TtfShaping* ttf_shaping_create(TtfEngine* engine, int faceIndex, int width, int height, int bold, int italic,
                               const int palette[5]);
void ttf_shaping_free(TtfShaping* shaping);   // null is ignored
// The text shaped (bad UTF-8 and characters no face has become U+FFFD).
// Valid until the next call on the shaping.
const std::vector<TtfShapedGlyph>& ttf_shape(TtfShaping* shaping, const char* text);
// The glyph's bits, rendered on first use. Valid until the next call.
const TtfGlyphBits* ttf_shaping_glyph(TtfShaping* shaping, int face, unsigned glyph);
// The pool face of a chain index.
TtfFont* ttf_shaping_font(const TtfShaping* shaping, int face);
TtfShapingFigures ttf_shaping_figures(const TtfShaping* shaping);
void ttf_shaping_set_limit(TtfShaping* shaping, size_t bytes);
// The rows the set's Latin-1 glyphs reach below the baseline, kept for measuring.
void ttf_shaping_set_descent(TtfShaping* shaping, int descent);
int ttf_shaping_descent(const TtfShaping* shaping);
// 1 when some face of the pool has a glyph for the character.
int ttf_pool_has_char(const TtfEngine* engine, unsigned code);

// The TrueType engine: the FreeType library, the font pool, the shared
// render raster, glyph-set preloading, and drawing, measuring and
// hit-testing text runs with a prepared GlyphSet.
#pragma once

#include <cstdint>

#include "text/ttffont.h"

struct Pix;

struct TtfEngine {
    FT_Library engine;
    TtfRaster raster;         // the window of one glyph while it is rendered
    int font_count;
    TtfFont** fontPool;       // faces in the order they were added
    float letter_spacing;     // extra advance after every character, pixels
    float space_extra;        // extra advance after every space, on top of letter_spacing
};

void ttf_engine_init(TtfEngine* engine);
void ttf_engine_done(TtfEngine* engine);
// Opens the face with that resource name and appends it; every failure is fatal.
void ttf_font_pool_add(TtfEngine* engine, const char* name);
// Calls each with every line of a font list (DATA/configs/fonts.txt: one
// resource name a line, in pool order), empty lines included, as the engine
// reads them. 0, with no call, when the list cannot be opened.
int ttf_font_list_read(const char* listName, void (*each)(const char* name, void* context), void* context);
// Adds every face a font list names. 0, with nothing added, when the list
// cannot be opened; a face that fails to open is fatal as in ttf_font_pool_add.
int ttf_engine_add_font_list(TtfEngine* engine, const char* listName);
// The grey-level palette of a face specification: its ":MSK:" palette and 1,
// or the default 0, 1, 2, 3, 4 and 0 when it has no mask.
int ttf_face_palette(const char* face, int palette[5]);
// face: a pool face name, optionally followed by ":MSK:" and a hexadecimal
// grey mask. Sizes are in points. Null for an empty pool or an unknown face.
// The caller owns the set (ttf_glyph_set_free).
GlyphSet* ttf_glyphs_preload(TtfEngine* engine, const char* face, int width, int height,
                         int bold, int italic, int underline);
void ttf_glyph_set_free(GlyphSet* set);   // null is ignored

// Draws the string from column x with baseline row y (the first row below the
// baseline); returns trunc(final pen + 0.5) - x. 0 for a null set or text.
int ttf_draw_text(TtfEngine* engine, const char* text, int x, int y, uint32_t colour,
                  const GlyphSet* set, Pix* target, int skipPartial, int antialias);
// Rows the set's glyphs reach at and below the baseline row y (0 for null):
// text drawn at y = bottom - descent keeps its descenders above bottom.
int ttf_descent(const GlyphSet* set);
// One character with its box's left column at x.
void ttf_draw_glyph(TtfEngine* engine, uint32_t colour, const GlyphSet* set, int c, int x,
                    int y, Pix* target, int skipPartial, int antialias);
// 1 when x <= px <= x + width and y - char_height <= py <= y.
int ttf_hit_test(TtfEngine* engine, int px, int py, const char* text, int x, int y,
                 const GlyphSet* set);

struct TtfExtent {
    int width;
    int height;
};
// Characters of the text as justification spreads letter gaps: its bytes
// with a Latin-1 set (or none), its shaped clusters with a UTF-8 set.
int ttf_text_units(const GlyphSet* set, const char* text);

// The advance ttf_draw_text would return and the line height of the set;
// (0, 0) for a null set or text.
TtfExtent ttf_measure(TtfEngine* engine, const char* text, const GlyphSet* set);

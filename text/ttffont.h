// One opened TrueType face (FreeType 2) and its rendering into glyph sets:
// all 256 character codes at one size and style, reduced to a solid and a
// half-tone 1-bit plane packed side by side, with per-character metrics.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fsys/mx_fsys.h"

#include <vector>

struct hb_face_t;

struct ResourceLock;

// One face at one size and style, pre-rendered for all 256 character codes.
// Planes are atlas_height rows of atlas_width bytes, top-down; character c
// owns bytes offset[c] .. offset[c] + (glyph_width[c] + 7) / 8 - 1 of each
// row, pixel j of its box being bit j % 8 (LSB first) of byte offset[c] + j / 8.
// Every box is bottom-aligned on the last row. Refers to no face and no engine.
struct GlyphSet {
    unsigned char* solid;
    unsigned char* half;      // always present in sets made by ttf_glyphs_preload
    int atlas_width;          // bytes per plane row: the sum of all (glyph_width + 7) / 8
    int atlas_height;
    int advance[256];         // pixels
    int offset[256];          // first byte of the character within a row
    int glyph_width[256];     // box width in pixels; 0 without outline
    int char_width;           // points, as passed to ttf_glyphs_preload
    int char_height;          // points
    int top[256];             // (lowest row of the box) - 240, relative to the baseline
    int italic;
    int underline;
    int bold;
    // Made in a UTF-8 issue (owned by the set ttf_glyphs_preload returned,
    // shared by its byte copies): texts are shaped and drawn with any glyph;
    // null in a Latin-1 issue, whose texts use the 256 codes above.
    struct TtfShaping* shaping;
};

// Counts of the opened face (for the log).
struct TtfFaceProperties {
    int num_glyphs;
    int num_charmaps;
    int num_names;
    int num_faces;
};

struct TtfFont {
    int pl_table[18][2];          // (character code, glyph index) from the .TTT file
    FT_Library engine;
    char name[512];
    ResourceData file;            // the font file's bytes, held while the face is open
    FT_Face face;
    TtfFaceProperties properties;
    FT_GlyphSlot glyph;
    FT_CharMap charmap;
    FT_Size instance;
    FT_Size_Metrics metrics;
    int grey_palette[5];          // coverage level 0..4 -> class value
    int active_width;             // the instance's character size (points), 0 before the first
    int active_height;
    hb_face_t* shaping_face;      // the face for shaping, made at its first use, or null
};

// The grey raster a glyph is rendered into before it moves into 1-bit
// planes: the window of the 640x480 target under one glyph's box, grown to
// the largest box rendered. Starts {nullptr, 0}; free buffer with xfree.
struct TtfRaster {
    unsigned char* buffer;
    size_t size;
};

// One glyph rendered alone, as the planes of a set hold it but packed: rows
// top-down of stride bytes, pixel j of a row bit j % 8 of byte j / 8. Its
// lowest row is drawn on the row top rows above the baseline row, as a set's
// glyph with the same top. Unlike a set's glyph it keeps its bearing: shaped
// text places marks by their outlines.
struct TtfGlyphBits {
    int width;                    // box width in pixels, 0 for a glyph without ink
    int rows;
    int stride;
    int top;                      // (lowest row of the box) - 240
    int left;                     // the box's left column from the glyph origin (its bearing, less the margin)
    std::vector<unsigned char> solid;
    std::vector<unsigned char> half;
};

// Opens the face named by the resource name, its size instance at 96 dpi, its
// character map (Unicode preferred, else map 0) and its .TTT table if any.
// Every failure is fatal.
void ttf_font_open(TtfFont* font, FT_Library engine, const char* name);
void ttf_font_close(TtfFont* font);
// In a Latin-1 issue an opened face keeps only the outlines of its 256 codes
// and .TTT glyphs (text/ttfprune); 1 keeps every face whole from now on (the
// tests' reference), 0 goes back.
void ttf_font_keep_whole(int whole);
// The .TTT table first, then the character map.
unsigned ttf_char_to_glyph(TtfFont* font, int code);
// Fills a set whose char_width, char_height, bold, italic and underline are
// set; allocates both planes. raster is the engine's; palette maps coverage
// levels 0..4 to class values. Every failure is fatal.
void ttf_render_glyphs(TtfFont* font, GlyphSet* set, TtfRaster* raster, const int palette[5]);
// Renders the glyph of that index alone at the size and style, with the same
// rasteriser, box and grey classes as ttf_render_glyphs. Never stops: a glyph
// that cannot be loaded, has no outline or is larger than the target gives
// bits without ink. Returns the bytes the bits take.
size_t ttf_render_glyph_index(TtfFont* font, unsigned glyph, int charWidth, int charHeight, int bold,
                              int italic, TtfRaster* raster, const int palette[5], TtfGlyphBits* out);
// The face's shaping face (HarfBuzz, read from the font file), made once.
hb_face_t* ttf_shaping_face(TtfFont* font);

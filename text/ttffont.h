// One opened TrueType face (FreeType 2) and its rendering into glyph sets:
// all 256 character codes at one size and style, reduced to a solid and a
// half-tone 1-bit plane packed side by side, with per-character metrics.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

struct ResourceLock;

// One face at one size and style, pre-rendered for all 256 character codes.
// Planes are atlas_height rows of atlas_width bytes, top-down; character c
// owns bytes offset[c] .. offset[c] + glyph_width[c] - 1 of each row, pixel j
// of its box being bit j % 8 (LSB first) of byte offset[c] + j / 8. Every box
// is bottom-aligned on the last row. Refers to no face and no engine.
struct GlyphSet {
    unsigned char* solid;
    unsigned char* half;      // always present in sets made by ttf_glyphs_preload
    int atlas_width;          // bytes per plane row: the sum of all glyph widths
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
    ResourceLock* lock;           // the font file, locked while the face is open
    FT_Face face;
    TtfFaceProperties properties;
    FT_GlyphSlot glyph;
    FT_CharMap charmap;
    FT_Size instance;
    FT_Size_Metrics metrics;
    int grey_palette[5];          // coverage level 0..4 -> class value
};

// Opens the face named by the resource name, its size instance at 96 dpi, its
// character map (Unicode preferred, else map 0) and its .TTT table if any.
// Every failure is fatal.
void ttf_font_open(TtfFont* font, FT_Library engine, const char* name);
void ttf_font_close(TtfFont* font);
// The .TTT table first, then the character map.
unsigned ttf_char_to_glyph(TtfFont* font, int code);
// Fills a set whose char_width, char_height, bold, italic and underline are
// set; allocates both planes. target is the engine's 640x480 bottom-up grey
// map; palette maps coverage levels 0..4 to class values. Every failure is fatal.
void ttf_render_glyphs(TtfFont* font, GlyphSet* set, FT_Bitmap* target, const int palette[5]);

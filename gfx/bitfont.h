// The fixed 8×16 bitmap font (DATA/fonts/fixed.fnt).
#pragma once

#include <cstdint>

struct Pix;

struct BitFont {
    // 256 characters × 16 rows, top row first; bit i of a row is column i
    // (bit 0 leftmost).
    uint8_t glyphs[4096];

    // Loads the .FNT file of the resource name (bitfont_load).
    explicit BitFont(const char* name);
    ~BitFont() {}
};

// Reads the first 4096 bytes of the named .FNT file (leftmost column in the
// high bit) into glyphs. Failures are fatal (unit bitfont).
void bitfont_load(BitFont* font, const char* name);

// A cell's rows at and below the baseline row.
enum { BITFONT_DESCENT = 4 };

// Draws text with its first cell at column x, baseline row y (a cell covers
// rows y - 12 … y + 3). Spaces are not drawn. Returns 8 × length, 0 for a
// null or empty text.
int bitfont_draw_text(const BitFont* font, const char* text, int x, int y, uint32_t colour,
                      Pix* target, int skipPartial);
// One character cell, clipped to the target; with skipPartial a cell not
// wholly inside the target's rows is not drawn.
void bitfont_draw_glyph(const BitFont* font, uint32_t colour, int c, int x, int y, Pix* target,
                        int skipPartial);
// (8 × length, 16); (0, 0) for a null or empty text.
void bitfont_measure(const BitFont* font, const char* text, int* width, int* height);
// 1 when x <= px <= x + 8 × length and y - 12 <= py <= y; 0 otherwise and for
// a null or empty text.
int bitfont_hit_test(const BitFont* font, int px, int py, const char* text, int x, int y);

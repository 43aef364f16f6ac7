/*
 * Loads a bitmap font of fixed cells, then draws, measures and hit-tests text with it. Loading
 * mirrors each row byte once, so the drawing loops can test bit i for column i. Text drawing hands
 * each non-space byte to the glyph routine, which takes an unchecked path for cells well inside
 * the target and a per-pixel clipped path otherwise. Only set bits are written, so the background
 * shows through.
 */
#include "gfx/bitfont.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"

#include <cstdio>
#include <cstring>

static const char kUnit[] = "bitfont";

static const int kCellWidth = 8;
static const int kCellHeight = 16;
static const int kAscent = 12;   // rows above the baseline row

BitFont::BitFont(const char* name)
{
    bitfont_load(this, name);
}

// Bit i moves to bit 7 - i: 0x80, the leftmost column in the file, becomes 0x01.
static uint8_t reverse_bits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        r |= (uint8_t)(((b >> i) & 1) << (7 - i));
    return r;
}

void bitfont_load(BitFont* font, const char* name)
{
    ResourceData data;
    if (!resource_read(name, &data))
        FATAL("Cannot open *.FNT file !");
    // 4096 is 256 characters of 16 row bytes; a longer file is accepted and its tail ignored.
    if (data.size < 4096) {
        resource_data_free(&data);
        FATAL("Internal error !");
    }
    for (int i = 0; i < 4096; i++)
        font->glyphs[i] = reverse_bits(data.bytes[i]);
    resource_data_free(&data);
}

static void draw_cell_inside(const uint8_t* rows, uint32_t colour, int x, int top, Pix* target)
{
    for (int r = 0; r < kCellHeight; r++) {
        uint8_t bits = rows[r];
        if (!bits)
            continue;
        uint32_t* out = target->pixels + (size_t)(top + r) * target->width + x;
        for (int i = 0; i < kCellWidth; i++) {
            if (bits & (1 << i))
                out[i] = colour;
        }
    }
}

static void draw_cell_clipped(const uint8_t* rows, uint32_t colour, int x, int top, Pix* target)
{
    for (int r = 0; r < kCellHeight; r++) {
        int py = top + r;
        if (py < 0 || py >= target->height)
            continue;
        for (int i = 0; i < kCellWidth; i++) {
            int px = x + i;
            if ((rows[r] & (1 << i)) && px >= 0 && px < target->width)
                target->pixels[(size_t)py * target->width + px] = colour;
        }
    }
}

void bitfont_draw_glyph(const BitFont* font, uint32_t colour, int c, int x, int y, Pix* target,
                        int skipPartial)
{
    int top = y - kAscent;
    if (x + kCellWidth < 0 || top + kCellHeight < 0 || x >= target->width || top >= target->height)
        return;
    if (skipPartial && !(top >= 0 && top + kCellHeight < target->height))
        return;
    // The mask keeps any c within the 256 glyphs; 'A' (65) starts at byte 1040.
    const uint8_t* rows = font->glyphs + kCellHeight * (c & 0xFF);
    // The inside path checks no bounds, so the whole cell must fit. A cell ending exactly at the
    // right or bottom edge fails the strict comparison and takes the clipped path, which sets the
    // same pixels.
    if (x >= 0 && top >= 0 && x + kCellWidth < target->width && top + kCellHeight < target->height)
        draw_cell_inside(rows, colour, x, top, target);
    else
        draw_cell_clipped(rows, colour, x, top, target);
}

int bitfont_draw_text(const BitFont* font, const char* text, int x, int y, uint32_t colour,
                      Pix* target, int skipPartial)
{
    if (!text)
        return 0;
    int column = x;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p != ' ')
            bitfont_draw_glyph(font, colour, *p, column, y, target, skipPartial);
        column += kCellWidth;
    }
    return column - x;
}

void bitfont_measure(const BitFont*, const char* text, int* width, int* height)
{
    int length = text ? (int)strlen(text) : 0;
    *width = kCellWidth * length;
    *height = length ? kCellHeight : 0;
}

int bitfont_hit_test(const BitFont*, int px, int py, const char* text, int x, int y)
{
    if (!text || !*text)
        return 0;
    // The right edge is inclusive: three characters at x = 10 are hit from 10 through 34.
    long right = x + (long)kCellWidth * (long)strlen(text);
    return px >= x && px <= right && py >= y - kAscent && py <= y;
}

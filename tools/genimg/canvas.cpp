/*
 * Draws into an in-memory picture of 0xRRGGBB pixels stored row by row, from plain rectangles to
 * antialiased discs and text rendered by FreeType. The drawing functions end in canvas_put or
 * canvas_blend, which ignore points outside the picture, so shapes may overhang its edges. Text
 * needs a GenFont from font_open, which keeps the face's bytes until font_close. Measuring and
 * drawing text share one walk over the characters, so the width measured is the width drawn.
 */
#include "canvas.h"

#include "fsys/mx_fsys.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

uint32_t rgb(int r, int g, int b)
{
    // Without the clamps a channel outside 0..255 would spill into its neighbour's bits.
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

uint32_t mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [&](int shift) {
        float x = float((a >> shift) & 255), y = float((b >> shift) & 255);
        // Each channel is rounded to the nearest value: black and white at t = 0.5 give 127.5,
        // hence 0x808080.
        return int(std::lround(x + (y - x) * t));
    };
    return rgb(ch(16), ch(8), ch(0));
}

Canvas canvas_make(int width, int height, uint32_t colour)
{
    Canvas c;
    c.width = width;
    c.height = height;
    c.pixels.assign(size_t(width) * size_t(height), colour);
    return c;
}

uint32_t canvas_get(const Canvas& c, int x, int y)
{
    // Outside the picture everything reads as black, which canvas_copy and canvas_crop pass on for
    // source areas past the edge.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height)
        return 0;
    return c.pixels[size_t(y) * c.width + x];
}

void canvas_put(Canvas& c, int x, int y, uint32_t colour)
{
    if (x < 0 || y < 0 || x >= c.width || y >= c.height)
        return;
    c.pixels[size_t(y) * c.width + x] = colour;
}

void canvas_blend(Canvas& c, int x, int y, uint32_t colour, float alpha)
{
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || alpha <= 0)
        return;
    uint32_t& p = c.pixels[size_t(y) * c.width + x];
    p = alpha >= 1 ? colour : mix(p, colour, alpha);
}

void canvas_fill_rect(Canvas& c, int x, int y, int w, int h, uint32_t colour)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            canvas_put(c, i, j, colour);
}

void canvas_gradient(Canvas& c, int x, int y, int w, int h, uint32_t top, uint32_t bottom)
{
    for (int j = 0; j < h; j++) {
        // Dividing by h - 1 makes the last row exactly the bottom colour: five rows use 0, 0.25,
        // 0.5, 0.75 and 1. A single row takes the top colour and avoids a division by zero.
        uint32_t colour = mix(top, bottom, h > 1 ? float(j) / float(h - 1) : 0.0f);
        for (int i = 0; i < w; i++)
            canvas_put(c, x + i, y + j, colour);
    }
}

void canvas_frame(Canvas& c, int x, int y, int w, int h, uint32_t colour)
{
    canvas_fill_rect(c, x, y, w, 1, colour);
    canvas_fill_rect(c, x, y + h - 1, w, 1, colour);
    canvas_fill_rect(c, x, y, 1, h, colour);
    canvas_fill_rect(c, x + w - 1, y, 1, h, colour);
}

void canvas_bevel(Canvas& c, int x, int y, int w, int h, int depth, int sunken)
{
    // high goes on the top and left edges and low on the bottom and right ones; swapping them
    // makes the box look pressed in.
    uint32_t high = sunken ? 0x000000 : 0xFFFFFF, low = sunken ? 0xFFFFFF : 0x000000;
    for (int d = 0; d < depth; d++) {
        for (int i = x + d; i < x + w - d; i++) {
            canvas_blend(c, i, y + d, high, 0.4f);
            canvas_blend(c, i, y + h - 1 - d, low, 0.4f);
        }
        // The columns leave out the rows already drawn above, since blending a corner twice would
        // make it stronger than the rest of the edge.
        for (int j = y + d + 1; j < y + h - d - 1; j++) {
            canvas_blend(c, x + d, j, high, 0.4f);
            canvas_blend(c, x + w - 1 - d, j, low, 0.4f);
        }
    }
}

void canvas_disc(Canvas& c, float cx, float cy, float r, uint32_t colour, float alpha)
{
    // One pixel of margin around the circle takes in the partly covered rim.
    int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
    int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage falls from 1 to 0 across one pixel at the rim: with r = 10 a pixel centre
            // at distance 9.5 is full, at 10 half and at 10.5 empty.
            float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            canvas_blend(c, x, y, colour, cover * alpha);
        }
}

void canvas_line(Canvas& c, float x0, float y0, float x1, float y1, uint32_t colour)
{
    float len = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    // One step per pixel of the longer axis leaves no gaps. The minimum of 1 keeps the division
    // below valid when both ends coincide.
    int steps = std::max(1, int(std::ceil(len)));
    for (int i = 0; i <= steps; i++) {
        float t = float(i) / float(steps);
        canvas_put(c, int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)),
                   colour);
    }
}

void canvas_copy(const Canvas& from, int sx, int sy, int w, int h, Canvas& to, int dx, int dy)
{
    // Pixels are copied one by one from the top left, so within a single canvas an overlapping
    // target further down or right would read pixels already overwritten.
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            canvas_put(to, dx + i, dy + j, canvas_get(from, sx + i, sy + j));
}

Canvas canvas_crop(const Canvas& from, int x, int y, int w, int h)
{
    Canvas c = canvas_make(w, h, 0);
    canvas_copy(from, x, y, w, h, c, 0, 0);
    return c;
}

// Turns pure black into the nearest dark grey so that no pixel has the value 0. Call it after the
// drawing is done, as later drawing can bring 0 back.
void canvas_no_zero(Canvas& c)
{
    for (uint32_t& p : c.pixels)
        if (p == 0)
            p = 0x010101;
}

struct GenFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ResourceData file{};   // the face's bytes, held while it is open
};

GenFont* font_open(const std::string& path)
{
    GenFont* font = new GenFont;
    // Read as a file named by a person: a FIFO or a device there never blocks.
    if (!resource_read_named(path.c_str(), &font->file) || FT_Init_FreeType(&font->library) ||
        FT_New_Memory_Face(font->library, font->file.bytes, (FT_Long)font->file.size, 0, &font->face)) {
        // The conditions above stop at the first failure, so library is still null if the read or
        // FreeType's start failed.
        if (font->library)
            FT_Done_FreeType(font->library);
        resource_data_free(&font->file);
        delete font;
        return nullptr;
    }
    return font;
}

void font_close(GenFont* font)
{
    if (!font)
        return;
    // The order matters: the face reads from the file's bytes and belongs to the library, so it
    // goes first and the bytes go last.
    FT_Done_Face(font->face);
    FT_Done_FreeType(font->library);
    resource_data_free(&font->file);
    delete font;
}

// Decodes one UTF-8 sequence; malformed bytes stand for themselves (Latin-1).
static uint32_t next_code_point(const std::string& s, size_t& i)
{
    unsigned char b = s[i++];
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the string yields its lead byte alone: a final E9 is read
    // as U+00E9. The index has then moved past that one byte only.
    if (extra == 0 || i + extra > s.size())
        return b;
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; k++)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// Walks the text from x with y as the baseline and returns the total advance in pixels. With c
// null nothing is drawn, which is how text_width measures.
static int walk_text(Canvas* c, GenFont* font, int pixel_size, int x, int y, uint32_t colour,
                     const std::string& text)
{
    FT_Set_Pixel_Sizes(font->face, 0, pixel_size);
    int pen = x;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_code_point(text, i);
        FT_UInt glyph = FT_Get_Char_Index(font->face, cp);
        // A glyph that fails to load is skipped without moving the pen, in measuring and drawing
        // alike. A character the face lacks is glyph 0 and is drawn as the face's missing-glyph
        // shape.
        if (FT_Load_Glyph(font->face, glyph, FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot slot = font->face->glyph;
        if (c) {
            const FT_Bitmap& bm = slot->bitmap;
            for (unsigned r = 0; r < bm.rows; r++)
                for (unsigned q = 0; q < bm.width; q++) {
                    // The rendered bitmap holds one coverage byte per pixel, which becomes the
                    // blending alpha.
                    float a = bm.buffer[r * bm.pitch + q] / 255.0f;
                    // bitmap_top counts upwards from the baseline while canvas rows count
                    // downwards, hence the subtraction.
                    canvas_blend(*c, pen + slot->bitmap_left + int(q), y - slot->bitmap_top + int(r),
                                 colour, a);
                }
        }
        // The advance is in 64ths of a pixel and is cut to whole pixels: 650 moves the pen by 10.
        pen += int(slot->advance.x >> 6);
    }
    return pen - x;
}

int text_width(GenFont* font, int pixel_size, const std::string& text)
{
    return walk_text(nullptr, font, pixel_size, 0, 0, 0, text);
}

int canvas_text(Canvas& c, GenFont* font, int pixel_size, int x, int y, uint32_t colour,
                const std::string& text)
{
    return walk_text(&c, font, pixel_size, x, y, colour, text);
}

int canvas_text_centred(Canvas& c, GenFont* font, int pixel_size, int cx, int y, uint32_t colour,
                        const std::string& text)
{
    int w = text_width(font, pixel_size, text);
    // An odd width is halved downwards: 7 pixels centred on 50 start at 47.
    return canvas_text(c, font, pixel_size, cx - w / 2, y, colour, text);
}

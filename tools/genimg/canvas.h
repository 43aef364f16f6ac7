// Canvas: the generators' RGB drawing surface, with the few primitives the
// issue's artwork needs (fills, gradients, bevels, discs, lines, FreeType text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, rows top-down
};

Canvas canvas_make(int width, int height, uint32_t colour);
uint32_t canvas_get(const Canvas& c, int x, int y);
void canvas_put(Canvas& c, int x, int y, uint32_t colour);
// Mixes colour over the pixel with coverage alpha 0..1.
void canvas_blend(Canvas& c, int x, int y, uint32_t colour, float alpha);
void canvas_fill_rect(Canvas& c, int x, int y, int w, int h, uint32_t colour);
void canvas_gradient(Canvas& c, int x, int y, int w, int h, uint32_t top, uint32_t bottom);
void canvas_frame(Canvas& c, int x, int y, int w, int h, uint32_t colour);
// A raised (or, with sunken, pressed) 3D frame of the given depth.
void canvas_bevel(Canvas& c, int x, int y, int w, int h, int depth, int sunken);
void canvas_disc(Canvas& c, float cx, float cy, float r, uint32_t colour, float alpha);
void canvas_line(Canvas& c, float x0, float y0, float x1, float y1, uint32_t colour);
void canvas_copy(const Canvas& from, int sx, int sy, int w, int h, Canvas& to, int dx, int dy);
Canvas canvas_crop(const Canvas& from, int x, int y, int w, int h);
// Replaces every exact 0 pixel by a near-black one, so keyed blits keep it.
void canvas_no_zero(Canvas& c);

uint32_t rgb(int r, int g, int b);
uint32_t mix(uint32_t a, uint32_t b, float t);

// TrueType text through FreeType; the text is UTF-8.
struct GenFont;
GenFont* font_open(const std::string& path);
void font_close(GenFont* font);
int text_width(GenFont* font, int pixel_size, const std::string& text);
// Draws with its baseline at y; returns the advance.
int canvas_text(Canvas& c, GenFont* font, int pixel_size, int x, int y, uint32_t colour,
                const std::string& text);
int canvas_text_centred(Canvas& c, GenFont* font, int pixel_size, int cx, int y, uint32_t colour,
                        const std::string& text);

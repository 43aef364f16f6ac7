// Text runs: drawing, measuring and hit-testing strings with a GlyphSet.
#include "text/ttfengine.h"

#include "gfx/gfx.h"

#include <cmath>
#include <climits>

static const char kSample[] = "TAPiry-jpg";

// Pen positions round half up, also left of column 0 (so a string drawn from
// a negative x keeps its shape and its advance); absurd spacing values from
// article data stay in range.
static int floor_pixels(float value)
{
    if (!(value == value))
        return 0;
    if (value >= (float)INT_MAX / 2)
        return INT_MAX / 2;
    if (value <= (float)INT_MIN / 2)
        return INT_MIN / 2;
    return (int)std::floor(value);
}

static inline uint32_t half_tone(uint32_t pixel, uint32_t colour)
{
    return ((pixel & 0xFEFEFE) + (colour & 0xFEFEFE)) >> 1;
}

// Applies the solid bits, then the half-tone bits, of one plane byte pair to
// up to eight consecutive pixels.
static inline void apply_bits(uint32_t* pixel, unsigned solid, unsigned half, int count,
                              uint32_t colour)
{
    for (int b = 0; b < count; b++) {
        if (solid & (1u << b))
            pixel[b] = colour;
        if (half & (1u << b))
            pixel[b] = half_tone(pixel[b], colour);
    }
}

// Wholly inside the target: a zero byte skips eight pixels at once.
static void draw_glyph_inside(uint32_t colour, const GlyphSet* set, int c, int x, int t,
                              Pix* target, int antialias)
{
    int w = set->glyph_width[c];
    int fullBytes = w >> 3;
    int rest = w & 7;
    for (int r = 0; r < set->atlas_height; r++) {
        size_t base = (size_t)r * set->atlas_width + set->offset[c];
        const unsigned char* solid = set->solid + base;
        const unsigned char* half = antialias ? set->half + base : nullptr;
        uint32_t* pixel = target->pixels + (size_t)(t + r) * target->width + x;
        for (int k = 0; k < fullBytes; k++, pixel += 8) {
            unsigned s = solid[k];
            unsigned h = half ? half[k] : 0;
            if (s | h)
                apply_bits(pixel, s, h, 8, colour);
        }
        if (rest)
            apply_bits(pixel, solid[fullBytes], half ? half[fullBytes] : 0, rest, colour);
    }
}

// Touching an edge: every pixel is checked against the target.
static void draw_glyph_clipped(uint32_t colour, const GlyphSet* set, int c, int x, int t,
                               Pix* target, int antialias)
{
    int w = set->glyph_width[c];
    for (int r = 0; r < set->atlas_height; r++) {
        int row = t + r;
        if (row < 0 || row >= target->height)
            continue;
        size_t base = (size_t)r * set->atlas_width + set->offset[c];
        uint32_t* line = target->pixels + (size_t)row * target->width;
        for (int j = 0; j < w; j++) {
            int column = x + j;
            if (column < 0 || column >= target->width)
                continue;
            unsigned bit = 1u << (j & 7);
            if (set->solid[base + (j >> 3)] & bit)
                line[column] = colour;
            if (antialias && (set->half[base + (j >> 3)] & bit))
                line[column] = half_tone(line[column], colour);
        }
    }
}

void ttf_draw_glyph(TtfEngine*, uint32_t colour, const GlyphSet* set, int c, int x, int y,
                    Pix* target, int skipPartial, int antialias)
{
    if (!set || !target || !target->pixels || c < 0 || c > 255)
        return;
    int h = set->atlas_height;
    int w = set->glyph_width[c];
    int t = y - h - set->top[c];
    if (w <= 0 || x + w < 0 || t + h < 0 || x >= target->width || t >= target->height)
        return;
    int inside = x >= 0 && t >= 0 && x + w < target->width && t + h < target->height;
    if (skipPartial && !(t >= 0 && t + h < target->height))
        return;
    if (inside)
        draw_glyph_inside(colour, set, c, x, t, target, antialias);
    else
        draw_glyph_clipped(colour, set, c, x, t, target, antialias);
}

int ttf_draw_text(TtfEngine* engine, const char* text, int x, int y, uint32_t colour,
                  const GlyphSet* set, Pix* target, int skipPartial, int antialias)
{
    if (!set || !text || !*text)
        return 0;
    float pen = (float)x;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        int c = *p;
        if (c != ' ')
            ttf_draw_glyph(engine, colour, set, c, floor_pixels(pen + 0.5f), y, target,
                           skipPartial, antialias);
        pen = pen + engine->letter_spacing;
        if (c == ' ')
            pen = pen + engine->space_extra;
        pen = pen + (float)set->advance[c];
    }
    if (set->underline && target && target->pixels && y >= 0 && y < target->height) {
        int from = x > 0 ? x : 0;
        int to = floor_pixels(pen);
        if (to > target->width)
            to = target->width;
        uint32_t* line = target->pixels + (size_t)y * target->width;
        for (int column = from; column < to; column++)
            line[column] = colour;
    }
    return floor_pixels(pen + 0.5f) - x;
}

static float run_advance(const TtfEngine* engine, const char* text, const GlyphSet* set)
{
    float sum = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        sum = (float)set->advance[*p] + sum + engine->letter_spacing;
        if (*p == ' ')
            sum = sum + engine->space_extra;
    }
    return sum;
}

int ttf_hit_test(TtfEngine* engine, int px, int py, const char* text, int x, int y,
                 const GlyphSet* set)
{
    if (!text || !*text || !set)
        return 0;
    long width = floor_pixels(run_advance(engine, text, set) + 0.5f);
    return (long)x <= px && px <= (long)x + width && (long)y - set->char_height <= py && py <= y;
}

int ttf_descent(const GlyphSet* set)
{
    if (!set)
        return 0;
    int descent = 0;
    for (int c = 0; c < 256; c++)
        if (set->glyph_width[c] > 0 && -set->top[c] > descent)
            descent = -set->top[c];
    return descent;
}

TtfExtent ttf_measure(TtfEngine* engine, const char* text, const GlyphSet* set)
{
    TtfExtent extent = {0, 0};
    if (!text || !*text || !set)
        return extent;
    extent.width = floor_pixels(run_advance(engine, text, set) + 0.5f);
    extent.height = set->atlas_height;
    for (const unsigned char* p = (const unsigned char*)kSample; *p; p++)
        if (set->atlas_height + set->top[*p] > extent.height)
            extent.height = set->atlas_height + set->top[*p];
    return extent;
}

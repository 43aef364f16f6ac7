// Text runs: drawing, measuring and hit-testing strings with a GlyphSet.
#include "text/ttfengine.h"

#include "gfx/gfx.h"
#include "text/ttfshape.h"

#include <cmath>
#include <climits>
#include <cstring>

// Text is laid out with a fractional pen that starts at the string's x and is rounded to whole
// pixels only where a glyph is placed or a result returned. A plain set maps each byte to a slice
// of its atlas, while a set with shaping takes glyphs from ttf_shape and their bits from
// ttf_shaping_glyph; both routes end in draw_planes, which picks the fast or the clipped blitter.
// Measuring and hit-testing walk the same advances without drawing, so a change to the spacing
// rules belongs in the drawing loop and in run_advance alike. The spacing is read from the engine
// during the call and nothing is kept here between calls.
static const char kSample[] = "TAPiry-jpg";

// Pen positions round half up, also left of column 0 (so a string drawn from
// a negative x keeps its shape and its advance); absurd spacing values from
// article data stay in range.
static int floor_pixels(float value)
{
    // Only NaN differs from itself. It would pass both range checks below, and converting it to
    // int is undefined.
    if (!(value == value))
        return 0;
    // Stopping at half the int range leaves room for the glyph offsets that callers add to the
    // result.
    if (value >= (float)INT_MAX / 2)
        return INT_MAX / 2;
    if (value <= (float)INT_MIN / 2)
        return INT_MIN / 2;
    // A plain cast would round toward zero: a pen of -2.3 plus 0.5 is -1.8, which must give column
    // -2, not -1.
    return (int)std::floor(value);
}

static inline uint32_t half_tone(uint32_t pixel, uint32_t colour)
{
    // Clearing each channel's lowest bit first keeps the shift from pushing it into the channel
    // below. A channel of 0xFF mixed with 0x00 gives 0x7F, and the top byte of the result is 0.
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
        // A bold set can have both bits on for one pixel. It is then mixed with the colour just
        // written, so 0xFFFFFF ends as 0xFEFEFE.
        if (half & (1u << b))
            pixel[b] = half_tone(pixel[b], colour);
    }
}

// One glyph's planes: a character's slice of a set's atlas, or a glyph
// rendered alone.
struct GlyphPlanes {
    const unsigned char* solid;
    const unsigned char* half;
    size_t stride;    // bytes per row
    int width;        // box width in pixels
    int rows;
    int top;          // (lowest row of the box) - 240
};

static GlyphPlanes set_planes(const GlyphSet* set, int c)
{
    // The offset counts bytes, as every slot starts on a byte boundary, and the stride is the
    // whole atlas row because all characters share it. The caller keeps c within 0 to 255.
    return {set->solid + set->offset[c], set->half + set->offset[c], (size_t)set->atlas_width,
            set->glyph_width[c], set->atlas_height, set->top[c]};
}

// Wholly inside the target: a zero byte skips eight pixels at once.
static void draw_glyph_inside(uint32_t colour, const GlyphPlanes& planes, int x, int t, Pix* target,
                              int antialias)
{
    int w = planes.width;
    int fullBytes = w >> 3;
    int rest = w & 7;
    for (int r = 0; r < planes.rows; r++) {
        size_t base = (size_t)r * planes.stride;
        const unsigned char* solid = planes.solid + base;
        // Without antialiasing the edge pixels are left out, not drawn solid.
        const unsigned char* half = antialias ? planes.half + base : nullptr;
        uint32_t* pixel = target->pixels + (size_t)(t + r) * target->width + x;
        for (int k = 0; k < fullBytes; k++, pixel += 8) {
            unsigned s = solid[k];
            unsigned h = half ? half[k] : 0;
            if (s | h)
                apply_bits(pixel, s, h, 8, colour);
        }
        // A width of 13 is one full byte and 5 bits. At a multiple of eight the next byte already
        // belongs to another slot or row, so it must not be read.
        if (rest)
            apply_bits(pixel, solid[fullBytes], half ? half[fullBytes] : 0, rest, colour);
    }
}

// Touching an edge: every pixel is checked against the target.
static void draw_glyph_clipped(uint32_t colour, const GlyphPlanes& planes, int x, int t, Pix* target,
                               int antialias)
{
    int w = planes.width;
    for (int r = 0; r < planes.rows; r++) {
        int row = t + r;
        if (row < 0 || row >= target->height)
            continue;
        size_t base = (size_t)r * planes.stride;
        uint32_t* line = target->pixels + (size_t)row * target->width;
        for (int j = 0; j < w; j++) {
            int column = x + j;
            if (column < 0 || column >= target->width)
                continue;
            // The lowest bit is the leftmost pixel: column 10 is bit 2 of byte 1.
            unsigned bit = 1u << (j & 7);
            if (planes.solid[base + (j >> 3)] & bit)
                line[column] = colour;
            if (antialias && (planes.half[base + (j >> 3)] & bit))
                line[column] = half_tone(line[column], colour);
        }
    }
}

static void draw_planes(uint32_t colour, const GlyphPlanes& planes, int x, int y, Pix* target,
                        int skipPartial, int antialias)
{
    if (!target || !target->pixels)
        return;
    int h = planes.rows;
    int w = planes.width;
    // With 20 rows, a top of -5 and y = 100 the box covers rows 85 to 104, five of them at or
    // below the baseline row.
    int t = y - h - planes.top;
    if (w <= 0 || x + w < 0 || t + h < 0 || x >= target->width || t >= target->height)
        return;
    int inside = x >= 0 && t >= 0 && x + w < target->width && t + h < target->height;
    // Only the vertical fit counts here; a glyph crossing the left or right edge is still drawn,
    // clipped.
    if (skipPartial && !(t >= 0 && t + h < target->height))
        return;
    if (inside)
        draw_glyph_inside(colour, planes, x, t, target, antialias);
    else
        draw_glyph_clipped(colour, planes, x, t, target, antialias);
}

void ttf_draw_glyph(TtfEngine*, uint32_t colour, const GlyphSet* set, int c, int x, int y,
                    Pix* target, int skipPartial, int antialias)
{
    if (!set || c < 0 || c > 255)
        return;
    draw_planes(colour, set_planes(set, c), x, y, target, skipPartial, antialias);
}

// ---- Shaped text (UTF-8 issues) ------------------------------------------------

// The pen after a shaped glyph: its advance, and the spacing after the last
// glyph of a character as after a Latin-1 character.
static float shaped_step(const TtfEngine* engine, const TtfShapedGlyph& glyph, float pen)
{
    pen = pen + glyph.advance;
    // Spacing waits for the end of the cluster so that a letter and its marks are not pushed
    // apart. With advances of 9 and 0 and a spacing of 2, a pen at 10 goes to 19, stays there,
    // then moves to 21.
    if (glyph.clusterEnd) {
        pen = pen + engine->letter_spacing;
        if (glyph.space)
            pen = pen + engine->space_extra;
    }
    return pen;
}

static float shaped_draw(TtfEngine* engine, const char* text, int x, int y, uint32_t colour,
                         const GlyphSet* set, Pix* target, int skipPartial, int antialias)
{
    float pen = (float)x;
    for (const TtfShapedGlyph& glyph : ttf_shape(set->shaping, text)) {
        if (!glyph.space) {
            const TtfGlyphBits* bits = ttf_shaping_glyph(set->shaping, glyph.face, glyph.glyph);
            if (bits && bits->width > 0) {
                GlyphPlanes planes = {bits->solid.data(), bits->half.data(), (size_t)bits->stride,
                                      bits->width, bits->rows, bits->top};
                // A positive yOffset raises the glyph, hence the subtraction. The glyph's own left
                // offset is added after rounding, whereas an atlas character has its box's left
                // column put right at the pen.
                draw_planes(colour, planes, floor_pixels(pen + glyph.xOffset + 0.5f) + bits->left,
                            y - floor_pixels(glyph.yOffset + 0.5f), target, skipPartial, antialias);
            }
        }
        // The pen moves on even when the glyph had no bits to draw.
        pen = shaped_step(engine, glyph, pen);
    }
    return pen;
}

static float shaped_advance(const TtfEngine* engine, const char* text, const GlyphSet* set)
{
    float pen = 0;
    for (const TtfShapedGlyph& glyph : ttf_shape(set->shaping, text))
        pen = shaped_step(engine, glyph, pen);
    return pen;
}

// Rows above the baseline the text's glyphs reach (marks raised by their
// offsets included).
static int shaped_ascent(const char* text, const GlyphSet* set)
{
    int ascent = 0;
    for (const TtfShapedGlyph& glyph : ttf_shape(set->shaping, text)) {
        const TtfGlyphBits* bits = ttf_shaping_glyph(set->shaping, glyph.face, glyph.glyph);
        if (bits && bits->width > 0) {
            // A box of 20 rows with a top of -5 reaches 15 rows above the baseline, or 18 when
            // raised by 3.
            int reach = bits->top + bits->rows + floor_pixels(glyph.yOffset + 0.5f);
            if (reach > ascent)
                ascent = reach;
        }
    }
    return ascent;
}

int ttf_text_units(const GlyphSet* set, const char* text)
{
    if (!text)
        return 0;
    if (!set || !set->shaping)
        return (int)strlen(text);
    int units = 0;
    for (const TtfShapedGlyph& glyph : ttf_shape(set->shaping, text))
        units += glyph.clusterEnd;
    return units;
}

int ttf_draw_text(TtfEngine* engine, const char* text, int x, int y, uint32_t colour,
                  const GlyphSet* set, Pix* target, int skipPartial, int antialias)
{
    if (!set || !text || !*text)
        return 0;
    float pen = (float)x;
    if (set->shaping) {
        pen = shaped_draw(engine, text, x, y, colour, set, target, skipPartial, antialias);
    } else {
        // Bytes are read unsigned so that codes from 128 up index the upper half of the tables
        // instead of going negative.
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
    }
    if (set->underline && target && target->pixels && y >= 0 && y < target->height) {
        int from = x > 0 ? x : 0;
        // The underline ends at the floor of the pen while the returned advance is rounded: a pen
        // of 50.6 underlines up to column 49 and returns 51 - x.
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
    // The caller has already ruled out a null set or text. The sum starts at 0, so the result does
    // not depend on where the text is drawn.
    if (set->shaping)
        return shaped_advance(engine, text, set);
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
    // Both ends are included: x = 10 and a width of 40 accept columns 10 to 50. A negative width,
    // possible with negative spacing, matches nothing.
    return (long)x <= px && px <= (long)x + width && (long)y - set->char_height <= py && py <= y;
}

int ttf_descent(const GlyphSet* set)
{
    if (!set)
        return 0;
    int descent = 0;
    // A character without an outline has an all-zero box and so a top of -240; without the width
    // test it would report a descent of 240 rows.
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
    // The sample raises the height only through characters whose box starts above the baseline,
    // such as the hyphen: 20 atlas rows and a top of 6 give 26. For a set without shaping the
    // height is therefore the same for every non-empty text.
    for (const unsigned char* p = (const unsigned char*)kSample; *p; p++)
        if (set->atlas_height + set->top[*p] > extent.height)
            extent.height = set->atlas_height + set->top[*p];
    if (set->shaping) {
        // Shaped glyphs can reach higher than the atlas, for instance with stacked marks, so here
        // the height depends on the text; it can only grow.
        int ascent = shaped_ascent(text, set) + ttf_shaping_descent(set->shaping);
        if (ascent > extent.height)
            extent.height = ascent;
    }
    return extent;
}

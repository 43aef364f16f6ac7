// Pix and Pix8 images, screen pixel formats, blits, lines and block copies.
#pragma once

#include <cstdint>

struct Pix {
    void* block;          // owned xalloc block
    uint32_t* pixels;     // block rounded up to 16 bytes; 0x00RRGGBB, rows top-down
    int width;
    int height;
};

struct Pix8 {
    void* block;
    uint8_t* pixels;
    int width;
    int height;
};

// BLIT_BLEND mixes the source over the target at alpha; BLIT_BLEND_UNDER
// gives what BLIT_BLEND of the target over the source would, into the
// target: the same weights, the target's share alpha.
enum BlitType { BLIT_COPY = 1, BLIT_KEYED = 2, BLIT_BLEND = 3, BLIT_BLEND_UNDER = 4 };

// Allocation routines (unit misc): zero-filled, fatal "Internal error !" for
// a size of 0 or less.
void pix_alloc(Pix* pix, int width, int height);

// The largest picture a file may ask for (4096 x 4096): every loader refuses
// a larger one before it allocates anything of that size.
enum { PIX_MAX_PIXELS = 16777216 };
inline int pix_size_allowed(long long width, long long height)
{
    return width > 0 && height > 0 && width <= PIX_MAX_PIXELS && width * height <= PIX_MAX_PIXELS;
}

void pix_free(Pix* pix);
void pix8_alloc(Pix8* pix8, int width, int height);
void pix8_free(Pix8* pix8);

void blit(const Pix* source, int x, int y, Pix* target, int type, float alpha);
void fast_copy(const void* source, void* destination, int count);

// How fast_copy and the copying blits move rows: start-up hands down the
// settings' useSimd and useMmx (both 0, plain memcpy, until it does).
struct GfxCopyMode {
    int useSimd;   // 1: fast_copy streams past the cache
    int useMmx;    // 1 (or useSimd 1): the copying blits use fast_copy
};
void gfx_set_copy_mode(GfxCopyMode mode);
GfxCopyMode gfx_copy_mode();
void draw_line(int x0, int x1, int y0, int y1, uint32_t colour, Pix* target);

// The integer line walk behind draw_line: every point from (x0, y0) to
// (x1, y1), both ends included, stepping towards increasing x; with bounds,
// only the points within them (inclusive), found without walking the rest.
struct LineBounds {
    int64_t xMin, xMax, yMin, yMax;
};
typedef void (*LineVisitor)(int x, int y, void* context);
void gfx_line_walk(int x0, int x1, int y0, int y1, const LineBounds* bounds, LineVisitor visit,
                   void* context);

// gfx_line_walk with any callable visit(x, y).
template <class Visit>
void gfx_line_walk_each(int x0, int x1, int y0, int y1, const LineBounds* bounds, Visit visit)
{
    gfx_line_walk(
        x0, x1, y0, y1, bounds,
        [](int x, int y, void* c) { (*static_cast<Visit*>(c))(x, y); }, &visit);
}

// A 16-bit screen format as the reduction of a 0x00RRGGBB pixel: each
// channel's top bits shifted right into place and kept by its mask. The one
// definition of both formats; the presentation's wide conversions use the
// same numbers.
struct PixReduction {
    int redShift, greenShift, blueShift;
    uint32_t redMask, greenMask, blueMask;
};

constexpr PixReduction kPixRgb555 = {9, 6, 3, 0x7C00, 0x03E0, 0x001F};
constexpr PixReduction kPixRgb565 = {8, 5, 3, 0xF800, 0x07E0, 0x001F};

inline uint16_t pix_reduce(uint32_t p, const PixReduction& f)
{
    return (uint16_t)(((p >> f.redShift) & f.redMask) | ((p >> f.greenShift) & f.greenMask) |
                      ((p >> f.blueShift) & f.blueMask));
}

inline uint16_t pix_to_rgb555(uint32_t p)
{
    return pix_reduce(p, kPixRgb555);
}

inline uint16_t pix_to_rgb565(uint32_t p)
{
    return pix_reduce(p, kPixRgb565);
}

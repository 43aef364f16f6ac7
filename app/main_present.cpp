// Screen presentation: the composed frame to the screen surface, the
// software mouse cursor, cursor hiding.
#include "app/main.h"
#include "app/pace.h"
#include "app/window.h"

#include "platform/sdl.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int pixelFormatCode = PIXEL_FORMAT_32;
Pix cursorPix;
int cursor_hidden = 0;

// The part of a w×h picture at (x, y) that falls on the screen.
struct ClipRect {
    int row0, row1;   // source rows [row0, row1)
    int col0, col1;   // source columns [col0, col1)
};

static bool outside_screen(const Pix* image, int x, int y, const SDL_Surface* screen)
{
    return !image || !image->pixels || image->width < 1 || image->height < 1 || !screen ||
           x >= screen->w || y >= screen->h || x + image->width <= 0 ||
           y + image->height <= 0;
}

static ClipRect clip_to_screen(const Pix* image, int x, int y, const SDL_Surface* screen)
{
    ClipRect c;
    c.row0 = y < 0 ? -y : 0;
    c.row1 = image->height < screen->h - y ? image->height : screen->h - y;
    c.col0 = x < 0 ? -x : 0;
    c.col1 = image->width < screen->w - x ? image->width : screen->w - x;
    return c;
}

static inline uint8_t* screen_at(SDL_Surface* screen, int x, int y, int bytesPerPixel)
{
    return static_cast<uint8_t*>(screen->pixels) + (ptrdiff_t)y * screen->pitch +
           (ptrdiff_t)x * bytesPerPixel;
}

// A 16-bit format's reduction (gfx.h) one pixel at a time and four at a
// time, inlined: a call per pixel would cost more than the whole conversion
// (the tests hold both to pix_to_rgb555 and pix_to_rgb565).
template <const PixReduction& F>
struct Reduce {
    static inline uint16_t convert(uint32_t p)
    {
        return pix_reduce(p, F);
    }
#if defined(__SSE2__)
    static inline __m128i convert4(__m128i p)
    {
        __m128i r = _mm_and_si128(_mm_srli_epi32(p, F.redShift), _mm_set1_epi32((int)F.redMask));
        __m128i g = _mm_and_si128(_mm_srli_epi32(p, F.greenShift), _mm_set1_epi32((int)F.greenMask));
        __m128i b = _mm_and_si128(_mm_srli_epi32(p, F.blueShift), _mm_set1_epi32((int)F.blueMask));
        return _mm_or_si128(_mm_or_si128(r, g), b);
    }
#endif
};
using Rgb555 = Reduce<kPixRgb555>;
using Rgb565 = Reduce<kPixRgb565>;

#if defined(__SSE2__)
// Eight pixels per step: two groups of four 32-bit lanes packed into 16-bit
// lanes (biased by 0x8000, since the pack saturates signed values).
template <class Format>
static int convert_eights(const uint32_t* source, uint16_t* target, int count)
{
    const __m128i bias32 = _mm_set1_epi32(0x8000);
    const __m128i bias16 = _mm_set1_epi16((short)0x8000);
    int done = 0;
    for (; done + 8 <= count; done += 8) {
        __m128i a = Format::convert4(_mm_loadu_si128((const __m128i*)(source + done)));
        __m128i b = Format::convert4(_mm_loadu_si128((const __m128i*)(source + done + 4)));
        __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias32), _mm_sub_epi32(b, bias32));
        _mm_storeu_si128((__m128i*)(target + done), _mm_add_epi16(packed, bias16));
    }
    return done;
}
#else
template <class Format>
static int convert_eights(const uint32_t*, uint16_t*, int)
{
    return 0;
}
#endif

// Converts one row; where the destination is 4-byte aligned two pixels go
// out as one 32-bit store (the first pixel of the pair in the low half).
template <class Format>
static void convert_row(const uint32_t* source, uint16_t* target, int count)
{
    if (count <= 0)
        return;
    if (reinterpret_cast<uintptr_t>(target) & 2) {
        *target++ = Format::convert(*source++);
        count--;
    }
    int done = convert_eights<Format>(source, target, count);
    source += done;
    target += done;
    count -= done;
    for (; count >= 2; count -= 2) {
        uint32_t pair = (uint32_t)Format::convert(source[0]) |
                        ((uint32_t)Format::convert(source[1]) << 16);
        memcpy(target, &pair, 4);
        target += 2;
        source += 2;
    }
    if (count)
        *target = Format::convert(*source);
}

// Some drivers hand out a 15-bit mode of one byte a pixel (SDL's dummy
// driver): the rows the depth needs would run past the surface.
static bool screen_holds_depth(const SDL_Surface* screen)
{
    int bytes = engineSetup.bitsPerPixel == 32 ? 4 : 2;
    return screen->format->BytesPerPixel == bytes && screen->pitch >= screen->w * bytes;
}

static void copy_rows_32(const Pix* image, int x, int y, SDL_Surface* screen, ClipRect c)
{
    int bytes = (c.col1 - c.col0) * 4;
    GfxCopyMode mode = gfx_copy_mode();
    bool fast = mode.useSimd == 1 || mode.useMmx == 1;
    // Whole rows on a screen without row padding are one block: one call.
    if (bytes == image->width * 4 && bytes == screen->pitch && x + c.col0 == 0) {
        bytes *= c.row1 - c.row0;
        c.row1 = c.row0 + 1;
    }
    for (int r = c.row0; r < c.row1; r++) {
        const uint32_t* source = image->pixels + (ptrdiff_t)r * image->width + c.col0;
        uint8_t* target = screen_at(screen, x + c.col0, y + r, 4);
        if (fast)
            fast_copy(source, target, bytes);
        else
            memcpy(target, source, bytes);
    }
}

template <class Format>
static void convert_rows(const Pix* image, int x, int y, SDL_Surface* screen, ClipRect c)
{
    for (int r = c.row0; r < c.row1; r++) {
        const uint32_t* source = image->pixels + (ptrdiff_t)r * image->width + c.col0;
        uint16_t* target = reinterpret_cast<uint16_t*>(screen_at(screen, x + c.col0, y + r, 2));
        convert_row<Format>(source, target, c.col1 - c.col0);
    }
}

static void draw_software_cursor()
{
    if (engineSetup.softCursor != 1 || cursor_hidden || !mouseState)
        return;
    // The pointer keeps moving while an animation holds the event loop up:
    // take one pending motion here so the drawn cursor follows it.
    sdl().SDL_PumpEvents();
    SDL_Event event;
    if (sdl().SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) == 1 &&
        event.type == SDL_MOUSEMOTION) {
        mouseState->x = window_picture_x(event.motion.x);
        mouseState->y = window_picture_y(event.motion.y);
    }
    draw_cursor(&cursorPix, mouseState->x, mouseState->y, screenSurface);
}

static void unlock_and_flip()
{
    sdl().SDL_UnlockSurface(screenSurface);
    pace_before_flip();
    window_flip(screenSurface);
}

static void main_present_pix(const Pix* image, int x, int y)
{
    main_check_signal();
    if (outside_screen(image, x, y, screenSurface))
        return;
    if (sdl().SDL_LockSurface(screenSurface) < 0 || !screen_holds_depth(screenSurface)) {
        sdl().SDL_UnlockSurface(screenSurface);
        return;
    }
    ClipRect c = clip_to_screen(image, x, y, screenSurface);
    if (engineSetup.bitsPerPixel == 32) {
        copy_rows_32(image, x, y, screenSurface, c);
    } else if (engineSetup.bitsPerPixel == 15 || engineSetup.bitsPerPixel == 16) {
        if (pixelFormatCode == PIXEL_FORMAT_RGB555)
            convert_rows<Rgb555>(image, x, y, screenSurface, c);
        else if (pixelFormatCode == PIXEL_FORMAT_RGB565)
            convert_rows<Rgb565>(image, x, y, screenSurface, c);
    }
    draw_software_cursor();
    unlock_and_flip();
}

static void main_present_surface(SDL_Surface* surface)
{
    main_check_signal();
    sdl().SDL_UpperBlit(surface, nullptr, screenSurface, nullptr);
    if (sdl().SDL_LockSurface(screenSurface) < 0) {
        sdl().SDL_UnlockSurface(screenSurface);
        return;
    }
    draw_software_cursor();
    unlock_and_flip();
}

void draw_cursor(const Pix* image, int x, int y, SDL_Surface* screen)
{
    if (outside_screen(image, x, y, screen) || !screen_holds_depth(screen))
        return;
    ClipRect c = clip_to_screen(image, x, y, screen);
    int depth = engineSetup.bitsPerPixel;
    for (int r = c.row0; r < c.row1; r++) {
        const uint32_t* source = image->pixels + (ptrdiff_t)r * image->width;
        for (int col = c.col0; col < c.col1; col++) {
            uint32_t p = source[col];
            if (p == 0)
                continue;
            if (depth == 32) {
                uint32_t* target = reinterpret_cast<uint32_t*>(screen_at(screen, x + col, y + r, 4));
                *target = p;
            } else if (pixelFormatCode == PIXEL_FORMAT_RGB555 ||
                       pixelFormatCode == PIXEL_FORMAT_RGB565) {
                uint16_t* target = reinterpret_cast<uint16_t*>(screen_at(screen, x + col, y + r, 2));
                *target = pixelFormatCode == PIXEL_FORMAT_RGB555 ? pix_to_rgb555(p)
                                                                 : pix_to_rgb565(p);
            }
        }
    }
}

static void main_cursor_hide()
{
    if (cursor_hidden)
        return;
    cursor_hidden = 1;
    if (engineSetup.softCursor == 0)
        sdl().SDL_ShowCursor(0);
}

static void main_cursor_show()
{
    if (!cursor_hidden)
        return;
    cursor_hidden = 0;
    if (engineSetup.softCursor == 0)
        sdl().SDL_ShowCursor(1);
}

void main_install_presentation()
{
    host_set_calls({main_present_pix, main_present_surface, main_cursor_hide, main_cursor_show});
}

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
long long firstPresentUs = 0;

static long presentations = 0;

long main_presentations()
{
    return presentations;
}

static void note_first_present()
{
    presentations++;
    if (!firstPresentUs)
        firstPresentUs = main_realtime_us();
}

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

// Where the software cursor lies this presentation, after taking one
// pending motion: the pointer keeps moving while an animation holds the
// event loop up, and the drawn cursor follows it. False when none is drawn.
static bool software_cursor_due()
{
    if (engineSetup.softCursor != 1 || cursor_hidden || !mouseState)
        return false;
    sdl().SDL_PumpEvents();
    SDL_Event event;
    if (sdl().SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) == 1 &&
        event.type == SDL_MOUSEMOTION) {
        mouseState->x = window_picture_x(event.motion.x);
        mouseState->y = window_picture_y(event.motion.y);
    }
    return true;
}

static void draw_software_cursor()
{
    if (software_cursor_due())
        draw_cursor(&cursorPix, mouseState->x, mouseState->y, screenSurface);
}

// The pixels under the cursor, while the frame drawn straight into the
// screen carries it for one flip.
enum { UNDER_CURSOR_MAX = 64 * 64 };
static uint32_t underCursor[UNDER_CURSOR_MAX];
struct SavedArea {
    int x, y, w, h;   // on the screen; w = 0: nothing saved
};

static SavedArea save_under_cursor()
{
    SavedArea a = {0, 0, 0, 0};
    const Pix* c = &cursorPix;
    SDL_Surface* screen = screenSurface;
    if (outside_screen(c, mouseState->x, mouseState->y, screen) || !screen_holds_depth(screen) ||
        engineSetup.bitsPerPixel != 32)
        return a;
    ClipRect clip = clip_to_screen(c, mouseState->x, mouseState->y, screen);
    a.x = mouseState->x + clip.col0;
    a.y = mouseState->y + clip.row0;
    a.w = clip.col1 - clip.col0;
    a.h = clip.row1 - clip.row0;
    if (a.w * a.h > UNDER_CURSOR_MAX)
        return SavedArea{0, 0, 0, 0};
    for (int r = 0; r < a.h; r++)
        memcpy(underCursor + (size_t)r * a.w, screen_at(screen, a.x, a.y + r, 4), (size_t)a.w * 4);
    return a;
}

static void restore_under_cursor(const SavedArea& a)
{
    if (a.w == 0 || sdl().SDL_LockSurface(screenSurface) < 0) {
        if (a.w)
            sdl().SDL_UnlockSurface(screenSurface);
        return;
    }
    for (int r = 0; r < a.h; r++)
        memcpy(screen_at(screenSurface, a.x, a.y + r, 4), underCursor + (size_t)r * a.w, (size_t)a.w * 4);
    sdl().SDL_UnlockSurface(screenSurface);
}

// Locks the screen, draws the software cursor, unlocks and shows the screen
// (whole, or the areas); when the screen holds the frame itself the cursor's
// pixels are put back after the flip.
static void cursor_and_show(bool frameInScreen, const SDL_Rect* areas, int count)
{
    if (sdl().SDL_LockSurface(screenSurface) < 0) {
        sdl().SDL_UnlockSurface(screenSurface);
        return;
    }
    SavedArea saved = {0, 0, 0, 0};
    if (software_cursor_due()) {
        if (frameInScreen)
            saved = save_under_cursor();
        draw_cursor(&cursorPix, mouseState->x, mouseState->y, screenSurface);
    }
    sdl().SDL_UnlockSurface(screenSurface);
    pace_before_flip();
    if (areas)
        window_update_areas(screenSurface, areas, count);
    else
        window_flip(screenSurface);
    note_first_present();
    restore_under_cursor(saved);
}

static void unlock_and_flip()
{
    sdl().SDL_UnlockSurface(screenSurface);
    pace_before_flip();
    window_flip(screenSurface);
    note_first_present();
}

static void copy_or_convert(const Pix* image, int x, int y, ClipRect c)
{
    if (engineSetup.bitsPerPixel == 32) {
        copy_rows_32(image, x, y, screenSurface, c);
    } else if (engineSetup.bitsPerPixel == 15 || engineSetup.bitsPerPixel == 16) {
        if (pixelFormatCode == PIXEL_FORMAT_RGB555)
            convert_rows<Rgb555>(image, x, y, screenSurface, c);
        else if (pixelFormatCode == PIXEL_FORMAT_RGB565)
            convert_rows<Rgb565>(image, x, y, screenSurface, c);
    }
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
    copy_or_convert(image, x, y, clip_to_screen(image, x, y, screenSurface));
    draw_software_cursor();
    unlock_and_flip();
}

// The areas clipped to the picture and the screen.
static int clip_areas(const Pix* image, const SDL_Rect* areas, int count, ClipRect* clips)
{
    int kept = 0;
    for (int i = 0; i < count; i++) {
        ClipRect c = clip_to_screen(image, 0, 0, screenSurface);
        const SDL_Rect& a = areas[i];
        c.row0 = a.y > c.row0 ? a.y : c.row0;
        c.col0 = a.x > c.col0 ? a.x : c.col0;
        c.row1 = a.y + a.h < c.row1 ? a.y + a.h : c.row1;
        c.col1 = a.x + a.w < c.col1 ? a.x + a.w : c.col1;
        if (c.row1 > c.row0 && c.col1 > c.col0)
            clips[kept++] = c;
    }
    return kept;
}

static void main_present_pix_areas(const Pix* image, const SDL_Rect* areas, int count)
{
    main_check_signal();
    if (outside_screen(image, 0, 0, screenSurface))
        return;
    if (sdl().SDL_LockSurface(screenSurface) < 0 || !screen_holds_depth(screenSurface)) {
        sdl().SDL_UnlockSurface(screenSurface);
        return;
    }
    enum { MOST = 16 };
    ClipRect clips[MOST];
    SDL_Rect shown[MOST];
    int kept = clip_areas(image, areas, count < MOST ? count : MOST, clips);
    for (int i = 0; i < kept; i++) {
        copy_or_convert(image, 0, 0, clips[i]);
        shown[i] = SDL_Rect{(Sint16)clips[i].col0, (Sint16)clips[i].row0,
                            (Uint16)(clips[i].col1 - clips[i].col0), (Uint16)(clips[i].row1 - clips[i].row0)};
    }
    sdl().SDL_UnlockSurface(screenSurface);
    cursor_and_show(false, shown, kept);
}

static void main_present_surface(SDL_Surface* surface)
{
    main_check_signal();
    bool inScreen = surface == screenSurface;
    if (!inScreen)
        sdl().SDL_UpperBlit(surface, nullptr, screenSurface, nullptr);
    cursor_and_show(inScreen, nullptr, 0);
}

static void main_present_surface_areas(SDL_Surface* surface, const SDL_Rect* areas, int count)
{
    main_check_signal();
    bool inScreen = surface == screenSurface;
    if (!inScreen) {
        for (int i = 0; i < count; i++) {
            SDL_Rect from = areas[i], to = areas[i];
            sdl().SDL_UpperBlit(surface, &from, screenSurface, &to);
        }
    }
    cursor_and_show(inScreen, areas, count);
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
    host_set_calls({main_present_pix, main_present_surface, main_cursor_hide, main_cursor_show,
                    main_present_pix_areas, main_present_surface_areas});
}

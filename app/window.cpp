// The scaled window: the 640×480 picture shown at an integer factor, in a
// window that fits the desktop or full screen at the desktop's own size,
// centred on black. Everything above draws into a 640×480 picture surface;
// the flip scales it into the video surface, and pointer positions are
// mapped back into picture coordinates.
#include "app/window.h"

#include "app/options.h"

#include "base/host.h"
#include "base/screen.h"
#include "gfx/scale.h"
#include "platform/sdl.h"
#include "shell/magazine.h"

#include <cstdio>
#include <cstring>

enum { PICTURE_W = SCREEN_WIDTH, PICTURE_H = SCREEN_HEIGHT };

static SDL_Surface* videoSurface = nullptr;   // what SDL_SetVideoMode returned
static SDL_Surface* pictureSurface = nullptr; // the 640×480 picture when it is not the video surface
// Describes the mode held in videoSurface and changes together with it in set_mode. The starting
// value is the plain picture, so pointer positions pass through unchanged before a window is open.
static WindowLayout layout = {PICTURE_W, PICTURE_H, 1, 0, 0};

// Full screen takes the whole desktop and centres the picture; a window is exactly as large as the
// scaled picture. A desktop smaller than the picture, or reported as 0, counts as unknown. Full
// screen then falls back to the plain picture, while a window still honours a requested scale up
// to SCALE_FACTOR_MAX.
WindowLayout window_layout(int fullScreen, int requestedScale, int desktopW, int desktopH)
{
    WindowLayout l = {PICTURE_W, PICTURE_H, 1, 0, 0};
    bool knownDesktop = desktopW >= PICTURE_W && desktopH >= PICTURE_H;
    if (fullScreen) {
        if (!knownDesktop)
            return l;
        // The tighter direction decides. On 1920x1080 the factors are 3 and 2, so the fit is 2,
        // and the offsets below become (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60.
        int fit = desktopW / PICTURE_W < desktopH / PICTURE_H ? desktopW / PICTURE_W
                                                               : desktopH / PICTURE_H;
        if (fit > SCALE_FACTOR_MAX)
            fit = SCALE_FACTOR_MAX;
        // A request below the fit is honoured and leaves wider borders; 0 or too large a request
        // takes the fit.
        l.scale = requestedScale >= 1 && requestedScale < fit ? requestedScale : fit;
        l.width = desktopW;
        l.height = desktopH;
        l.offsetX = (desktopW - PICTURE_W * l.scale) / 2;
        l.offsetY = (desktopH - PICTURE_H * l.scale) / 2;
        return l;
    }
    // Tries the largest factor first and stops at the first that fits. On 1920x1080 factor 3
    // fails, as 14400 exceeds 9720, while factor 2 passes with 9600.
    int fit = 1;
    // Room for a title bar: the window may take 90 % of the height.
    for (int s = SCALE_FACTOR_MAX; s > 1 && fit == 1; s--)
        if (PICTURE_W * s <= desktopW && PICTURE_H * s * 10 <= desktopH * 9)
            fit = s;
    if (requestedScale >= 1 && requestedScale <= SCALE_FACTOR_MAX)
        l.scale = knownDesktop && requestedScale > fit ? fit : requestedScale;
    else if (knownDesktop)
        l.scale = fit;
    l.width = PICTURE_W * l.scale;
    l.height = PICTURE_H * l.scale;
    return l;
}

// The scale a window would get with the reader's own scale option, worked out without opening one.
int window_dialog_scale(int desktopW, int desktopH)
{
    return window_layout(0, readerOptions.scale, desktopW, desktopH).scale;
}

// What the window was opened with, for the changes the reader asks later.
static int modeDepth = 32;
static Uint32 modeFlags = 0;          // without SDL_FULLSCREEN
static int askedScale = 0;            // --scale, 0 for none
static int desktopWidth = 0, desktopHeight = 0;
// Written by set_mode after a mode has been set; while it is 1, resizing and scale steps are
// ignored.
static int fullScreenOn = 0;
// The latest size reported by window_resized, waiting for window_apply_resize; 0 means none is
// waiting.
static int pendingW = 0, pendingH = 0;

// The layout of a window of any size: the largest whole scale that fits it
// (1 at the least), centred.
static WindowLayout layout_for_window(int w, int h)
{
    // A window of 1500x1000 gets scale 2 with offsets 110 and 20. One smaller than the picture
    // keeps scale 1 and offset 0, and the drawing code cuts off the right and bottom.
    WindowLayout l = {w, h, 1, 0, 0};
    int fit = w / PICTURE_W < h / PICTURE_H ? w / PICTURE_W : h / PICTURE_H;
    l.scale = fit < 1 ? 1 : fit > SCALE_FACTOR_MAX ? SCALE_FACTOR_MAX : fit;
    l.offsetX = w > PICTURE_W * l.scale ? (w - PICTURE_W * l.scale) / 2 : 0;
    l.offsetY = h > PICTURE_H * l.scale ? (h - PICTURE_H * l.scale) / 2 : 0;
    return l;
}

static void clear_video()
{
    if (sdl().SDL_LockSurface(videoSurface) < 0) {
        sdl().SDL_UnlockSurface(videoSurface);
        return;
    }
    // Goes row by row because the pitch may be larger than the visible width. The picture never
    // covers the borders, so they would otherwise keep whatever the new surface held.
    for (int y = 0; y < videoSurface->h; y++)
        memset((uint8_t*)videoSurface->pixels + (ptrdiff_t)y * videoSurface->pitch, 0,
               (size_t)videoSurface->w * videoSurface->format->BytesPerPixel);
    sdl().SDL_UnlockSurface(videoSurface);
}

// Sets the mode of the layout; the surface the picture is drawn into (the
// video surface itself when it is exactly the picture, otherwise a picture
// surface of its format that outlives mode changes), null when it failed.
static SDL_Surface* set_mode(const WindowLayout& l, int fullScreen)
{
    // Full screen drops SDL_RESIZABLE; modeFlags itself is left as it is, so the next windowed
    // mode has the flag again.
    Uint32 flags = fullScreen ? (modeFlags | SDL_FULLSCREEN) & ~(Uint32)SDL_RESIZABLE : modeFlags;
    SDL_Surface* video = sdl().SDL_SetVideoMode(l.width, l.height, modeDepth, flags);
    // Leaves before any state changes, so layout and videoSurface still belong together after a
    // failure.
    if (!video)
        return nullptr;
    videoSurface = video;
    layout = l;
    fullScreenOn = fullScreen;
    // The surface's real size is checked as well as the requested one, since SDL may return a
    // surface of another size.
    if (l.width == PICTURE_W && l.height == PICTURE_H && video->w == PICTURE_W && video->h == PICTURE_H &&
        l.scale == 1) {
        // Only the picture surface is freed; the video surface belongs to SDL.
        if (pictureSurface)
            sdl().SDL_FreeSurface(pictureSurface);
        pictureSurface = nullptr;
        return video;
    }
    clear_video();
    const SDL_PixelFormat* f = video->format;
    // The scaler is given a single byte count for source and target, so both must share a pixel
    // format. A picture surface is kept only while depth and red mask still match.
    if (pictureSurface && (pictureSurface->format->BitsPerPixel != f->BitsPerPixel ||
                           pictureSurface->format->Rmask != f->Rmask)) {
        sdl().SDL_FreeSurface(pictureSurface);
        pictureSurface = nullptr;
    }
    if (!pictureSurface)
        pictureSurface = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, PICTURE_W, PICTURE_H, f->BitsPerPixel,
                                                    f->Rmask, f->Gmask, f->Bmask, 0);
    return pictureSurface;
}

SDL_Surface* window_open(int depth, Uint32 flags, int requestedScale)
{
    // Before the mode is set, the video information describes the desktop.
    const SDL_VideoInfo* info = sdl().SDL_GetVideoInfo();
    desktopWidth = info ? info->current_w : 0;
    desktopHeight = info ? info->current_h : 0;
    modeDepth = depth;
    // SDL_FULLSCREEN is taken out here because set_mode adds it per mode; this is what allows
    // switching later.
    modeFlags = (flags & ~(Uint32)SDL_FULLSCREEN) | SDL_RESIZABLE;
    askedScale = requestedScale;
    int fullScreen = (flags & SDL_FULLSCREEN) != 0;
    WindowLayout l = window_layout(fullScreen, requestedScale, desktopWidth, desktopHeight);
    // On a 1920x1080 desktop a request for 3 ends as 2 and is reported. Full screen lowers the
    // scale without a message.
    if (!fullScreen && requestedScale > l.scale) {
        fprintf(stderr, "orvane: --scale %d does not fit the %dx%d screen: scale %d\n", requestedScale,
                desktopWidth, desktopHeight, l.scale);
        fflush(stderr);
    }
    return set_mode(l, fullScreen);
}

// The window took another mode: the controller draws into the new surface.
static void changed(SDL_Surface* picture)
{
    // A second failure leaves screenSurface as it was and tells the controller nothing.
    if (!picture) {
        // Back to the plainest window there is.
        picture = set_mode(WindowLayout{PICTURE_W, PICTURE_H, 1, 0, 0}, 0);
        if (!picture)
            return;
    }
    // The new surface is in place before the controller is told of the change.
    screenSurface = picture;
    magazine_screen_changed();
}

// Only notes the size, so several reports in a row lead to one mode change, made with the last of
// them.
void window_resized(int width, int height)
{
    pendingW = width;
    pendingH = height;
}

void window_apply_resize()
{
    if (pendingW <= 0 || pendingH <= 0 || fullScreenOn)
        return;
    int w = pendingW, h = pendingH;
    pendingW = pendingH = 0;
    // A report of the size the window already has needs no new mode.
    if (w == layout.width && h == layout.height)
        return;
    changed(set_mode(layout_for_window(w, h), 0));
}

void window_step_scale(int step)
{
    if (fullScreenOn || !videoSurface)
        return;
    WindowLayout fits = window_layout(0, 0, desktopWidth, desktopHeight);
    // Step 0 returns to the scale the window was opened with; other steps count from the current
    // scale.
    int scale = step == 0 ? window_layout(0, askedScale, desktopWidth, desktopHeight).scale : layout.scale + step;
    // With the desktop's width unknown, only SCALE_FACTOR_MAX limits the steps.
    int most = desktopWidth >= PICTURE_W ? fits.scale : SCALE_FACTOR_MAX;
    scale = scale < 1 ? 1 : scale > most ? most : scale;
    // Offsets other than 0 mean the window has borders, so even an unchanged scale sets a mode,
    // which fits the window round the picture again. A 1500x1000 window at scale 2 becomes
    // 1280x960.
    if (scale == layout.scale && layout.offsetX == 0 && layout.offsetY == 0)
        return;
    changed(set_mode(WindowLayout{PICTURE_W * scale, PICTURE_H * scale, scale, 0, 0}, 0));
}

void window_toggle_fullscreen()
{
    if (!videoSurface)
        return;
    // Leaving full screen returns to the scale asked for at the start, not to a size the user had
    // dragged the window to.
    if (fullScreenOn)
        changed(set_mode(window_layout(0, askedScale, desktopWidth, desktopHeight), 0));
    else
        changed(set_mode(window_layout(1, askedScale, desktopWidth, desktopHeight), 1));
}

const WindowLayout& window_current_layout()
{
    return layout;
}

// True when window and picture coordinates are the same. Positions then pass through as they are,
// without being held inside the picture.
static bool identity()
{
    return layout.scale <= 1 && layout.offsetX == 0 && layout.offsetY == 0;
}

int window_picture_x(int x)
{
    if (identity())
        return x;
    // With offset 320 and scale 2, x = 330 gives 5. Positions on the borders go to the nearest
    // edge: 100 gives 0 and 1700 gives 639.
    int p = (x - layout.offsetX) / (layout.scale > 0 ? layout.scale : 1);
    return p < 0 ? 0 : p >= PICTURE_W ? PICTURE_W - 1 : p;
}

int window_picture_y(int y)
{
    if (identity())
        return y;
    // The same mapping downwards: with offset 60 and scale 2, y = 100 gives 20.
    int p = (y - layout.offsetY) / (layout.scale > 0 ? layout.scale : 1);
    return p < 0 ? 0 : p >= PICTURE_H ? PICTURE_H - 1 : p;
}

void window_flip(SDL_Surface* picture)
{
    // Without a separate picture surface the drawing is already in the video surface, so a flip is
    // enough.
    if (!videoSurface || picture == videoSurface) {
        sdl().SDL_Flip(picture);
        return;
    }
    if (sdl().SDL_LockSurface(videoSurface) < 0) {
        sdl().SDL_UnlockSurface(videoSurface);
        return;
    }
    int bytes = videoSurface->format->BytesPerPixel;
    int w = picture->w, h = picture->h;
    // Cuts the picture to the whole source pixels that fit right of and below the offsets. A
    // window 500 wide at scale 1 shows the left 500 columns, and nothing is written past a row's
    // end.
    if (w * layout.scale > videoSurface->w - layout.offsetX)
        w = (videoSurface->w - layout.offsetX) / layout.scale;
    if (h * layout.scale > videoSurface->h - layout.offsetY)
        h = (videoSurface->h - layout.offsetY) / layout.scale;
    // The address of the picture's top left corner in the window: offsetY rows down, then offsetX
    // pixels along.
    uint8_t* at = (uint8_t*)videoSurface->pixels + (ptrdiff_t)layout.offsetY * videoSurface->pitch +
                  (ptrdiff_t)layout.offsetX * bytes;
    scale_blocks(picture->pixels, picture->pitch, w, h, bytes, at, videoSurface->pitch,
                 layout.scale);
    // SDL wants the surface unlocked before it is flipped.
    sdl().SDL_UnlockSurface(videoSurface);
    sdl().SDL_Flip(videoSurface);
}

// Shows just the given parts of the picture, which are in picture coordinates, and falls back to a
// whole flip where parts cannot be shown alone.
void window_update_areas(SDL_Surface* picture, const SDL_Rect* areas, int count)
{
    // A double-buffered screen shows only whole flips.
    SDL_Surface* shown = videoSurface ? videoSurface : picture;
    if (shown->flags & SDL_DOUBLEBUF) {
        window_flip(picture);
        return;
    }
    if (picture == shown) {
        sdl().SDL_UpdateRects(shown, count, const_cast<SDL_Rect*>(areas));
        return;
    }
    if (sdl().SDL_LockSurface(videoSurface) < 0) {
        sdl().SDL_UnlockSurface(videoSurface);
        return;
    }
    // The array holds 16 rectangles, and the loop ends once it is full.
    enum { MOST = 16 };
    SDL_Rect scaled[MOST];
    int kept = 0;
    int bytes = videoSurface->format->BytesPerPixel;
    int s = layout.scale;
    for (int i = 0; i < count && kept < MOST; i++) {
        const SDL_Rect& r = areas[i];
        int w = r.w, h = r.h;
        // First clipped to the picture, then to the window. In a window 500 wide at scale 1 and
        // offset 0, an area at x = 480 with width 40 shrinks to 20. Only right and bottom are cut,
        // so callers must pass positions that are not negative.
        if (r.x + w > picture->w)
            w = picture->w - r.x;
        if (r.y + h > picture->h)
            h = picture->h - r.y;
        if (layout.offsetX + (r.x + w) * s > videoSurface->w)
            w = (videoSurface->w - layout.offsetX) / s - r.x;
        if (layout.offsetY + (r.y + h) * s > videoSurface->h)
            h = (videoSurface->h - layout.offsetY) / s - r.y;
        // An area wholly outside ends with a width or height of 0 or less and takes no place in
        // scaled.
        if (w <= 0 || h <= 0)
            continue;
        const uint8_t* from = (const uint8_t*)picture->pixels + (ptrdiff_t)r.y * picture->pitch +
                              (ptrdiff_t)r.x * bytes;
        // The source position was in picture pixels; the target is scaled and moved by the
        // offsets, and the rectangle kept for SDL below uses the same window coordinates.
        int x = layout.offsetX + r.x * s, y = layout.offsetY + r.y * s;
        uint8_t* at = (uint8_t*)videoSurface->pixels + (ptrdiff_t)y * videoSurface->pitch +
                      (ptrdiff_t)x * bytes;
        scale_blocks(from, picture->pitch, w, h, bytes, at, videoSurface->pitch, s);
        scaled[kept++] = SDL_Rect{(Sint16)x, (Sint16)y, (Uint16)(w * s), (Uint16)(h * s)};
    }
    // Unlocked before SDL_UpdateRects, as SDL asks. All areas are drawn under one lock and shown
    // by one call.
    sdl().SDL_UnlockSurface(videoSurface);
    if (kept)
        sdl().SDL_UpdateRects(videoSurface, kept, scaled);
}

// Drops what belongs to the current window and goes back to the starting layout, so that calls
// before the next window_open find no video surface. The video surface is only forgotten, not
// freed, because SDL owns it.
void window_forget()
{
    if (pictureSurface)
        sdl().SDL_FreeSurface(pictureSurface);
    pictureSurface = nullptr;
    videoSurface = nullptr;
    layout = WindowLayout{PICTURE_W, PICTURE_H, 1, 0, 0};
    fullScreenOn = 0;
    pendingW = pendingH = 0;
}

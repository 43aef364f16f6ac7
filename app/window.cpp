// The scaled window: the 640×480 picture shown at an integer factor, in a
// window that fits the desktop or full screen at the desktop's own size,
// centred on black. Everything above draws into a 640×480 picture surface;
// the flip scales it into the video surface, and pointer positions are
// mapped back into picture coordinates.
#include "app/window.h"

#include "base/screen.h"
#include "gfx/scale.h"
#include "platform/sdl.h"

enum { PICTURE_W = SCREEN_WIDTH, PICTURE_H = SCREEN_HEIGHT };

static SDL_Surface* videoSurface = nullptr;   // what SDL_SetVideoMode returned
static SDL_Surface* pictureSurface = nullptr; // the 640×480 picture when it is not the video surface
static WindowLayout layout = {PICTURE_W, PICTURE_H, 1, 0, 0};

WindowLayout window_layout(int fullScreen, int requestedScale, int desktopW, int desktopH)
{
    WindowLayout l = {PICTURE_W, PICTURE_H, 1, 0, 0};
    bool knownDesktop = desktopW >= PICTURE_W && desktopH >= PICTURE_H;
    if (fullScreen) {
        if (!knownDesktop)
            return l;
        int fit = desktopW / PICTURE_W < desktopH / PICTURE_H ? desktopW / PICTURE_W
                                                               : desktopH / PICTURE_H;
        if (fit > SCALE_FACTOR_MAX)
            fit = SCALE_FACTOR_MAX;
        l.scale = requestedScale >= 1 && requestedScale < fit ? requestedScale : fit;
        l.width = desktopW;
        l.height = desktopH;
        l.offsetX = (desktopW - PICTURE_W * l.scale) / 2;
        l.offsetY = (desktopH - PICTURE_H * l.scale) / 2;
        return l;
    }
    if (requestedScale >= 1 && requestedScale <= SCALE_FACTOR_MAX) {
        l.scale = requestedScale;
    } else if (knownDesktop) {
        // Room for a title bar: the window may take 90 % of the height.
        for (int s = SCALE_FACTOR_MAX; s > 1 && l.scale == 1; s--)
            if (PICTURE_W * s <= desktopW && PICTURE_H * s * 10 <= desktopH * 9)
                l.scale = s;
    }
    l.width = PICTURE_W * l.scale;
    l.height = PICTURE_H * l.scale;
    return l;
}

SDL_Surface* window_open(int depth, Uint32 flags, int requestedScale)
{
    // Before the mode is set, the video information describes the desktop.
    const SDL_VideoInfo* info = sdl().SDL_GetVideoInfo();
    int desktopW = info ? info->current_w : 0;
    int desktopH = info ? info->current_h : 0;
    layout = window_layout((flags & SDL_FULLSCREEN) != 0, requestedScale, desktopW, desktopH);
    videoSurface = sdl().SDL_SetVideoMode(layout.width, layout.height, depth, flags);
    if (!videoSurface)
        return nullptr;
    if (layout.width == PICTURE_W && layout.height == PICTURE_H && videoSurface->w == PICTURE_W &&
        videoSurface->h == PICTURE_H)
        return videoSurface;
    const SDL_PixelFormat* f = videoSurface->format;
    SDL_Surface* picture = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, PICTURE_W, PICTURE_H,
                                                      f->BitsPerPixel, f->Rmask, f->Gmask,
                                                      f->Bmask, 0);
    pictureSurface = picture;
    return picture;
}

const WindowLayout& window_current_layout()
{
    return layout;
}

static bool identity()
{
    return layout.scale <= 1 && layout.offsetX == 0 && layout.offsetY == 0;
}

int window_picture_x(int x)
{
    if (identity())
        return x;
    int p = (x - layout.offsetX) / (layout.scale > 0 ? layout.scale : 1);
    return p < 0 ? 0 : p >= PICTURE_W ? PICTURE_W - 1 : p;
}

int window_picture_y(int y)
{
    if (identity())
        return y;
    int p = (y - layout.offsetY) / (layout.scale > 0 ? layout.scale : 1);
    return p < 0 ? 0 : p >= PICTURE_H ? PICTURE_H - 1 : p;
}

void window_flip(SDL_Surface* picture)
{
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
    if (w * layout.scale > videoSurface->w - layout.offsetX)
        w = (videoSurface->w - layout.offsetX) / layout.scale;
    if (h * layout.scale > videoSurface->h - layout.offsetY)
        h = (videoSurface->h - layout.offsetY) / layout.scale;
    uint8_t* at = (uint8_t*)videoSurface->pixels + (ptrdiff_t)layout.offsetY * videoSurface->pitch +
                  (ptrdiff_t)layout.offsetX * bytes;
    scale_blocks(picture->pixels, picture->pitch, w, h, bytes, at, videoSurface->pitch,
                 layout.scale);
    sdl().SDL_UnlockSurface(videoSurface);
    sdl().SDL_Flip(videoSurface);
}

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
    enum { MOST = 16 };
    SDL_Rect scaled[MOST];
    int kept = 0;
    int bytes = videoSurface->format->BytesPerPixel;
    int s = layout.scale;
    for (int i = 0; i < count && kept < MOST; i++) {
        const SDL_Rect& r = areas[i];
        int w = r.w, h = r.h;
        if (r.x + w > picture->w)
            w = picture->w - r.x;
        if (r.y + h > picture->h)
            h = picture->h - r.y;
        if (layout.offsetX + (r.x + w) * s > videoSurface->w)
            w = (videoSurface->w - layout.offsetX) / s - r.x;
        if (layout.offsetY + (r.y + h) * s > videoSurface->h)
            h = (videoSurface->h - layout.offsetY) / s - r.y;
        if (w <= 0 || h <= 0)
            continue;
        const uint8_t* from = (const uint8_t*)picture->pixels + (ptrdiff_t)r.y * picture->pitch +
                              (ptrdiff_t)r.x * bytes;
        int x = layout.offsetX + r.x * s, y = layout.offsetY + r.y * s;
        uint8_t* at = (uint8_t*)videoSurface->pixels + (ptrdiff_t)y * videoSurface->pitch +
                      (ptrdiff_t)x * bytes;
        scale_blocks(from, picture->pitch, w, h, bytes, at, videoSurface->pitch, s);
        scaled[kept++] = SDL_Rect{(Sint16)x, (Sint16)y, (Uint16)(w * s), (Uint16)(h * s)};
    }
    sdl().SDL_UnlockSurface(videoSurface);
    if (kept)
        sdl().SDL_UpdateRects(videoSurface, kept, scaled);
}

void window_forget()
{
    if (pictureSurface)
        sdl().SDL_FreeSurface(pictureSurface);
    pictureSurface = nullptr;
    videoSurface = nullptr;
    layout = WindowLayout{PICTURE_W, PICTURE_H, 1, 0, 0};
}

// The reader's start-up and event loop.
#include "app/main.h"

#include "app/misc.h"
#include "app/setup_dialog.h"
#include "fsys/mx_fsys.h"
#include "gfx/pixload.h"
#include "platform/sdl.h"
#include "shell/magazine.h"
#include "ui/endcover.h"

#include <cstdio>
#include <cstdlib>

static const char kUnit[] = "main";

int endCoverStarted = 0;
static int quitRequested = 0;
// Kept for the whole run (SDL copies it into the window, but the window
// manager may ask again).
static SDL_Surface* windowIcon = nullptr;

static void set_window_icon()
{
    ResourceLock* lock = resource_lock("DATA/panels/icon.bmp");
    SDL_RWops* stream = sdl().SDL_RWFromFile(lock->path, "rb");
    // A missing icon leaves the default one; the surface lives for the run.
    SDL_Surface* icon = stream ? sdl().SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (icon) {
        sdl().SDL_WM_SetIcon(icon, nullptr);
        windowIcon = icon;
    }
    resource_unlock(lock->path);
}

static void log_driver_properties()
{
    const SDL_VideoInfo* info = sdl().SDL_GetVideoInfo();
    if (!info)
        return;
    log_message(info->hw_available ? "SDL_DriverProps: Can create HW/SW Surfaces"
                                   : "SDL_DriverProps: Can create only SW Surfaces");
    if (info->blit_hw) log_message("SDL_DriverProps: Can blit from HW to HW");
    if (info->blit_sw) log_message("SDL_DriverProps: Can blit from SW to HW");
    if (info->vfmt) {
        log_message("SDL_BitsPerPixel:  %i ", info->vfmt->BitsPerPixel);
        log_message("SDL_BytesPerPixel: %i ", info->vfmt->BytesPerPixel);
        log_message("SDL_Masks: %X %X %X   ", info->vfmt->Rmask, info->vfmt->Gmask,
                    info->vfmt->Bmask);
    }
}

static void quit_sdl_at_exit()
{
    sdl().SDL_Quit();
}

static void open_window()
{
    Uint32 flags = video_mode_flags();
    if (sdl().SDL_Init(SDL_INIT_VIDEO) < 0)
        FATAL("SDL: Cannot init !");
    atexit(quit_sdl_at_exit);
    set_window_icon();
    screenSurface = sdl().SDL_SetVideoMode(640, 480, engineSetup.bitsPerPixel, flags);
    if (!screenSurface)
        FATAL("SDL: Cannot set video !");
    sdl().SDL_ShowCursor(engineSetup.softCursor == 0 ? 1 : 0);
    pix_load("DATA/panels/cursor.png", &cursorPix);
    sdl().SDL_WM_SetCaption("Orvane! #5 [win32]", nullptr);
    log_driver_properties();
    const SDL_PixelFormat* format = screenSurface->format;
    pixelFormatCode = pixel_format_code(engineSetup.bitsPerPixel, format->Rmask, format->Gmask,
                                        format->Bmask);
}

// ---- Event loop ------------------------------------------------------------

void event_loop_reset()
{
    quitRequested = 0;
    endCoverStarted = 0;
}

static void start_end_cover_once()
{
    if (endCoverStarted)
        return;
    endCoverStarted = 1;
    quitRequested = 0;
    endcover_start();
}

static void handle_key(const SDL_Event* event)
{
    if (keydefs_take_quit())
        quitRequested = 1;
    keydefs_handle_event(event);
    if (keydefs_take_quit() || quitRequested) {
        quitRequested = 1;
        start_end_cover_once();
    }
}

static void handle_button(const SDL_MouseButtonEvent& button, bool down)
{
    int bit = button.button == SDL_BUTTON_LEFT    ? MOUSE_BUTTON_LEFT
              : button.button == SDL_BUTTON_RIGHT ? MOUSE_BUTTON_RIGHT
                                                  : 0;
    if (down && (button.button == SDL_BUTTON_WHEELUP || button.button == SDL_BUTTON_WHEELDOWN))
        magazine_wheel(button.button == SDL_BUTTON_WHEELDOWN ? 1 : -1);
    if (down)
        mouseState->button_bits |= bit;
    else
        mouseState->button_bits &= ~bit;
}

int event_loop_pass()
{
    main_check_signal();
    SDL_Event event;
    if (!sdl().SDL_PollEvent(&event)) {
        magazine_run(2);
        if (keydefs_take_quit())
            quitRequested = 1;
        if (quitRequested && !endCoverStarted) {
            start_end_cover_once();
            return 1;
        }
        return quitRequested ? 0 : 1;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(&event);
        break;
    case SDL_MOUSEMOTION:
        mouseState->x = event.motion.x;
        mouseState->y = event.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
        handle_button(event.button, true);
        break;
    case SDL_MOUSEBUTTONUP:
        handle_button(event.button, false);
        break;
    case SDL_QUIT:
        quitRequested = 1;
        break;
    default:
        break;
    }
    return 1;
}

// ---- The run -----------------------------------------------------------------

void main_start()
{
    main_install_signal_handlers();
    setup_defaults(&engineSetup);
    setup_run_dialogs(&engineSetup.bitsPerPixel);
    setup_print_summary();
    open_window();
    mouseState = new MouseState();
    keyDefs = new KeyDefs();
    magazine_run(1);
}

void main_finish()
{
    magazine_run(3);
    delete mouseState;
    mouseState = nullptr;
    delete keyDefs;
    keyDefs = nullptr;
    pix_free(&cursorPix);
    resource_close();
}

int orvane_main(int, char**)
{
    main_start();
    event_loop_reset();
    while (event_loop_pass()) {
    }
    main_finish();
    return 0;
}

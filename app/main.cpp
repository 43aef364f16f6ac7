// The reader's start-up and event loop.
#include "app/main.h"
#include "app/pace.h"
#include "app/window.h"

#include "base/misc.h"
#include "app/options.h"
#include "app/preview.h"
#include "app/setup_dialog.h"
#include "app/stop_dialog.h"
#include "app/title.h"
#include "fsys/mx_fsys.h"
#include "gfx/pixload.h"
#include "platform/sdl.h"
#include "platform/xwindow.h"
#include "shell/magazine.h"
#include "ui/begcover.h"
#include "ui/endcover.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

static const char kUnit[] = "main";

int endCoverStarted = 0;
long long startAcceptedUs = 0;
static int quitRequested = 0;
// Kept for the whole run (SDL copies it into the window, but the window
// manager may ask again).
static SDL_Surface* windowIcon = nullptr;

// The icon's bytes are read before the loading thread takes the archive; the
// picture is made once SDL runs (a missing icon leaves the default one).
static ResourceData iconFile;

static void read_window_icon()
{
    if (!resource_read("DATA/panels/icon.bmp", &iconFile))
        iconFile = ResourceData();
}

static void set_window_icon()
{
    if (!iconFile.bytes)
        return;
    // The surface lives for the run (SDL copies the pixels out of the bytes).
    SDL_RWops* stream = sdl().SDL_RWFromConstMem(iconFile.bytes, (int)iconFile.size);
    SDL_Surface* icon = stream ? sdl().SDL_LoadBMP_RW(stream, 1) : nullptr;
    resource_data_free(&iconFile);
    if (icon) {
        sdl().SDL_WM_SetIcon(icon, nullptr);
        windowIcon = icon;
    }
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

// SDL's own words on what failed go to stderr beside the fatal message.
static void report_sdl_error()
{
    const char* error = sdl().SDL_GetError();
    fprintf(stderr, "SDL: %s\n", error && *error ? error : "(no reason given)");
    fflush(stderr);
}

// The window opens while a second thread loads what the first frame needs
// (the cursor first, as it was loaded here): SDL's clock is started for it,
// and until the init takes the loads over this thread reads no issue file.
static void open_window()
{
    Uint32 flags = main_video_mode_flags();
    if (sdl().SDL_Init(0) < 0) {
        report_sdl_error();
        FATAL("SDL: Cannot init !");
    }
    read_window_icon();
    magazine_preload_start([] { pix_load("DATA/panels/cursor.png", &cursorPix); });
    if (sdl().SDL_Init(SDL_INIT_VIDEO) < 0) {
        report_sdl_error();
        FATAL("SDL: Cannot init !");
    }
    atexit(quit_sdl_at_exit);
    set_window_icon();
    screenSurface = window_open(engineSetup.bitsPerPixel, flags, readerOptions.scale);
    if (!screenSurface) {
        report_sdl_error();
        FATAL("SDL: Cannot set video !");
    }
    main_install_presentation();
    sdl().SDL_ShowCursor(engineSetup.softCursor == 0 ? 1 : 0);
    title_show_issue();
    log_driver_properties();
    const SDL_PixelFormat* format = screenSurface->format;
    pixelFormatCode = main_pixel_format_code(engineSetup.bitsPerPixel, format->Rmask, format->Gmask,
                                        format->Bmask);
}

// ---- Event loop ------------------------------------------------------------


static void start_end_cover_once()
{
    if (endCoverStarted)
        return;
    endCoverStarted = 1;
    // The preview has no covers: the quit ends it at the next frame.
    if (readerOptions.preview)
        return;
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

static int button_bit(const SDL_MouseButtonEvent& button)
{
    return button.button == SDL_BUTTON_LEFT    ? MOUSE_BUTTON_LEFT
           : button.button == SDL_BUTTON_RIGHT ? MOUSE_BUTTON_RIGHT
                                               : 0;
}

static void handle_button(const SDL_MouseButtonEvent& button, bool down)
{
    if (button.button == SDL_BUTTON_LEFT && down)
        magazine_select_press(window_picture_x(button.x), window_picture_y(button.y));
    else if (button.button == SDL_BUTTON_LEFT)
        magazine_select_release(window_picture_x(button.x), window_picture_y(button.y));
    int bit = button_bit(button);
    if (down && (button.button == SDL_BUTTON_WHEELUP || button.button == SDL_BUTTON_WHEELDOWN))
        magazine_wheel(button.button == SDL_BUTTON_WHEELDOWN ? 1 : -1);
    if (down)
        mouseState->button_bits |= bit;
    else
        mouseState->button_bits &= ~bit;
}

// ---- Presses shorter than a frame ---------------------------------------------
// A key or button released before any frame has seen its press is held for
// one frame: its release is kept back until that frame has run.

enum { HELD_BACK_MAX = 64 };

static SDL_Event heldBack[HELD_BACK_MAX];
static int heldBackCount = 0;
static unsigned char keyPressedSinceFrame[256];
static int buttonsPressedSinceFrame = 0;

static void forget_held_back_key(Uint8 scancode)
{
    int kept = 0;
    for (int i = 0; i < heldBackCount; i++)
        if (heldBack[i].type != SDL_KEYUP || heldBack[i].key.keysym.scancode != scancode)
            heldBack[kept++] = heldBack[i];
    heldBackCount = kept;
}

// Whether the event is a release to keep back (its press not yet seen).
static bool hold_back(const SDL_Event& event)
{
    if (heldBackCount >= HELD_BACK_MAX)
        return false;
    // SDL's own key states are left alone (SDL drops a press of a key it
    // thinks is down); the search box counts the presses instead.
    if (event.type == SDL_KEYUP && keyPressedSinceFrame[event.key.keysym.scancode]) {
        heldBack[heldBackCount++] = event;
        return true;
    }
    int bit = event.type == SDL_MOUSEBUTTONUP ? button_bit(event.button) : 0;
    if (bit && (buttonsPressedSinceFrame & bit)) {
        heldBack[heldBackCount++] = event;
        return true;
    }
    return false;
}

static void note_press(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN) {
        // Pressed again before the frame: the key is simply down.
        forget_held_back_key(event.key.keysym.scancode);
        keyPressedSinceFrame[event.key.keysym.scancode] = 1;
    } else if (event.type == SDL_MOUSEBUTTONDOWN) {
        buttonsPressedSinceFrame |= button_bit(event.button);
    }
}

static void release_held_back()
{
    memset(keyPressedSinceFrame, 0, sizeof keyPressedSinceFrame);
    buttonsPressedSinceFrame = 0;
    int count = heldBackCount;
    heldBackCount = 0;
    if (count)
        magazine_note_input();
    for (int i = 0; i < count; i++) {
        const SDL_Event& event = heldBack[i];
        if (event.type == SDL_KEYUP) {
            handle_key(&event);
        } else {
            handle_button(event.button, false);
        }
    }
}

void main_event_loop_reset()
{
    quitRequested = 0;
    endCoverStarted = 0;
    heldBackCount = 0;
    memset(keyPressedSinceFrame, 0, sizeof keyPressedSinceFrame);
    buttonsPressedSinceFrame = 0;
}

static int run_frame()
{
    long before = main_presentations();
    magazine_run(MAGAZINE_FRAME);
    if (main_presentations() == before)
        pace_frame_without_flip();
    title_update();
    release_held_back();
    if (keydefs_take_quit())
        quitRequested = 1;
    if (quitRequested && !endCoverStarted) {
        start_end_cover_once();
        return 1;
    }
    return quitRequested ? 0 : 1;
}

// Ctrl+Q: no end cover, the loop ends after the next frame.
static void quit_now()
{
    quitRequested = 1;
    endCoverStarted = 1;
}

// The reader's own keys, where the issue's key table leaves the key free;
// true when the press was one of them. Only Ctrl+Q reaches past the search
// box's typing.
static bool fallback_key(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN || keydefs_event_bound(&event))
        return false;
    SDLKey sym = event.key.keysym.sym;
    bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
    if (ctrl && sym == SDLK_q) {
        quit_now();
        return true;
    }
    const KeyDefs* keys = keydefs_current();
    if (keys && keys->capture)
        return false;
    // Ctrl+C copies the article (on the begin cover it skips the cover, as any key).
    if (ctrl && sym == SDLK_c && (readerOptions.preview || begcover_finished())) {
        magazine_copy_article();
        return true;
    }
    if (readerOptions.preview)
        return false;
    if ((ctrl && sym == SDLK_f) || (!ctrl && sym == SDLK_SLASH)) {
        if (begcover_finished() && !endCoverStarted)
            magazine_open_search();
        return true;
    }
    if (sym == SDLK_F11) {
        window_toggle_fullscreen();
        return true;
    }
    if (ctrl && (sym == SDLK_PLUS || sym == SDLK_EQUALS || sym == SDLK_KP_PLUS)) {
        window_step_scale(1);
        return true;
    }
    if (ctrl && (sym == SDLK_MINUS || sym == SDLK_KP_MINUS)) {
        window_step_scale(-1);
        return true;
    }
    if (ctrl && (sym == SDLK_0 || sym == SDLK_KP0)) {
        window_step_scale(0);
        return true;
    }
    return false;
}

// During the begin cover a key or a click (not the wheel) ends it: straight
// to the dissolve. The press does nothing else, so the first Escape does not
// start the end cover.
static bool skips_begin_cover(const SDL_Event& event)
{
    if (readerOptions.preview || begcover_finished() || endCoverStarted)
        return false;
    if (event.type == SDL_KEYDOWN)
        return true;
    return event.type == SDL_MOUSEBUTTONDOWN && event.button.button != SDL_BUTTON_WHEELUP &&
           event.button.button != SDL_BUTTON_WHEELDOWN;
}

int main_event_loop_pass()
{
    main_check_signal();
    SDL_Event event;
    if (!sdl().SDL_PollEvent(&event)) {
        // Input that comes while waiting for the frame is taken first.
        if (!pace_wait_for_frame())
            return 1;
        window_apply_resize();
        return run_frame();
    }
    // Whatever came, the next frames show it (an exposure or a focus change
    // as much as a key).
    magazine_note_input();
    note_press(event);
    if (hold_back(event))
        return 1;
    if (fallback_key(event))
        return 1;
    if (skips_begin_cover(event)) {
        magazine_skip_begin_cover_now();
        return 1;
    }
    switch (event.type) {
    case SDL_VIDEORESIZE:
        window_resized(event.resize.w, event.resize.h);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(&event);
        break;
    case SDL_MOUSEMOTION:
        mouseState->x = window_picture_x(event.motion.x);
        mouseState->y = window_picture_y(event.motion.y);
        magazine_select_motion(mouseState->x, mouseState->y);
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
    case SDL_SYSWMEVENT:
        xwindow_handle_event(event.syswm.msg);
        break;
    default:
        break;
    }
    return 1;
}

// ---- The run -----------------------------------------------------------------

// Whether the working folder holds an issue: data.rs, or a DATA folder in
// any letter case.
static bool holds_issue()
{
    struct stat st;
    if (stat("data.rs", &st) == 0)
        return true;
    bool found = false;
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d))
            if (compare_nocase(e->d_name, "DATA") == 0 && stat(e->d_name, &st) == 0 && S_ISDIR(st.st_mode))
                found = true;
        closedir(d);
    }
    return found;
}

static std::string working_folder()
{
    char folder[4096];
    if (!getcwd(folder, sizeof folder))
        copy_limited(folder, ".", sizeof folder);
    return folder;
}

static std::string no_archive_line()
{
    return "orvane: no data.rs in " + working_folder() + " (and no DATA folder there)";
}

// The archive's fatal stop says what failed; this line says where it looked
// (should the issue go while the reader starts).
static void name_missing_archive()
{
    if (holds_issue())
        return;
    fprintf(stderr, "%s\n", no_archive_line().c_str());
    fflush(stderr);
}

// Without a choice of its own, SDL may fall back to a terminal driver when
// the X server cannot be reached; on a desktop the answer is X or an error.
static void choose_video_driver()
{
    const char* display = getenv("DISPLAY");
    if (display && *display && !getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "x11", 1);
}

// --window and --fullscreen hold for this run only: setup.cfg keeps its own.
static void apply_run_overrides()
{
    if (readerOptions.window)
        engineSetup.fullScreen = 0;
    if (readerOptions.fullscreen)
        engineSetup.fullScreen = 1;
}

long long main_realtime_us()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void main_start()
{
    main_install_signal_handlers();
    choose_video_driver();
    title_choose_class();
    register_exit_handler(name_missing_archive);
    pace_set_rate(readerOptions.fps);
    magazine_set_skip_begin_cover(readerOptions.skipCover);
    magazine_set_resume(!readerOptions.fromStart, 1);
    setup_defaults(&engineSetup);
    if (readerOptions.preview) {
        setup_load();   // the preview is for looking, not for choosing settings
    } else {
        main_watch_signals_in_dialogs(1);
        setup_run_dialogs(&engineSetup.bitsPerPixel);
        main_watch_signals_in_dialogs(0);
    }
    startAcceptedUs = main_realtime_us();
    firstPresentUs = 0;
    apply_run_overrides();
    magazine_set_compose_every_frame(readerOptions.everyFrame);
    gfx_set_copy_mode({engineSetup.useSimd, engineSetup.useMmx});
    setup_print_summary();
    open_window();
    mouseState = new MouseState();
    keydefs_create();
    magazine_run(MAGAZINE_INIT);
}

void main_finish()
{
    magazine_run(MAGAZINE_SHUTDOWN);
    if (readerOptions.stats) {
        fprintf(stderr, "%s\n", magazine_stats_line());
        fprintf(stderr, "START %lld first picture %lld: %.1f ms\n", startAcceptedUs, firstPresentUs,
                firstPresentUs ? (double)(firstPresentUs - startAcceptedUs) / 1000.0 : 0.0);
        fflush(stderr);
    }
    delete mouseState;
    mouseState = nullptr;
    keydefs_destroy();
    pix_free(&cursorPix);
    // X holds its own copy of the icon once set.
    if (windowIcon)
        sdl().SDL_FreeSurface(windowIcon);
    windowIcon = nullptr;
    window_forget();
    resource_close();
}

// No issue where the reader looks: said on standard error, and in a dialog
// when nobody reads that (started from the desktop).
static int say_no_issue(const std::string& line)
{
    fprintf(stderr, "%s\n", line.c_str());
    fflush(stderr);
    if (stop_dialog_wanted())
        stop_dialog_show(line.c_str());
    return OPTIONS_NO_ISSUE_STATUS;
}

// The reader works in the issue's folder: ISSUE names it, or its data.rs.
// Returns "" or what went wrong.
static std::string enter_issue_folder(const char* issue)
{
    struct stat st;
    std::string folder = issue;
    size_t slash = folder.find_last_of('/');
    std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    bool found = stat(issue, &st) == 0;
    // A missing data.rs is reported from inside its folder.
    if (!found && compare_nocase(last.c_str(), "data.rs") != 0)
        return std::string("orvane: no issue at ") + issue;
    if (!found || !S_ISDIR(st.st_mode)) {
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }
    if (chdir(folder.c_str()) != 0)
        return "orvane: cannot enter the issue folder " + folder;
    return "";
}

int orvane_main(int argc, char** argv)
{
    switch (options_parse(argc, argv, &readerOptions, stdout, stderr)) {
    case OPTIONS_DONE:
        return 0;
    case OPTIONS_BAD:
        return OPTIONS_BAD_STATUS;
    case OPTIONS_RUN:
        break;
    }
    stop_dialog_on_fatal_stops();
    dialog_set_scale_rule(window_dialog_scale);
    std::string missing = readerOptions.issue ? enter_issue_folder(readerOptions.issue) : "";
    if (!missing.empty())
        return say_no_issue(missing);
    main_install_signal_handlers();
    // Pictures and work images (a panel, a dissolve's frame) go back to the
    // system when freed: a fixed threshold keeps every block of 128 KiB and
    // more in a mapping of its own, so what a left panel held is not kept
    // by the allocator as free heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (readerOptions.preview)
        return preview_main(readerOptions.preview);
    if (!holds_issue())
        return say_no_issue(no_archive_line());
    main_start();
    main_event_loop_reset();
    while (main_event_loop_pass()) {
    }
    main_finish();
    return 0;
}

// The magazine controller's life cycle: init, the frame skeleton with the
// cover phases, the lockable back surface, presentation and statistics,
// shutdown.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "base/host.h"
#include "base/setup.h"
#include "base/misc.h"
#include "base/screen.h"
#include "gfx/loadreason.h"
#include "articles/art.h"
#include "articles/search.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gifload.h"
#include "gfx/pixload.h"
#include "music/msx.h"
#include "platform/sdl.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "ui/begcover.h"
#include "ui/endcover.h"
#include "ui/panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>

static const char kUnit[] = "magazine";

static const char kFirstArticle[] = "DATA/arts/index.art";
enum { FRAME_WIDTH = SCREEN_WIDTH, FRAME_HEIGHT = SCREEN_HEIGHT, FRAME_PITCH = FRAME_WIDTH * 4 };

Magazine magazine;
static int skipBeginCover = 0;
static int panelsOnDemand = 1;

void magazine_set_panels_on_demand(int on)
{
    panelsOnDemand = on;
}

static void reset_state()
{
    Magazine& m = magazine;
    memset(&m, 0, sizeof m);
    copy_limited(m.article_name, kFirstArticle, sizeof m.article_name);
    m.view_command = VIEW_IDLE;
    m.transition_style = STYLE_SLIDE;
    m.last_mouse_x = -1;
    m.last_mouse_y = -1;
    m.mouse_awake = 1;
    m.recompose = 2;
}

// ---- Init ----------------------------------------------------------------------

// Under X the pointer is the server's; a driver that draws SDL's own
// pointer into the screen would put back what lay under it into the frame.
static int screen_takes_frame()
{
    const SDL_Surface* s = screenSurface;
    char driver[32] = "";
    if (!sdl().SDL_VideoDriverName(driver, sizeof driver) || strcmp(driver, "x11") != 0)
        return 0;
    return engineSetup.bitsPerPixel == 32 && s && s->w == FRAME_WIDTH && s->h == FRAME_HEIGHT &&
           s->pitch == FRAME_PITCH && s->format->BitsPerPixel == 32 && s->format->Rmask == 0xFF0000 &&
           s->format->Gmask == 0xFF00 && s->format->Bmask == 0xFF;
}

static void init_video()
{
    Magazine& m = magazine;
    m.back_surface = nullptr;
    if (engineSetup.directXBlit) {
        if (engineSetup.bitsPerPixel == 32)
            m.back_surface = screenSurface;
        else
            m.back_surface = sdl().SDL_CreateRGBSurface(SDL_HWSURFACE, FRAME_WIDTH, FRAME_HEIGHT,
                                                        32, 0xFF0000, 0xFF00, 0xFF, 0);
    } else if (screen_takes_frame()) {
        // A 32-bit 640x480 screen without row gaps takes the frame as it is
        // drawn: no copy of 1.2 MB a frame.
        m.back_surface = screenSurface;
        m.back_is_screen = 1;
    }
    // Drawing straight into the surface needs rows without gaps; otherwise
    // the software frame serves the whole run.
    if (m.back_surface && m.back_surface->pitch != FRAME_PITCH) {
        log_message("Pitch is %i", m.back_surface->pitch);
        if (m.back_surface != screenSurface)
            sdl().SDL_FreeSurface(m.back_surface);
        m.back_surface = nullptr;
    }
    if (m.back_surface) {
        m.frame.block = nullptr;
        m.frame.pixels = nullptr;
        m.frame.width = FRAME_WIDTH;
        m.frame.height = FRAME_HEIGHT;
    } else {
        pix_alloc(&m.frame, FRAME_WIDTH, FRAME_HEIGHT);
    }
}

// While the previous frame is held no article band is kept: the frame and
// a kept band beside it would be two more screen-sized pictures at once,
// and the page the dissolve ends on is drawn afresh once.
void magazine_keep_previous_frame()
{
    Magazine& m = magazine;
    panel_keep_bands(0);
    if (!m.previous_frame.pixels)
        pix_alloc(&m.previous_frame, FRAME_WIDTH, FRAME_HEIGHT);
    memcpy(m.previous_frame.pixels, m.frame.pixels, (size_t)m.frame.width * m.frame.height * 4);
}

void magazine_drop_previous_frame()
{
    pix_free(&magazine.previous_frame);
    panel_keep_bands(1);
}

static void load_font_list()
{
    textenc_load();
    if (!ttf_engine_add_font_list(magazine.ttf_engine, "DATA/configs/fonts.txt"))
        FATAL("Cannot open configs/fonts.txt file !");
}

static ArticleLoader articleLoader = nullptr;
static char firstArticle[sizeof magazine.article_name] = "DATA/arts/index.art";

void magazine_set_article_loader(ArticleLoader loader)
{
    articleLoader = loader;
}

Art* magazine_load_article(const char* name)
{
    if (articleLoader)
        return articleLoader(name);
    Art* art = new Art;
    try {
        art_load(art, name);
    } catch (...) {
        // A trapped stop ends only this load: what it had built goes with it.
        art_free(art);
        delete art;
        throw;
    }
    return art;
}

void magazine_set_first_article(const char* name)
{
    copy_limited(firstArticle, name ? name : kFirstArticle, sizeof firstArticle);
}

Art* magazine_current_article()
{
    return magazine.article;
}

const char* magazine_current_article_name()
{
    return magazine.article_name;
}

void magazine_replace_article(Art* art)
{
    Magazine& m = magazine;
    int view[2] = {0, 0};
    if (m.article) {
        art_get_scroll(m.article, view);
        art_free(m.article);
        delete m.article;
    }
    m.article = art;
    m.recompose = 2;
    art_set_view(m.article, &m.current_panel->image_a);
    // An article that got shorter keeps the last page it still has.
    int last = m.article->pageStopCount > 0 ? m.article->pageStops[m.article->pageStopCount - 1] : 0;
    if (view[0] > last)
        view[0] = last;
    art_set_scroll(m.article, view);
}

static void load_first_article()
{
    Magazine& m = magazine;
    if (magazine_resume_place(firstArticle))
        return;
    copy_limited(m.article_name, firstArticle, sizeof m.article_name);
    m.article = magazine_load_article(m.article_name);
    art_set_view(m.article, &m.current_panel->image_a);
}

static void load_plasma()
{
    Magazine& m = magazine;
    if (!pix8_load_gif("DATA/panels/plasma.gif", &m.plasma, nullptr)) {
        fatal_about("DATA/panels/plasma.gif", load_reason());
        FATAL("Pix loader error ![GIF]");
    }
    if (m.plasma.width != m.frame.width || m.plasma.height != m.frame.height) {
        char reason[96];
        snprintf(reason, sizeof reason, "%i x %i, not %i x %i", m.plasma.width, m.plasma.height, m.frame.width,
                 m.frame.height);
        fatal_about("DATA/panels/plasma.gif", reason);
        FATAL("Wrong plasma file !");
    }
}

// What the first frame needs from the issue (the place to resume, or the
// front page). It calls no SDL function but SDL_GetTicks.
static void load_first_needs()
{
    magazine.bitfont = new BitFont("DATA/fonts/fixed.fnt");
    magazine.ttf_engine = new TtfEngine;
    ttf_engine_init(magazine.ttf_engine);
    load_font_list();
    art_use_fonts(magazine.ttf_engine, magazine.bitfont);
    panel_set_work_images_on_demand(panelsOnDemand);
    if (panelsOnDemand)
        magazine_panels_load_first();
    else
        magazine_panels_load();
    load_first_article();
}

// ---- The loading thread ----------------------------------------------------------
// Its stops are trapped on it and raised again on the main thread once it
// has ended, so a stop never races the window's shutdown, and comes with the
// same text and status as when the loads ran in line.

struct LoaderStop {
    FatalStopRecord stop;
};

static std::thread* loader = nullptr;
static std::exception_ptr loaderFailure;

[[noreturn]] static void trap_loader_stop(const char*)
{
    throw LoaderStop{fatal_current_stop()};
}

static void run_loader(std::function<void()> first)
{
    fatal_set_trap(trap_loader_stop);
    try {
        if (first)
            first();
        load_first_needs();
    } catch (...) {
        loaderFailure = std::current_exception();
    }
}

static void join_loader()
{
    if (!loader)
        return;
    loader->join();
    delete loader;
    loader = nullptr;
}

// A stop of the main thread (or any exit) while the loader runs waits for it;
// the loader's own stop is then dropped: the earlier step's stop comes first,
// as it did.
static void join_loader_at_exit()
{
    join_loader();
    loaderFailure = nullptr;
}

void magazine_preload_start(std::function<void()> first)
{
    join_loader_at_exit();
    static bool joinsAtExit = false;
    if (!joinsAtExit) {
        register_exit_handler(join_loader_at_exit);
        atexit(join_loader_at_exit);
        joinsAtExit = true;
    }
    reset_state();
    loader = new std::thread(run_loader, std::move(first));
}

void magazine_preload_finish()
{
    bool started = loader != nullptr;
    join_loader();
    if (!started || !loaderFailure)
        return;
    std::exception_ptr failure = loaderFailure;
    loaderFailure = nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const LoaderStop& stopped) {
        fatal_raise(stopped.stop);
    }
}

void magazine_init()
{
    // The frame's surfaces are made while the loading thread may still run
    // (it touches neither them nor the screen).
    if (!loader)
        reset_state();
    init_video();
    if (loader)
        magazine_preload_finish();
    else
        load_first_needs();
    // Without the begin cover, the first dissolve is a key press away.
    if (!skipBeginCover)
        magazine_need_plasma();
}

// ---- What the first frame does not need ------------------------------------------

void magazine_need_music()
{
    Magazine& m = magazine;
    if (m.music_started)
        return;
    m.music_started = 1;
    msx_init(msx_settings_from_setup(engineSetup));
    if (m.tune_pending)
        msx_select(engineSetup.startingTune);
    m.tune_pending = 0;
}

void magazine_need_plasma()
{
    if (magazine.plasma.pixels)
        return;
    load_plasma();
}

void magazine_need_search()
{
    if (magazine.search_started)
        return;
    magazine.search_started = 1;
    search_init();
}

// One step a frame, once the first picture is out.
static void late_start_step()
{
    Magazine& m = magazine;
    if (m.stats_frames == 0)
        return;
    if (!m.music_started)
        magazine_need_music();
    else if (!m.plasma.pixels)
        magazine_need_plasma();
    else if (!m.search_started)
        magazine_need_search();
}

// ---- Video -----------------------------------------------------------------------

int magazine_video_lock()
{
    Magazine& m = magazine;
    if (!m.back_surface)
        return 1;
    if (m.surface_locked == 1)
        FATAL("Already locked !");
    if (sdl().SDL_LockSurface(m.back_surface) < 0) {
        sdl().SDL_UnlockSurface(m.back_surface);
        m.frame_abandoned = 1;
        return 0;
    }
    m.surface_locked = 1;
    m.frame.pixels = static_cast<uint32_t*>(m.back_surface->pixels);
    if (m.back_surface->pitch != FRAME_PITCH)
        FATAL("Pitch fucked ?!");
    return 1;
}

void magazine_present_frame()
{
    Magazine& m = magazine;
    if (!m.back_surface) {
        present_pix(&m.frame, 0, 0);
        m.stats_frames++;
        return;
    }
    if (m.presented == 1)
        return;
    m.presented = 1;
    sdl().SDL_UnlockSurface(m.back_surface);
    m.surface_locked = 0;
    present_surface(m.back_surface);
    m.stats_frames++;
}

void magazine_screen_changed()
{
    Magazine& m = magazine;
    m.recompose = 2;
    if (!m.back_is_screen || m.back_surface == screenSurface)
        return;
    if (screen_takes_frame()) {
        m.back_surface = screenSurface;
        return;
    }
    // The new screen cannot take the frame: a frame of its own from now on.
    m.back_surface = nullptr;
    m.back_is_screen = 0;
    pix_alloc(&m.frame, FRAME_WIDTH, FRAME_HEIGHT);
}

void magazine_present_areas(const SDL_Rect* areas, int count)
{
    Magazine& m = magazine;
    if (!m.back_surface) {
        present_pix_areas(&m.frame, areas, count);
    } else {
        if (m.presented == 1)
            return;
        m.presented = 1;
        sdl().SDL_UnlockSurface(m.back_surface);
        m.surface_locked = 0;
        present_surface_areas(m.back_surface, areas, count);
    }
    m.stats_frames++;
}

// ---- One frame ---------------------------------------------------------------------

void magazine_set_skip_begin_cover(int skip)
{
    skipBeginCover = skip;
}

// Straight to the magazine: no cover, no dissolve, the starting tune (once
// the music has started).
static void skip_begin_cover()
{
    begcover_skip();
    if (magazine.music_started)
        msx_select(engineSetup.startingTune);
    else
        magazine.tune_pending = 1;
}

static int coverSkipAsked = 0;

void magazine_skip_begin_cover_now()
{
    if (begcover_finished() == 0)
        coverSkipAsked = 1;
    magazine.recompose = 2;
}

// The cover asked to end early: the frame holds its last picture, which
// dissolves into the magazine as at its natural end.
static void end_begin_cover_now()
{
    Magazine& m = magazine;
    coverSkipAsked = 0;
    magazine_keep_previous_frame();
    begcover_skip();
    m.cursor_wake_blocked = 1;
    m.dissolve_pending = 1;
    magazine_need_music();
    msx_select(engineSetup.startingTune);
}

static void begin_cover_frame()
{
    Magazine& m = magazine;
    begcover_draw(&m.frame);
    m.cursor_wake_blocked = 1;
    if (begcover_finished()) {
        // The first magazine frame dissolves from the last cover picture.
        magazine_keep_previous_frame();
        m.dissolve_pending = 1;
        magazine_need_music();
        msx_select(engineSetup.startingTune);
    }
}

static void magazine_steps()
{
    Magazine& m = magazine;
    memset(m.current_action, 0, sizeof m.current_action);
    art_set_view(m.article, &m.current_panel->image_a);
    magazine_resume_note();
    magazine_say_refresh();
    magazine_check_pointer_activity();
    magazine_run_view_command();
    if (m.frame_abandoned)
        return;
    magazine_choose_view_command();
    magazine_actions();
}

// ---- What changed ------------------------------------------------------------------

static int composeEveryFrame = 0;

void magazine_set_compose_every_frame(int on)
{
    composeEveryFrame = on;
}

void magazine_note_input()
{
    magazine.recompose = 2;
}

// Whether something that is not a decoration's own animation asks for the
// whole frame: a cover, a pending step, a held key or button, a pointer the
// presentation moved, a caption note or a cursor that falls asleep now.
static bool frame_has_news(Uint32 now)
{
    const Magazine& m = magazine;
    if (composeEveryFrame || begcover_finished() == 0 || endcover_running() != 0)
        return true;
    if (m.dissolve_pending || m.search_active || m.view_command != VIEW_IDLE || m.wheel_notches ||
        m.pending_article[0] || m.repeat_direction || keydefs_any_set())
        return true;
    if (mouseState->button_bits || mouseState->x != m.last_mouse_x || mouseState->y != m.last_mouse_y)
        return true;
    if (m.saying[0] && (Uint32)(now - m.saying_since) >= SAY_MILLISECONDS)
        return true;
    return m.mouse_awake == 1 && now - m.last_mouse_activity >= (Uint32)engineSetup.mouseSleepDelay;
}

enum { DECOR_AREAS_MAX = 16 };

// The decorations that moved, as screen rectangles; -1 when the whole frame
// must be composed (too many, or one over the article band, which only a
// whole frame redraws beneath it).
static int moved_decor(Uint32 now, SDL_Rect* rects)
{
    const Magazine& m = magazine;
    const Panel* panel = m.current_panel;
    PanelArea areas[DECOR_AREAS_MAX];
    int count = panel_decor_changes(panel, now, areas, DECOR_AREAS_MAX);
    if (count > DECOR_AREAS_MAX)
        return -1;
    int bandTop = panel->top_band.height, bandEnd = bandTop + panel->article_band.height;
    int kept = 0;
    for (int i = 0; i < count; i++) {
        int x0 = areas[i].x < 0 ? 0 : areas[i].x, y0 = areas[i].y < 0 ? 0 : areas[i].y;
        int x1 = areas[i].x + areas[i].width, y1 = areas[i].y + areas[i].height;
        if (x1 > m.frame.width)
            x1 = m.frame.width;
        if (y1 > m.frame.height)
            y1 = m.frame.height;
        if (x1 <= x0 || y1 <= y0)
            continue;
        if (y0 < bandEnd && y1 > bandTop)
            return -1;
        rects[kept++] = SDL_Rect{(Sint16)x0, (Sint16)y0, (Uint16)(x1 - x0), (Uint16)(y1 - y0)};
    }
    return kept;
}

// Only decorations moved: they are drawn again over the frame kept from the
// last composition and just their rectangles go to the screen.
static void decor_frame(const SDL_Rect* rects, int count)
{
    Magazine& m = magazine;
    if (!magazine_video_lock())
        return;
    m.presented = 0;
    panel_draw_decor(m.current_panel, m.article, &m.frame, 0, 0.0f, 0.0f, 0.0f);
    magazine_present_areas(rects, count);
}

void magazine_frame()
{
    Magazine& m = magazine;
    Uint32 now = sdl().SDL_GetTicks();
    if (m.stats_start == 0) {
        m.stats_start = now;
        m.stats_frames = 0;
    }
    m.frame_abandoned = 0;
    late_start_step();
    if (skipBeginCover && begcover_finished() == 0)
        skip_begin_cover();
    bool news = frame_has_news(now);
    bool whole = news || m.recompose > 0;
    if (m.recompose > 0)
        m.recompose--;
    // What a composed frame set in motion shows in the frame after it.
    if (news)
        m.recompose = 1;
    if (!whole) {
        SDL_Rect rects[DECOR_AREAS_MAX];
        int count = moved_decor(now, rects);
        if (count == 0)
            return;
        if (count > 0) {
            decor_frame(rects, count);
            return;
        }
    }
    if (!magazine_video_lock())
        return;
    m.presented = 0;
    if (m.dissolve_pending == 0)
        m.cursor_wake_blocked = 0;
    if (begcover_finished() == 0 || endcover_running() != 0)
        mouse_cursor_hide();
    // A skip waits for the cover's first picture, the dissolve's start.
    if (begcover_finished() == 0 && coverSkipAsked && begCover.loaded && !endcover_running())
        end_begin_cover_now();
    if (endcover_running()) {
        // Only the end cover is drawn while it runs, even over the begin
        // cover: the page (or the begin cover) stays under its fade-in.
        if (endcover_draw(&m.frame))
            keydefs_request_quit();   // the end cover's time is up
    } else if (begcover_finished() == 0)
        begin_cover_frame();
    else
        magazine_steps();
    if (!m.frame_abandoned)
        magazine_present_frame();
    // Transitions render into the work images and end within the frame.
    if (panelsOnDemand && m.current_panel)
        panel_drop_work_images(m.current_panel);
}

// ---- Shutdown ---------------------------------------------------------------------

static char statsLine[256];

static void log_statistics()
{
    Magazine& m = magazine;
    Uint32 end = sdl().SDL_GetTicks();
    float seconds = (float)(end - m.stats_start) * 0.001f;
    float rate = seconds > 0 ? (float)m.stats_frames / seconds : 0.0f;
    snprintf(statsLine, sizeof statsLine, "STATS: Beg[%i] End[%i] Sec[%f] Flp[%i] FPS[%f]   ",
             (int)m.stats_start, (int)end, (double)seconds, m.stats_frames, (double)rate);
    log_message("%s", statsLine);
}

const char* magazine_stats_line()
{
    return statsLine;
}

void magazine_shutdown()
{
    Magazine& m = magazine;
    coverSkipAsked = 0;
    msx_shutdown();
    search_done();
    m.music_started = 0;
    m.search_started = 0;
    log_statistics();
    magazine_save_place();
    if (m.article) {
        art_free(m.article);
        delete m.article;
        m.article = nullptr;
    }
    for (int i = 0; i < MAX_PANEL_SLOTS; i++) {
        if (m.panels[i]) {
            panel_destroy(m.panels[i]);
            delete m.panels[i];
            m.panels[i] = nullptr;
        }
    }
    m.panel_count = 0;
    m.current_panel = nullptr;
    panel_set_work_images_on_demand(0);
    delete m.bitfont;
    m.bitfont = nullptr;
    if (m.ttf_engine) {
        ttf_engine_done(m.ttf_engine);
        delete m.ttf_engine;
        m.ttf_engine = nullptr;
    }
    art_use_fonts(nullptr, nullptr);
    log_message("Kill video BEG");
    if (m.back_surface) {
        if (m.surface_locked)
            sdl().SDL_UnlockSurface(m.back_surface);
        // The screen (or the window's picture) belongs to the window.
        if (m.back_surface != screenSurface)
            sdl().SDL_FreeSurface(m.back_surface);
        m.back_surface = nullptr;
        m.frame.pixels = nullptr;
    } else {
        pix_free(&m.frame);
    }
    magazine_drop_previous_frame();
    log_message("Kill video END");
    pix8_free(&m.plasma);
    endcover_destroy();
    begcover_destroy();
}

void magazine_run(int mode)
{
    switch (mode) {
    case MAGAZINE_INIT:
        magazine_init();
        break;
    case MAGAZINE_FRAME:
        magazine_frame();
        msx_update();
        break;
    case MAGAZINE_SHUTDOWN:
        magazine_shutdown();
        break;
    default:
        break;
    }
}

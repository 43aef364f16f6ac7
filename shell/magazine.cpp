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
#include <cstring>

static const char kUnit[] = "magazine";

static const char kFirstArticle[] = "DATA/arts/index.art";
enum { FRAME_WIDTH = SCREEN_WIDTH, FRAME_HEIGHT = SCREEN_HEIGHT, FRAME_PITCH = FRAME_WIDTH * 4 };

Magazine magazine;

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
}

// ---- Init ----------------------------------------------------------------------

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
    }
    // Drawing straight into the surface needs rows without gaps; otherwise
    // the software frame serves the whole run.
    if (m.back_surface && m.back_surface->pitch != FRAME_PITCH) {
        log_message("Pitch is %i", m.back_surface->pitch);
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
    pix_alloc(&m.previous_frame, FRAME_WIDTH, FRAME_HEIGHT);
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
    art_load(art, name);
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

void magazine_init()
{
    reset_state();
    init_video();
    magazine.bitfont = new BitFont("DATA/fonts/fixed.fnt");
    magazine.ttf_engine = new TtfEngine;
    ttf_engine_init(magazine.ttf_engine);
    load_font_list();
    art_use_fonts(magazine.ttf_engine, magazine.bitfont);
    magazine_panels_load();
    magazine.current_panel_index = 0;
    load_first_article();
    load_plasma();
    search_init();
    msx_init(msx_settings_from_setup(engineSetup));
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

// ---- One frame ---------------------------------------------------------------------

static int skipBeginCover = 0;

void magazine_set_skip_begin_cover(int skip)
{
    skipBeginCover = skip;
}

// Straight to the magazine: no cover, no dissolve, the starting tune.
static void skip_begin_cover()
{
    begcover_skip();
    msx_select(engineSetup.startingTune);
}

static void begin_cover_frame()
{
    Magazine& m = magazine;
    begcover_draw(&m.frame);
    m.cursor_wake_blocked = 1;
    if (begcover_finished()) {
        // The first magazine frame dissolves from the last cover picture.
        memcpy(m.previous_frame.pixels, m.frame.pixels,
               (size_t)m.frame.width * m.frame.height * 4);
        m.dissolve_pending = 1;
        msx_select(engineSetup.startingTune);
    }
}

static void magazine_steps()
{
    Magazine& m = magazine;
    memset(m.current_action, 0, sizeof m.current_action);
    art_set_view(m.article, &m.current_panel->image_a);
    magazine_say_refresh();
    magazine_check_pointer_activity();
    magazine_run_view_command();
    if (m.frame_abandoned)
        return;
    magazine_choose_view_command();
    magazine_actions();
}

void magazine_frame()
{
    Magazine& m = magazine;
    if (m.stats_start == 0) {
        m.stats_start = sdl().SDL_GetTicks();
        m.stats_frames = 0;
    }
    m.frame_abandoned = 0;
    if (!magazine_video_lock())
        return;
    m.presented = 0;
    if (m.dissolve_pending == 0)
        m.cursor_wake_blocked = 0;
    if (skipBeginCover && begcover_finished() == 0)
        skip_begin_cover();
    if (begcover_finished() == 0 || endcover_running() != 0)
        mouse_cursor_hide();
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
    msx_shutdown();
    search_done();
    log_statistics();
    if (m.article) {
        art_free(m.article);
        delete m.article;
        m.article = nullptr;
    }
    for (int i = 0; i < m.panel_count && i < MAX_PANEL_SLOTS; i++) {
        if (m.panels[i]) {
            panel_destroy(m.panels[i]);
            delete m.panels[i];
            m.panels[i] = nullptr;
        }
    }
    m.panel_count = 0;
    m.current_panel = nullptr;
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
        sdl().SDL_FreeSurface(m.back_surface);
        m.back_surface = nullptr;
        m.frame.pixels = nullptr;
    } else {
        pix_free(&m.frame);
    }
    pix_free(&m.previous_frame);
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

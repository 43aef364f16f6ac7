// The article band: drawing the article into it and the animated changes
// between two contents of the band.
#include "ui/panel.h"

#include "base/misc.h"
#include "articles/art.h"
#include "ui/ui_calls.h"

#include <climits>
#include <cstddef>
#include <cstring>

static const char kUnit[] = "panel";

static int in_open_unit_interval(float t) { return t > 0 && t < 1; }

static int band_top(const Panel* panel) { return panel->top_band.height; }

// The band's rows inside the screen, so the article draws in place. The band
// must span the screen's width and lie within its rows, or the view would
// write outside the screen.
static Pix band_view(const Panel* panel, Pix* screen)
{
    const Pix& band = panel->article_band;
    int top = band_top(panel);
    if (band.width != screen->width || top < 0 || top + band.height > screen->height)
        FATAL("Internal !");
    Pix view = {};
    view.pixels = screen->pixels + (size_t)top * screen->width;
    view.width = band.width;
    view.height = band.height;
    return view;
}

static void pass_mouse(const Panel* panel, Art* article)
{
    int height = panel->article_band.height;
    int y = panel->mouse_y - band_top(panel);
    if (y < 0)
        art_set_pointer(article, -1, 0);
    else if (y > height)
        art_set_pointer(article, -1, height);
    else
        art_set_pointer(article, panel->mouse_x, y);
}

// ---- The band at rest -------------------------------------------------------------

// The band as last drawn at rest, with what it showed: a still page copies
// it instead of drawing the article's text again.
struct KeptBand {
    const Panel* panel;
    const uint32_t* background;   // the panel's article_band pixels it was drawn on
    ArtDrawKey key;
    Pix image;
};

static KeptBand kept;

static bool band_kept(const Panel* panel, const ArtDrawKey& key)
{
    return kept.image.pixels && kept.panel == panel && kept.background == panel->article_band.pixels &&
           kept.image.width == panel->article_band.width && kept.image.height == panel->article_band.height &&
           art_draw_keys_equal(kept.key, key);
}

// While a transition's pictures are held (the reader makes them for it and
// frees them once it has run) no band is kept: one more band-sized picture
// would be held beside them, and the page a transition leaves is drawn
// afresh at the next frame anyway.
static bool transition_pictures_held(const Panel* panel)
{
    return panel_work_images_are_transient() && (panel->image_a.pixels || panel->image_b.pixels);
}

static int bandsKept = 1;

void panel_keep_bands(int on)
{
    bandsKept = on;
    if (!on)
        panel_forget_band(nullptr);
}

static void keep_band(const Panel* panel, const ArtDrawKey& key, const Pix& view)
{
    if (!bandsKept || transition_pictures_held(panel)) {
        panel_forget_band(nullptr);
        return;
    }
    if (kept.image.width != view.width || kept.image.height != view.height) {
        pix_free(&kept.image);
        pix_alloc(&kept.image, view.width, view.height);
    }
    memcpy(kept.image.pixels, view.pixels, (size_t)view.width * view.height * 4);
    kept.panel = panel;
    kept.background = panel->article_band.pixels;
    kept.key = key;
}

void panel_forget_band(const Panel* panel)
{
    if (panel && kept.panel != panel)
        return;
    pix_free(&kept.image);
    kept = KeptBand();
}

void panel_draw_article(Panel* panel, Art* article, int linkTest, Pix* screen)
{
    pass_mouse(panel, article);
    Pix view = band_view(panel, screen);
    art_set_view(article, &view);
    const UiCalls& calls = ui_calls();
    if (!calls.art_draw_key) {
        blit(&panel->article_band, 0, band_top(panel), screen, BLIT_COPY, 0);
        calls.art_render(article, panel->article_x, linkTest, ART_LEFT_DRAW, ART_RIGHT_DRAW);
        return;
    }
    // The hover test first: the link it finds is drawn in its own colour.
    calls.art_render(article, panel->article_x, linkTest, ART_LEFT_SKIP, ART_RIGHT_SKIP);
    ArtDrawKey key = calls.art_draw_key(article, panel->article_x);
    if (band_kept(panel, key)) {
        memcpy(view.pixels, kept.image.pixels, (size_t)view.width * view.height * 4);
        return;
    }
    blit(&panel->article_band, 0, band_top(panel), screen, BLIT_COPY, 0);
    calls.art_render(article, panel->article_x, ART_HOVER_KEEP, ART_LEFT_DRAW, ART_RIGHT_DRAW);
    keep_band(panel, key, view);
}

void panel_render_article(Panel* panel, Art* article, int linkTest, int target)
{
    if (panel_work_images_are_transient())
        panel_forget_band(nullptr);
    panel_need_work_image(panel, target);
    Pix* image = target == 0 ? &panel->image_a : &panel->image_b;
    blit(&panel->article_band, 0, 0, image, BLIT_COPY, 0);
    pass_mouse(panel, article);
    art_set_view(article, image);
    ui_calls().art_render(article, panel->article_x, linkTest, ART_LEFT_DRAW, ART_RIGHT_DRAW);
}

void panel_test_article(Panel* panel, Art* article, int linkTest, Pix* screen)
{
    pass_mouse(panel, article);
    Pix view = band_view(panel, screen);
    art_set_view(article, &view);
    ui_calls().art_render(article, panel->article_x, linkTest, ART_LEFT_SKIP, ART_RIGHT_SKIP);
}

// ---- Slides --------------------------------------------------------------------

struct SlidePlacement {
    int fromX, fromRight;
    int toX, toRight;
};

static int slide_placement(SlideKind kind, int x, int width, float t, SlidePlacement* placement)
{
    int h = (int)((width / 2) * t);
    int k = (int)(width * t);
    switch (kind) {
    case SLIDE_COLUMN_BACK: *placement = {x + h, ART_RIGHT_DRAW, x - 320 + h, ART_RIGHT_SKIP}; return 1;
    case SLIDE_COLUMN_FORWARD: *placement = {x - h, ART_RIGHT_SKIP, x + 320 - h, ART_RIGHT_DRAW}; return 1;
    case SLIDE_PAGE_BACK: *placement = {x + k, ART_RIGHT_DRAW, x + k - width, ART_RIGHT_DRAW}; return 1;
    case SLIDE_PAGE_FORWARD: *placement = {x - k, ART_RIGHT_DRAW, x + width - k, ART_RIGHT_DRAW}; return 1;
    }
    return 0;
}

void panel_slide(Panel* panel, Art* article, int linkTest, SlideKind kind, const int from[2],
                 const int to[2], float t, Pix* screen)
{
    SlidePlacement placement;
    if (!in_open_unit_interval(t) ||
        !slide_placement(kind, panel->article_x, panel->article_band.width, t, &placement))
        return;
    int saved[2];
    art_get_scroll(article, saved);
    Pix view = band_view(panel, screen);
    blit(&panel->article_band, 0, band_top(panel), screen, BLIT_COPY, 0);
    art_set_view(article, &view);
    art_set_scroll(article, from);
    ui_calls().art_render(article, placement.fromX, linkTest, ART_LEFT_DRAW, placement.fromRight);
    art_set_scroll(article, to);
    ui_calls().art_render(article, placement.toX, linkTest, ART_LEFT_DRAW, placement.toRight);
    art_set_scroll(article, saved);
}

// ---- Plasma and fade -------------------------------------------------------------

void panel_plasma(Panel* panel, float t, Pix* screen, const Pix8* plasma)
{
    if (!in_open_unit_interval(t))
        return;
    int width = panel->article_band.width, height = panel->article_band.height;
    if (!plasma || !plasma->pixels || plasma->width < width || plasma->height < height)
        FATAL("Bad plasma !");
    uint8_t threshold = (uint8_t)(int)(t * 256);
    for (int r = 0; r < height; r++) {
        const uint8_t* map = plasma->pixels + (size_t)r * plasma->width;
        uint32_t* a = panel->image_a.pixels + (size_t)r * width;
        const uint32_t* b = panel->image_b.pixels + (size_t)r * width;
        // A select rather than a branch: the compiler turns it into vector blends.
        for (int c = 0; c < width; c++)
            a[c] = map[c] < threshold ? b[c] : a[c];
    }
    blit(&panel->image_a, 0, band_top(panel), screen, BLIT_COPY, 0);
}

void panel_fade_live(Panel* panel, Art* article, float t, Pix* screen)
{
    if (!in_open_unit_interval(t))
        return;
    // The new view as image_b would hold it: the pointer and link test as
    // panel_test_article left them, the hovered link kept.
    Pix view = band_view(panel, screen);
    blit(&panel->article_band, 0, band_top(panel), screen, BLIT_COPY, 0);
    art_set_view(article, &view);
    ui_calls().art_render(article, panel->article_x, ART_HOVER_KEEP, ART_LEFT_DRAW, ART_RIGHT_DRAW);
    blit(&panel->image_a, 0, band_top(panel), screen, BLIT_BLEND_UNDER, t);
}

void panel_fade(Panel* panel, float t, Pix* screen)
{
    if (!in_open_unit_interval(t))
        return;
    blit(&panel->image_a, 0, band_top(panel), screen, BLIT_COPY, 0);
    blit(&panel->image_b, 0, band_top(panel), screen, BLIT_BLEND, t);
}

// ---- Wipe ------------------------------------------------------------------------

struct WipeImages {
    uint32_t* band;           // the band view's first pixel
    const uint32_t* left;
    const uint32_t* right;
    int width, height;
};

static void wipe_fill_row(const WipeImages& w, int x, int y)
{
    uint32_t* row = w.band + (size_t)y * w.width;
    const uint32_t* left = w.left + (size_t)y * w.width;
    const uint32_t* right = w.right + (size_t)y * w.width;
    if (x >= w.width) {
        memcpy(row, left, (size_t)w.width * 4);
    } else if (x <= 0) {
        memcpy(row, right, (size_t)w.width * 4);
    } else {
        memcpy(row, left, (size_t)x * 4);
        memcpy(row + x, right + x, (size_t)(w.width - x) * 4);
    }
}

// Mirrors the strip right of the boundary up the boundary's column, so the
// incoming picture's edge looks folded.
static void wipe_fold_column(const WipeImages& w, int x, int y)
{
    if (x <= 0 || x >= w.width || w.width - x <= 1)
        return;
    int n = w.width - x < y ? w.width - x : y;
    const uint32_t* strip = w.right + (size_t)y * w.width + x;
    uint32_t* column = w.band + (size_t)y * w.width + x;
    for (int k = 0; k < n; k++)
        column[-(std::ptrdiff_t)k * w.width] = strip[k];
}

void panel_wipe(Panel* panel, float t, Pix* screen, int direction)
{
    if (!in_open_unit_interval(t))
        return;
    int width = panel->article_band.width, height = panel->article_band.height;
    int top = band_top(panel);
    if (top + height > screen->height || top < 0 || panel->image_b.width != screen->width)
        FATAL("Internal !");
    Pix view = band_view(panel, screen);
    float length = (float)(height - 1) + 1.2f * (float)width;
    float pos = direction == 0 ? length * (1 - t) : length * t;
    int x0 = (int)((pos - (float)height) / 1.2f);
    int x1 = (int)(pos / 1.2f);
    WipeImages w = {view.pixels, panel->image_a.pixels, panel->image_b.pixels, width, height};
    if (direction != 0) {
        w.left = panel->image_b.pixels;
        w.right = panel->image_a.pixels;
    }
    // The boundary walk from the band's bottom row upward, every row once.
    LineBounds rows = {INT_MIN, INT_MAX, 0, (int64_t)height - 1};
    gfx_line_walk_each(x0, x1, height, 0, &rows, [&](int x, int y) { wipe_fill_row(w, x, y); });
    gfx_line_walk_each(x0, x1, height, 0, &rows, [&](int x, int y) { wipe_fold_column(w, x, y); });
}

/*
 * Draws a timed closing scene from one global state. endcover_start merely sets a flag; the first
 * draw after it loads the pictures, computes the globe's tables and starts the clock. Later draws
 * get the fade and the rotation from the elapsed time alone, so a slow frame skips ahead without
 * slowing the scene. When the time is up, the draw frees everything, clears the flag and reports
 * it once.
 */
#include "ui/endcover.h"

#include "base/misc.h"
#include "base/screen.h"
#include "gfx/pixload.h"
#include "platform/sdl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

static const char kUnit[] = "endcover";

EndCover endCover;

enum {
    kTextureWidth = SCREEN_WIDTH, kTextureHeight = SCREEN_HEIGHT, kGlobeTop = 40, kMsPerColumn = 10,
    kFadeInEnd = 1500, kGlobeFadeEnd = 2000, kCoverEnd = 120000
};

// Rows of the sphere and, per row, where each texture column lands: a column
// is placed by its arc length, so the texture wraps about the globe evenly.
static void build_globe_tables(EndCover* c)
{
    const Pix& t = c->texture;
    // For the 640-column texture w2 is 1280, which gives 407 rows (1280 / pi) and a radius of 203,
    // so row 203 is the middle one.
    int w2 = 2 * t.width;
    c->row_count = (int)(w2 * 0.3183098861837907);
    c->radius = (int)(w2 * 0.15915494309189535);
    int rows = c->row_count, r = c->radius;
    c->half_widths = new int[rows]();
    c->offset_starts = new int[rows]();
    c->row_starts = new int[rows]();
    int total = 0;
    for (int i = 0; i < rows; i++) {
        double square = (double)r * r - (double)(r - i) * (r - i);
        // The first row lies a full radius from the middle, where square is 0 and the row gets no
        // pixels. The test also keeps a negative value away from sqrt.
        c->half_widths[i] = square > 0 ? (int)std::sqrt(square) : 0;
        c->offset_starts[i] = total;
        total += c->half_widths[i];
        // The texture row is cut to a whole number before it is multiplied by the width, so the
        // index falls on a row's first column: i = 203 gives row 239, index 152960.
        c->row_starts[i] = t.width * (int)(((double)t.height / rows) * i);
    }
    c->offsets = new int[total > 0 ? total : 1]();
    for (int i = 0; i < rows; i++) {
        int h = c->half_widths[i];
        for (int j = 0; j < h; j++) {
            // Halfway out (j / h = 0.5) the arc sine is a third of a right angle, so the column is
            // 320 / 3, cut to 106. A row with h = 0 does not enter this loop, so there is no
            // division by zero.
            c->offsets[c->offset_starts[i] + j] =
                (int)((w2 * 0.25) * (std::asin((double)j / h) * 0.6366197723675814));
        }
    }
}

static void load_end_cover(EndCover* c)
{
    pix_load("DATA/panels/text.png", &c->texture);
    pix_load("DATA/panels/cov2.png", &c->background);
    if (c->texture.width != kTextureWidth || c->texture.height != kTextureHeight) {
        char reason[96];
        snprintf(reason, sizeof reason, "%i x %i, not %i x %i", c->texture.width, c->texture.height,
                 kTextureWidth, kTextureHeight);
        fatal_about("DATA/panels/text.png", reason);
        FATAL("Wrong cover sizes !");
    }
    build_globe_tables(c);
    c->loaded = 1;
    // Taken after loading, so the fade does not lose the time spent reading files.
    c->start_ticks = sdl().SDL_GetTicks();
}

// One turn of the globe at rotation k (texture columns): table look-ups and copies.
static void draw_globe(const EndCover* c, uint32_t k, Pix* screen)
{
    const uint32_t* texture = c->texture.pixels;
    int64_t textureSize = (int64_t)c->texture.width * c->texture.height;
    int cx = screen->width / 2;
    for (int i = 0; i < c->row_count; i++) {
        int y = kGlobeTop + i;
        if (y < 0 || y >= screen->height)
            continue;
        uint32_t* row = screen->pixels + (size_t)y * screen->width;
        const int* offsets = c->offsets + c->offset_starts[i];
        int64_t s = (int64_t)c->row_starts[i] + k;
        int h = c->half_widths[i];
        for (int j = 0; j < h; j++) {
            // Signed 64-bit indexes let left fall below 0 and be rejected. Passing the end of a
            // texture row continues in the neighbouring row; the tests guard just the two ends of
            // the whole texture. Pixels of value 0 leave the background as it is.
            int64_t right = s + offsets[j], left = s - offsets[j];
            if (cx + j < screen->width && right >= 0 && right < textureSize && texture[right])
                row[cx + j] = texture[right];
            if (cx - j >= 0 && left >= 0 && left < textureSize && texture[left])
                row[cx - j] = texture[left];
        }
    }
}

void endcover_start() { endCover.running = 1; }

int endcover_running() { return endCover.running; }

int endcover_draw(Pix* screen)
{
    EndCover& c = endCover;
    if (!c.running)
        return 0;
    if (!c.loaded)
        load_end_cover(&c);
    uint32_t now = sdl().SDL_GetTicks();
    uint32_t e = now - c.start_ticks;
    if (e < kFadeInEnd) {
        blit(&c.background, 0, 0, screen, BLIT_BLEND, (float)e * (1.0f / 1500));
        return 0;
    }
    // Between 1500 and 2000 ms the order is reversed: the globe is drawn first and the background
    // blended over it with falling weight, 0.5 at 1750 ms.
    if (e >= kGlobeFadeEnd)
        blit(&c.background, 0, 0, screen, BLIT_COPY, 0);
    // One column per 10 ms, so a full turn of 640 columns takes 6.4 s.
    uint32_t k = ((now - c.start_ticks) / kMsPerColumn) % (uint32_t)c.texture.width;
    draw_globe(&c, k, screen);
    if (e < kGlobeFadeEnd)
        blit(&c.background, 0, 0, screen, BLIT_BLEND, 1 - (float)(e - kFadeInEnd) * 0.002f);
    if (e <= kCoverEnd)
        return 0;
    endcover_destroy();
    c.running = 0;
    return 1;
}

// running is left alone, so a cover destroyed while it runs loads again at its next draw.
void endcover_destroy()
{
    EndCover& c = endCover;
    if (!c.loaded)
        return;
    log_message("Destroying EndCover");
    pix_free(&c.texture);
    pix_free(&c.background);
    delete[] c.half_widths;
    delete[] c.offset_starts;
    delete[] c.offsets;
    delete[] c.row_starts;
    c.half_widths = c.offset_starts = c.offsets = c.row_starts = nullptr;
    c.row_count = c.radius = 0;
    c.loaded = 0;
}

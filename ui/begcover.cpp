/*
 * Plays a timed picture sequence from one global state, one step per draw call. The first draw
 * loads both pictures and starts the clock; later ones choose the blit by the milliseconds
 * elapsed, and the last frees the pictures and sets finished, which turns further draws into
 * no-ops.
 */
#include "ui/begcover.h"

#include "base/misc.h"
#include "gfx/pixload.h"
#include "platform/sdl.h"
#include "ui/ui_calls.h"

BegCover begCover;

enum { kBlendStart = 8000, kBlendEnd = 9500, kCoverEnd = 13000 };

void begcover_draw(Pix* screen)
{
    BegCover& c = begCover;
    if (c.finished)
        return;
    c.frames++;
    if (!c.loaded) {
        pix_load("DATA/panels/cov.png", &c.cover);
        pix_load("DATA/panels/tamsel.png", &c.second);
        c.loaded = 1;
        c.start_ticks = sdl().SDL_GetTicks();
        blit(&c.cover, 0, 0, screen, BLIT_COPY, 0);
        return;
    }
    // The tune starts one frame after the pictures, so loading them does not delay it.
    if (c.frames == 2)
        ui_calls().msx_play("DATA/msx/beg.xm");
    uint32_t e = sdl().SDL_GetTicks() - c.start_ticks;
    if (e < kBlendStart) {
        blit(&c.cover, 0, 0, screen, BLIT_COPY, 0);
    } else if (e < kBlendEnd) {
        blit(&c.cover, 0, 0, screen, BLIT_COPY, 0);
        // The factor is 1 / (kBlendEnd - kBlendStart) and has to change with them: at 8750 ms the
        // blend is 750 / 1500 = 0.5.
        blit(&c.second, 0, 0, screen, BLIT_BLEND, (float)(e - kBlendStart) * (1.0f / 1500));
    } else {
        blit(&c.second, 0, 0, screen, BLIT_COPY, 0);
    }
    if (e > kCoverEnd) {
        begcover_destroy();
        // Without this the next draw would find loaded at 0 and start over.
        c.finished = 1;
    }
}

int begcover_finished() { return begCover.finished; }

void begcover_skip()
{
    begcover_destroy();
    begCover.finished = 1;
}

void begcover_destroy()
{
    BegCover& c = begCover;
    if (!c.loaded)
        return;
    log_message("Destroying BegCover");
    pix_free(&c.cover);
    pix_free(&c.second);
    c.loaded = 0;
}

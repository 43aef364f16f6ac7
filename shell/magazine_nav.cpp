// STAND-IN until navigation lands (the browsing unit replaces this file):
// of the frame's action steps only the pending panel dissolve runs, so the
// begin cover hands over to the magazine; links, buttons and action keys do
// nothing yet.
#include "shell/magazine.h"

#include "app/main.h"
#include "platform/sdl.h"

#include <cstring>

static void swap_frames()
{
    Magazine& m = magazine;
    size_t count = (size_t)m.frame.width * m.frame.height;
    for (size_t i = 0; i < count; i++) {
        uint32_t p = m.frame.pixels[i];
        m.frame.pixels[i] = m.previous_frame.pixels[i];
        m.previous_frame.pixels[i] = p;
    }
}

static void run_pending_dissolve()
{
    Magazine& m = magazine;
    if (m.dissolve_pending != 1)
        return;
    m.dissolve_pending = 0;
    swap_frames();
    size_t count = (size_t)m.frame.width * m.frame.height;
    float t = 0.01f;
    Uint32 t0 = sdl().SDL_GetTicks();
    for (int step = 0; t < 1.0f; step++) {
        if (engineSetup.softCursor == 1 && m.back_surface && step > 0)
            mouse_cursor_hide();
        uint8_t threshold = (uint8_t)(int)(t * 256.0f);
        for (size_t i = 0; i < count; i++)
            if (m.plasma.pixels[i] <= threshold)
                m.frame.pixels[i] = m.previous_frame.pixels[i];
        present_frame();
        if (!video_lock())
            return;
        m.presented = 0;
        t = (float)(sdl().SDL_GetTicks() - t0) / (float)engineSetup.scrollFadeTime;
    }
}

void magazine_actions()
{
    run_pending_dissolve();
}

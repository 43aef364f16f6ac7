// The frame pacing of the benchmarks' SDL peers (bare_sdl, floor_sdl).
#pragma once

#include <SDL.h>

// After a frame: false once the run of `seconds` (0: endless) is over;
// otherwise waits for the next frame at `fps` (0: none), due carrying the
// time the next one is due from frame to frame.
inline bool pace_next_frame(Uint32 start, double seconds, int fps, double* due)
{
    Uint32 now = SDL_GetTicks();
    if (seconds > 0 && now - start >= seconds * 1000)
        return false;
    if (fps > 0) {
        *due += 1000.0 / fps;
        if (*due > now)
            SDL_Delay((Uint32)(*due - now));
        else
            *due = now;
    }
    return true;
}

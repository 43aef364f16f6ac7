// Frame pacing: presentations at most at the target rate. Between frames the
// loop polls for input every 2 ms (SDL 1.2 has no wait with a time-
// out), so a still page costs little and input is taken at once.
#include "app/pace.h"

#include "app/main.h"

#include "platform/sdl.h"

// Input is looked for this often while waiting: within 2 ms of its arrival.
static const int kPollMs = 2;

static int paceRate = 0;          // presentations per second; 0 = unpaced
static double nextDue = 0;        // SDL ticks at which the next presentation may go out
static int scheduled = 0;         // nextDue holds a time

void pace_set_rate(int fps)
{
    paceRate = fps < 0 ? 0 : fps;
    scheduled = 0;
}

int pace_rate()
{
    return paceRate;
}

static double period_ms()
{
    return 1000.0 / paceRate;
}

static bool due(Uint32 now)
{
    return !scheduled || (double)now >= nextDue;
}

// Sleeps of kPollMs until the presentation is due; a clock that does not
// move (a test's own) cannot hold the loop longer than one period of sleeps.
template <class StopEarly>
static int wait_until_due(StopEarly stopEarly)
{
    if (paceRate <= 0)
        return 1;
    int bound = (int)period_ms() + kPollMs;
    for (int slept = 0; !due(sdl().SDL_GetTicks()) && slept < bound; slept += kPollMs) {
        main_check_signal();
        if (stopEarly())
            return 0;
        sdl().SDL_Delay(kPollMs);
    }
    return 1;
}

static bool input_waiting()
{
    sdl().SDL_PumpEvents();
    SDL_Event event;
    return sdl().SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
}

int pace_wait_for_frame()
{
    return wait_until_due(input_waiting);
}

// Books the presentation after now.
static void book_next()
{
    Uint32 now = sdl().SDL_GetTicks();
    // Behind by more than a period (a long frame, a slow step): start
    // counting afresh instead of rushing to catch up.
    if (!scheduled || nextDue + period_ms() < (double)now)
        nextDue = now;
    nextDue += period_ms();
    scheduled = 1;
}

void pace_before_flip()
{
    if (paceRate <= 0)
        return;
    wait_until_due([] { return false; });
    book_next();
}

void pace_frame_without_flip()
{
    if (paceRate > 0)
        book_next();
}

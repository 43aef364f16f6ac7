// Test support: the whole reader driven through SDL's dummy video driver
// with a clock that advances by a frame's worth at every presentation, the
// launcher's START pressed at once, and a child process for a whole run.
#pragma once

#include "app/main.h"
#include "platform/sdl.h"
#include "support/child.h"
#include "support/files.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace reader_run {

enum { FRAME_MS = 100 };

inline Uint32 clockMs = 1000;
inline decltype(&SDL_Flip) realFlip;

inline Uint32 fake_ticks() { return clockMs; }

// The launcher waits for the user: Return presses its default START.
inline int press_start(SDL_Event* event)
{
    memset(event, 0, sizeof *event);
    event->type = SDL_KEYDOWN;
    event->key.state = SDL_PRESSED;
    event->key.keysym.sym = SDLK_RETURN;
    return 1;
}

// A presentation takes one frame's time.
inline int ticking_flip(SDL_Surface* screen)
{
    clockMs += FRAME_MS;
    return realFlip(screen);
}

// The fake clock and START; flip and poll (when given) replace SDL's own.
// For a child run: a test in the test process itself holds a
// support::SdlRestore instead.
inline void hook_sdl(decltype(&SDL_Flip) flip, decltype(&SDL_PollEvent) poll)
{
    realFlip = sdl().SDL_Flip;
    if (flip)
        sdl().SDL_Flip = flip;
    if (poll)
        sdl().SDL_PollEvent = poll;
    sdl().SDL_GetTicks = fake_ticks;
    sdl().SDL_WaitEvent = press_start;
}

// orvane_main with the command-line words; returns its status.
inline int run_orvane(std::vector<std::string> words = {})
{
    words.insert(words.begin(), "orvane");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return orvane_main((int)words.size(), argv.data());
}

struct ChildRun {
    int status = -1;   // raw wait status
    std::string out;   // what the child printed
};

// Runs body in a child process on the dummy video driver, its standard output
// kept in stdout.txt of the working directory and an alarm after
// alarmSeconds; body ends the child with its own exit status.
template <class Body>
ChildRun run_in_child(unsigned alarmSeconds, Body body)
{
    ChildRun run;
    run.status = support::child_wait_status([&] {
        if (!freopen("stdout.txt", "w", stdout))
            _exit(4);
        alarm(alarmSeconds);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        body();
    });
    std::vector<unsigned char> out = support::read_bytes("stdout.txt");
    run.out.assign(out.begin(), out.end());
    return run;
}

}  // namespace reader_run

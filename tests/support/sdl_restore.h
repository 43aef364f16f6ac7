// Test support: SDL as a test found it, put back when the test ends. Tests
// swap entries of the SdlApi table (a scripted wait, a fake clock, recorded
// flips), pick the dummy video driver and start video; without this the
// next test of the same program, and every child it forks, would inherit
// them. Children of a fork change what they like and need none of it.
#pragma once

#include "platform/sdl.h"
#include "support/env.h"

namespace support {

class SdlRestore {
public:
    SdlRestore() : saved_(sdl()), videoWasOn_(sdl().SDL_WasInit(SDL_INIT_VIDEO) != 0) {}
    ~SdlRestore()
    {
        sdl() = saved_;
        if (videoWasOn_ || !sdl().SDL_WasInit(SDL_INIT_VIDEO))
            return;
        // SDL_Quit also takes back the signal handlers SDL_Init installed.
        if (sdl().SDL_WasInit(SDL_INIT_EVERYTHING) == SDL_INIT_VIDEO)
            sdl().SDL_Quit();
        else
            sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlRestore(const SdlRestore&) = delete;
    SdlRestore& operator=(const SdlRestore&) = delete;

private:
    SdlApi saved_;
    bool videoWasOn_;
    ScopedEnv driver_{"SDL_VIDEODRIVER"};
};

}  // namespace support

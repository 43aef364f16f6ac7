// SDL 1.2 bound at run time: the table of the entry points the program
// calls, filled by name from libSDL-1.2.so.0 on first use. Only called ones
// are listed: each entry is one more way for start-up to fail. Tests replace
// single entries (a fake clock, recorded flips) by assigning to them.
#pragma once

#include <SDL.h>

#define ORVANE_SDL_ENTRY_POINTS(X) \
    X(SDL_Init) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_Quit) X(SDL_WasInit) \
    X(SDL_GetError) X(SDL_SetVideoMode) X(SDL_GetVideoInfo) X(SDL_GetVideoSurface) \
    X(SDL_VideoDriverName) X(SDL_CreateRGBSurface) X(SDL_FreeSurface) X(SDL_LockSurface) \
    X(SDL_UnlockSurface) X(SDL_UpperBlit) X(SDL_Flip) X(SDL_UpdateRect) X(SDL_UpdateRects) \
    X(SDL_WM_SetCaption) X(SDL_WM_SetIcon) X(SDL_RWFromConstMem) X(SDL_LoadBMP_RW) X(SDL_ShowCursor) \
    X(SDL_PollEvent) X(SDL_WaitEvent) X(SDL_PumpEvents) X(SDL_PeepEvents) X(SDL_PushEvent) \
    X(SDL_GetKeyState) X(SDL_GetMouseState) X(SDL_EnableUNICODE) \
    X(SDL_GetTicks) X(SDL_Delay) X(SDL_OpenAudio) X(SDL_CloseAudio) X(SDL_PauseAudio) \
    X(SDL_LockAudio) X(SDL_UnlockAudio) X(SDL_AudioDriverName)

struct SdlApi {
#define ORVANE_SDL_MEMBER(name) decltype(&::name) name;
    ORVANE_SDL_ENTRY_POINTS(ORVANE_SDL_MEMBER)
#undef ORVANE_SDL_MEMBER
};

// The table, loaded on the first call. A missing library or entry point
// prints its message and ends the process.
SdlApi& sdl();

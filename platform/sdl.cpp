/*
 * Binds SDL 1.2 at run time: the first sdl() call opens the library and fills one static table by
 * name, and later calls return that same table. A failed step prints and exits, so no half-filled
 * table is returned.
 */
#include "platform/sdl.h"

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

static SdlApi api;
static bool loaded = false;

static void* open_library()
{
    void* library = dlopen("libSDL-1.2.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        printf("\n Cannot open SDL.dll !");
        fflush(stdout);
        exit(1);
    }
    return library;
}

static void* entry_point(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (!address) {
        printf("\n SDL.dll: Cannot get address of: [%s] - not in SDL.dll !", name);
        fflush(stdout);
        exit(1);
    }
    return address;
}

SdlApi& sdl()
{
    if (!loaded) {
        void* library = open_library();
// The one name gives the table member, the looked-up string and, through decltype, the signature.
#define ORVANE_SDL_RESOLVE(name) \
    api.name = reinterpret_cast<decltype(&::name)>(entry_point(library, #name));
        ORVANE_SDL_ENTRY_POINTS(ORVANE_SDL_RESOLVE)
#undef ORVANE_SDL_RESOLVE
        loaded = true;
    }
    return api;
}

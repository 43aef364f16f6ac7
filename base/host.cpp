/*
 * Forwards each presentation and cursor call to the function installed for it and holds the
 * pointer and screen globals. A call whose entry is null does nothing.
 */
#include "base/host.h"

MouseState* mouseState = nullptr;
SDL_Surface* screenSurface = nullptr;

static HostCalls hostCalls;

void host_set_calls(const HostCalls& calls)
{
    // The whole table is replaced, so an entry left null here switches off a function installed
    // earlier.
    hostCalls = calls;
}

void present_pix(const Pix* image, int x, int y)
{
    if (hostCalls.presentPix)
        hostCalls.presentPix(image, x, y);
}

void present_surface(SDL_Surface* surface)
{
    if (hostCalls.presentSurface)
        hostCalls.presentSurface(surface);
}

void present_pix_areas(const Pix* image, const SDL_Rect* areas, int count)
{
    if (hostCalls.presentPixAreas)
        hostCalls.presentPixAreas(image, areas, count);
}

void present_surface_areas(SDL_Surface* surface, const SDL_Rect* areas, int count)
{
    if (hostCalls.presentSurfaceAreas)
        hostCalls.presentSurfaceAreas(surface, areas, count);
}

void mouse_cursor_hide()
{
    if (hostCalls.cursorHide)
        hostCalls.cursorHide();
}

void mouse_cursor_show()
{
    if (hostCalls.cursorShow)
        hostCalls.cursorShow();
}

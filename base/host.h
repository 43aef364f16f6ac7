// What the controller needs of start-up, handed down to it: the pointer, the
// screen and the presentation calls. Start-up installs its presentation with
// host_set_calls before the controller's first frame; until then (and in
// tools that never open a window) the calls draw nothing.
#pragma once

struct Pix;
struct SDL_Surface;
struct SDL_Rect;

struct MouseState {
    int x;
    int y;
    int button_bits;     // MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT while held
};

enum { MOUSE_BUTTON_LEFT = 1, MOUSE_BUTTON_RIGHT = 2 };

// Created by start-up (null before and after the run).
extern MouseState* mouseState;
// The video-mode surface; never freed by the program.
extern SDL_Surface* screenSurface;

struct HostCalls {
    // Copies or converts image to the screen at (x, y), software cursor, flip.
    void (*presentPix)(const Pix* image, int x, int y);
    // Blits a 32-bit surface to the screen, software cursor, flip.
    void (*presentSurface)(SDL_Surface* surface);
    void (*cursorHide)();
    void (*cursorShow)();
    // The same for the given rectangles of the picture only (the rest of the
    // screen shows it already): copied or converted, cursor, SDL_UpdateRects.
    void (*presentPixAreas)(const Pix* image, const SDL_Rect* areas, int count);
    void (*presentSurfaceAreas)(SDL_Surface* surface, const SDL_Rect* areas, int count);
};

void host_set_calls(const HostCalls& calls);

void present_pix(const Pix* image, int x, int y);
void present_surface(SDL_Surface* surface);
void present_pix_areas(const Pix* image, const SDL_Rect* areas, int count);
void present_surface_areas(SDL_Surface* surface, const SDL_Rect* areas, int count);
void mouse_cursor_hide();
void mouse_cursor_show();

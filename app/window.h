// The scaled window: the 640×480 picture at an integer factor, in a window
// that fits the desktop or full screen centred on black.
#pragma once

#include <SDL.h>

// The video mode and where the 640×480 picture lies in it.
struct WindowLayout {
    int width, height;     // the video mode
    int scale;             // 1 ... 4
    int offsetX, offsetY;  // the picture's top-left corner (full screen centres it)
};

// The layout for a window (the largest scale that fits the desktop's width
// and 90 % of its height, or requestedScale 1-4 cut to that) or for full screen (the
// desktop's size, the largest scale that fits, at most requestedScale).
// A desktop size below 640×480 counts as unknown: scale 1.
WindowLayout window_layout(int fullScreen, int requestedScale, int desktopW, int desktopH);
// The dialogs' whole scale on that desktop: the window's, for the reader's
// --scale (the launcher and Setup are as big on the screen as the page).
int window_dialog_scale(int desktopW, int desktopH);
// Sets the video mode for the desktop SDL reports (a window can be resized;
// a --scale that does not fit is cut, with a line on stderr); returns the
// surface the picture is drawn into (the video surface itself at scale 1 in
// a window, else a 640×480 surface of its format), null when the mode failed.
SDL_Surface* window_open(int depth, Uint32 flags, int requestedScale);
// The window manager resized the window: noted, and applied before the next
// frame (the page at the largest whole scale that fits, centred on black).
void window_resized(int width, int height);
void window_apply_resize();
// Ctrl+plus/minus: one scale up or down (within what fits the screen);
// step 0 (Ctrl+0): the scale the window opened with.
void window_step_scale(int step);
// F11: full screen at the desktop's size, or back to the window.
void window_toggle_fullscreen();
const WindowLayout& window_current_layout();
// A pointer position of the video surface in picture coordinates (clamped).
int window_picture_x(int x);
int window_picture_y(int y);
// Shows the (unlocked) picture: scaled into the video surface, then flipped.
void window_flip(SDL_Surface* picture);
// Shows only the given rectangles of the (unlocked) picture.
void window_update_areas(SDL_Surface* picture, const SDL_Rect* areas, int count);
// Frees the picture surface (at the end of the run).
void window_forget();

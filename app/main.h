// Start-up, engine settings, the event loop and screen presentation.
#pragma once

#include "gfx/gfx.h"
#include "music/msx.h"

#include <SDL.h>

struct EngineSetup {
    int useSimd;
    int useMmx;
    int fullScreen;
    int mouseSleepDelay;
    int scrollFadeTime;
    int doubleBuffered;
    int softCursor;
    int msxQuality;
    int useMsx;
    int startingTune;
    int surfacesInVram;
    int directXBlit;
    int bitsPerPixel;
    int player;          // 0 FMOD, 1 BASS; not stored in setup.cfg
};

extern EngineSetup engineSetup;

void setup_defaults(EngineSetup* setup);
// The music part of a setup, as msx_init takes it.
MsxSettings setup_music_settings(const EngineSetup& setup);
// Reads DATA/configs/setup.cfg over engineSetup and validates it; a plain
// setup.cfg among the reader's own files or beside data.rs wins over a copy
// in the issue.
void setup_load();
// Writes engineSetup (48 + 4 bytes) to the plain setup.cfg of the reader's
// own files, atomically: 1 saved; 0 failed, the old file kept.
int setup_save();
// setup_save of another record.
int setup_write(const EngineSetup* setup);
// Where setup_save writes.
const char* setup_saved_path();

struct MouseState {
    int x;
    int y;
    int button_bits;     // MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT while held
};

enum { MOUSE_BUTTON_LEFT = 1, MOUSE_BUTTON_RIGHT = 2 };

enum { PIXEL_FORMAT_32 = 0, PIXEL_FORMAT_RGB555 = 1, PIXEL_FORMAT_RGB565 = 2 };

// Created by start-up (null before and after the run).
extern MouseState* mouseState;
// The video-mode surface; never freed by the program.
extern SDL_Surface* screenSurface;
extern int pixelFormatCode;
extern Pix cursorPix;
// 1 while the controller has hidden the cursor.
extern int cursor_hidden;
// 1 once the first quit request has started the end cover.
extern int endCoverStarted;

// The reader's entry point (the executable's main calls it).
int orvane_main(int argc, char** argv);

// ---- Start-up steps ------------------------------------------------------

// Settings, summary, window, MouseState, KeyDefs and the controller's init.
void main_start();
// The controller's shutdown, then everything main_start created; the
// archive is closed.
void main_finish();

void setup_print_summary();
Uint32 main_video_mode_flags();
// The pixel-format code for the configured depth and the screen's masks;
// every mismatch is a fatal stop.
int main_pixel_format_code(int depth, Uint32 redMask, Uint32 greenMask, Uint32 blueMask);

// One pass of the event loop: takes one event, or runs a frame when none is
// waiting. Returns 0 when the loop must end. main_event_loop_reset starts the
// quit protocol afresh (playing, no request).
int main_event_loop_pass();
void main_event_loop_reset();

// ---- Presentation --------------------------------------------------------

// Copies or converts image to the screen at (x, y), software cursor, flip.
void present_pix(const Pix* image, int x, int y);
// Blits a 32-bit surface to the screen, software cursor, flip.
void present_surface(SDL_Surface* surface);
// The keyed cursor blit into the locked screen.
void draw_cursor(const Pix* image, int x, int y, SDL_Surface* screen);
void mouse_cursor_hide();
void mouse_cursor_show();

// SIGINT/SIGTERM: handled at the next loop pass or presentation, where the
// temporary files are removed before the process ends.
void main_install_signal_handlers();
void main_check_signal();
// While the launcher and setup dialogs wait for the user (1 on, 0 off): a
// noted signal closes them, and the end of the program then dies by it.
void main_watch_signals_in_dialogs(int on);

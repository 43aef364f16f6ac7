// Start-up, engine settings, the event loop and screen presentation.
#pragma once

#include "base/host.h"
#include "base/setup.h"
#include "gfx/gfx.h"
#include "music/msx.h"

#include <SDL.h>

#include <string>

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
// The same as a person reads it in a note: "setup.cfg" beside data.rs, else
// the whole path with the home folder as "~".
std::string setup_saved_shown_path();

enum { PIXEL_FORMAT_32 = 0, PIXEL_FORMAT_RGB555 = 1, PIXEL_FORMAT_RGB565 = 2 };

extern int pixelFormatCode;
extern Pix cursorPix;
// 1 while the controller has hidden the cursor.
extern int cursor_hidden;
// 1 once the first quit request has started the end cover.
extern int endCoverStarted;
// The wall clock in microseconds (CLOCK_REALTIME) when the launcher's START
// let the reader go on, and just after its first presentation (0 before).
extern long long startAcceptedUs;
extern long long firstPresentUs;
long long main_realtime_us();
// Presentations (flips and rectangle updates) since the start of the process.
long main_presentations();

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

// Hands the presentation below to the controller (present_pix and the
// other calls of base/host.h).
void main_install_presentation();
// The keyed cursor blit into the locked screen.
void draw_cursor(const Pix* image, int x, int y, SDL_Surface* screen);

// SIGINT, SIGTERM, SIGHUP: handled at the next loop pass or presentation,
// where the temporary files are removed before the process ends by the
// signal; a reader stuck elsewhere is ended by a watchdog within a second,
// its private folder removed. Installing again in a forked child is fine.
void main_install_signal_handlers();
void main_check_signal();
// While the launcher and setup dialogs wait for the user (1 on, 0 off): a
// noted signal closes them, and the end of the program then dies by it.
void main_watch_signals_in_dialogs(int on);

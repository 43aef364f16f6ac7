// The magazine controller as start-up, the live preview and magtool see it:
// the key bindings, the run's modes, the article shown, the panel set and
// the rule for opening documents. Its state and steps are in
// magazine_local.h.
#pragma once

#include "shell/magazine_names.h"

#include <SDL.h>

#include <functional>

struct Art;
struct Panel;

// ---- Key bindings -------------------------------------------------------

enum { KEYDEFS_SLOTS = 24, KEYDEFS_CAPTURE_QUEUE = 64, CAPTURE_SHIFTED = 0x10000 };

// One object, created by start-up with new; the operations below act on it.
struct KeyDefs {
    int flags[KEYDEFS_SLOTS];  // 1 from a slot key's press until its release or a take
    int capture;               // 1 while the search panel takes the keyboard
    int captured_key;
    int captured_down;
    int capture_cancelled;     // 1 after the quit key was pressed in capture mode
    // Presses seen in capture mode, oldest first, so typing quicker than
    // the frames loses nothing: SDL key code | CAPTURE_SHIFTED, and the
    // character each typed (SDL's keysym.unicode, 0 when none).
    int capture_queue[KEYDEFS_CAPTURE_QUEUE];
    unsigned capture_characters[KEYDEFS_CAPTURE_QUEUE];
    int capture_queued;
    KeyDefs();                 // keydefs_init
};

void keydefs_init(KeyDefs* keys);
// The run's bindings: created by start-up (new KeyDefs, so the constructor
// reads the key table), deleted at its end; the operations below act on them
// and do nothing while there are none.
KeyDefs* keydefs_create();
void keydefs_destroy();
KeyDefs* keydefs_current();
// The scan code the key table binds to slot (0: unbound).
int keydefs_slot_key(int slot);
void keydefs_handle_event(const SDL_Event* event);
int keydefs_held(int slot);
int keydefs_take(int slot);
int keydefs_take_quit();
// 1 when the key of the event is bound to a slot by the key table (such a
// key keeps the meaning over the reader's own fallback keys).
int keydefs_event_bound(const SDL_Event* event);
// 1 while any slot's flag is set (a key held, or pressed and not yet taken).
int keydefs_any_set();
void keydefs_request_quit();
void keydefs_capture_on();
void keydefs_capture_off();
// In capture mode the quit key closes the typing instead of quitting: 1 once
// after such a press (then cleared).
int keydefs_take_capture_cancel();
// The oldest press of capture mode not yet taken: its SDL key code, with
// CAPTURE_SHIFTED when Shift was held, and in *character what it typed (0
// when nothing; capture mode asks SDL for the characters); -1 when there is
// none.
int keydefs_take_captured_press(unsigned* character);
// The PC set-1 scan code of an X11 key code (what SDL 1.2 reports under X).
int keydefs_translate_scancode(int code);

// ---- Life cycle ---------------------------------------------------------

// What start-up asks of magazine_run: the init, one frame (then
// msx_update), the shutdown. Any other mode does nothing.
enum MagazineMode { MAGAZINE_INIT = 1, MAGAZINE_FRAME = 2, MAGAZINE_SHUTDOWN = 3 };
void magazine_run(int mode);
// Starts loading what the first frame needs from the issue (the font list,
// the first panel, the first article), after first (may be empty), on a
// second thread while the window opens; the init takes it over, and stops
// with the loads' stop as it would have stopped had they run in it. Until
// then the caller uses no issue file and no magazine call.
// SDL's clock must run (SDL_Init(0)): the panels read it.
void magazine_preload_start(std::function<void()> first);
// Waits for those loads; raises their stop, if any, on this thread.
void magazine_preload_finish();
// The frame statistics line of the last shutdown ("STATS: Beg[...] ..."),
// empty before one.
const char* magazine_stats_line();
// 1 before the init goes straight to the magazine, past the begin cover.
void magazine_set_skip_begin_cover(int skip);
// The window took another video mode (a resize, a scale, full screen):
// screenSurface is new; the next frame is composed whole into it.
void magazine_screen_changed();
// A key or a click during the begin cover: the next frame goes straight to
// the dissolve into the magazine (nothing after the cover is finished).
void magazine_skip_begin_cover_now();
// A fallback key asked for the search box: it opens in the next frame.
void magazine_open_search();
// The event loop handed an event on: the next frames are composed whole. A
// frame with nothing new to show (no input, no cover, no animation step, no
// caption or cursor change) is neither composed nor presented; one in which
// only a panel animation moves redraws and presents just its rectangles.
void magazine_note_input();
// 1: every frame is composed whole and presented, as before the redraw rule
// (the benchmarks' reference, and the tests' for identical pixels).
void magazine_set_compose_every_frame(int on);

// ---- Article loading (the live preview takes it over) ---------------------

// Loads the named article into a new Art. The default is art_load, whose
// failures stop the reader; the preview's loader shows them on the page.
typedef Art* (*ArticleLoader)(const char* name);
void magazine_set_article_loader(ArticleLoader loader);
// The article the init opens (default DATA/arts/index.art); set before the init.
void magazine_set_first_article(const char* name);
// Resuming, for the reader's own runs: read 1 opens the place resume.cfg
// keeps (the article, its page, the link selection, the panel) instead of
// the front page, which then lies one "back" away; keep 1 writes the place
// there whenever the article changes and when the magazine ends. Both 0 by
// default (the preview, magtool and the tests leave no file).
void magazine_set_resume(int read, int keep);
// Writes the place now (the end of the run by a signal).
void magazine_save_place();
// Puts art in place of the current article at the same scroll position.
void magazine_replace_article(Art* art);
// Ctrl+C: the article's text, as F4 exports it, on the X clipboard
// (CLIPBOARD and PRIMARY), only the lines selected when there are; the
// caption says "Copied N lines". 1 when copied.
int magazine_copy_article();
// The left button at a point of the picture, with the pointer moving while
// it is held, then released: a drag over the article's text selects whole
// source lines (shown inverted) and puts them, as F4 exports them, on
// PRIMARY. A press ends the selection shown; a press on a link is the link's.
void magazine_select_press(int x, int y);
void magazine_select_motion(int x, int y);
void magazine_select_release(int x, int y);
// The article shown and its resource name (null and "" outside a run).
Art* magazine_current_article();
const char* magazine_current_article_name();

// ---- Panel configuration ------------------------------------------------

// panels.txt names at most this many panels.
enum { MAX_PANELS = 7 };
// Reads DATA/configs/panels.txt and every panel file into the slots.
void magazine_panels_load();
// What the reader does instead: the list and the first panel only (what the
// first frame needs). Each other panel is made from its file when it is
// shown and freed when it is left (its buttons and chains go on where they
// were when it comes back), so one panel is kept at a time.
void magazine_panels_load_first();
// 0: the init makes every panel at once (magazine_panels_load) and keeps
// them all, as the reference for the tests; 1 (the default): on demand.
void magazine_set_panels_on_demand(int on);
// Makes the slot's panel the current one (made now when it is not kept),
// freeing the one left; null for a slot the list does not have.
Panel* magazine_panel_enter(int slot);
// The panel in slot (0 ...), null when the slot is empty.
Panel* magazine_panel(int slot);

// ---- Opening documents ---------------------------------------------------

// Why an "EXE:" argument is not opened, or null when it may be: a plain file
// name (no separator, no "..") of a regular file in folder, or an http://,
// https:// or mailto: address. The text lives until the next call.
const char* magazine_shell_refusal(const char* text, const char* folder);

// ---- The wheel ---------------------------------------------------------------

// Mouse wheel notches (positive: towards the end); each scrolls three lines
// in the next view command.
void magazine_wheel(int notches);

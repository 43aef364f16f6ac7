// The magazine controller: the open issue through init, frames and shutdown;
// key bindings; the panel set; view commands and page transitions;
// navigation and actions.
#pragma once

#include "gfx/gfx.h"
#include "shell/magazine_names.h"

#include <SDL.h>


struct Art;
struct Panel;
struct BitFont;
struct TtfEngine;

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
    // the frames loses nothing: SDL key code | CAPTURE_SHIFTED.
    int capture_queue[KEYDEFS_CAPTURE_QUEUE];
    int capture_queued;
    KeyDefs();                 // keydefs_init
};

extern KeyDefs* keyDefs;
extern int keyTable[KEYDEFS_SLOTS];

void keydefs_init(KeyDefs* keys);
void keydefs_handle_event(const SDL_Event* event);
int keydefs_held(int slot);
int keydefs_take(int slot);
int keydefs_take_quit();
void keydefs_request_quit();
void keydefs_capture_on();
void keydefs_capture_off();
// In capture mode the quit key closes the typing instead of quitting: 1 once
// after such a press (then cleared).
int keydefs_take_capture_cancel();
// The oldest press of capture mode not yet taken: its SDL key code, with
// CAPTURE_SHIFTED when Shift was held; -1 when there is none.
int keydefs_take_captured_press();
// The PC set-1 scan code of an X11 key code (what SDL 1.2 reports under X).
int keydefs_translate_scancode(int code);

// ---- Controller state ---------------------------------------------------

enum { ARTICLE_STACK_SIZE = 128, MAX_PANEL_SLOTS = 8, MAX_PANELS = 7 };

struct ArticleStackEntry {
    int view[2];          // scroll position, right column offset
    int selection;
    int line_scrolled;
    char name[1024];
};

struct Magazine {
    // Video and drawing
    Pix frame;
    Pix previous_frame;
    Pix8 plasma;
    SDL_Surface* back_surface;
    int surface_locked;
    int presented;
    int cursor_wake_blocked;
    // Set by a failed magazine_video_lock: the rest of the frame (any animation in
    // progress, the later steps and the presentation) is abandoned. Steps
    // test it after anything that presents and locks again.
    int frame_abandoned;
    Uint32 stats_start;
    int stats_frames;
    BitFont* bitfont;
    TtfEngine* ttf_engine;

    // Article and navigation
    Art* article;
    char article_name[1024];
    int saved_view[2];
    int link_selection;
    int line_scrolled;
    ArticleStackEntry article_stack[ARTICLE_STACK_SIZE];
    int stack_depth;
    char pending_article[1024];
    int search_active;
    char current_action[4096];
    char action_text[4096];

    // Panels and view
    Panel* panels[MAX_PANEL_SLOTS];
    int panel_count;
    Panel* current_panel;
    int current_panel_index;
    int dissolve_pending;
    int view_command;       // a ViewCommand
    int transition_style;   // a TransitionStyle
    int last_mouse_x;
    int last_mouse_y;
    int mouse_awake;
    Uint32 last_mouse_activity;
    int selection_reset;

    // Feedback and the wheel
    char saying[256];         // what magazine_say shows in the caption box
    Uint32 saying_since;      // ticks it was said; the text shows for two seconds
    int wheel_notches;        // turned since the last view command: + down, - up
};

extern Magazine magazine;

// ---- Life cycle ---------------------------------------------------------

// 1 init, 2 one frame (then msx_update), 3 shutdown; anything else nothing.
void magazine_run(int mode);
void magazine_init();
void magazine_frame();
void magazine_shutdown();
// The frame statistics line of the last shutdown ("STATS: Beg[...] ..."),
// empty before one.
const char* magazine_stats_line();
// Set by start-up before the init: 1 goes straight to the magazine.
extern int skipBeginCover;

// ---- Article loading (the live preview takes it over) ---------------------

// Loads the named article into a new Art. The default is art_load, whose
// failures stop the reader; the preview's loader shows them on the page.
typedef Art* (*ArticleLoader)(const char* name);
void magazine_set_article_loader(ArticleLoader loader);
Art* magazine_load_article(const char* name);
// The article the init opens (default DATA/arts/index.art); set before the init.
void magazine_set_first_article(const char* name);
// Puts art in place of the current article at the same scroll position.
void magazine_replace_article(Art* art);
// Presents frame once (in surface-blit mode at most once until presented is
// cleared again); counts the presentation.
void magazine_present_frame();

// ---- Panel configuration ------------------------------------------------

// Reads DATA/configs/panels.txt and the panel files into the slots.
void magazine_panels_load();

// ---- Navigation and actions ---------------------------------------------

void magazine_open_article(const char* name);
// Opens a document with the desktop's opener (xdg-open), not waiting for it,
// when magazine_shell_refusal allows it; otherwise says why in the caption box.
void magazine_shell_open(const char* text);
// Why an "EXE:" argument is not opened, or null when it may be: a plain file
// name (no separator, no "..") of a regular file in folder, or an http://,
// https:// or mailto: address. The text lives until the next call.
const char* magazine_shell_refusal(const char* text, const char* folder);

// ---- Feedback and the wheel ------------------------------------------------

// Shows text in the caption box for two seconds (nothing without a caption box).
void magazine_say(const char* text);
// Hands the caption boxes what is being said this frame.
void magazine_say_refresh();
// Mouse wheel notches (positive: towards the end); each scrolls three lines
// in the next view command.
void magazine_wheel(int notches);
// Scrolls the view by the notches turned since the last call.
void magazine_wheel_scroll();

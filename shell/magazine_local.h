// The controller's state and the steps its own units share (the frame, the
// view commands, navigation, feedback); not for callers outside shell/. The
// shell's tests and benchmarks read the state through it.
#pragma once

#include "gfx/gfx.h"
#include "shell/magazine.h"

#include <functional>
#include <string>

struct BitFont;
struct TtfEngine;

// ---- Controller state ---------------------------------------------------

enum { ARTICLE_STACK_SIZE = 128, MAX_PANEL_SLOTS = MAX_PANELS + 1 };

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
    int back_is_screen;       // back_surface is the screen (the frame drawn straight into it)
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

    // Line scrolling: one line on a press, then after a delay a steady repeat
    int line_lines;           // lines the next line command moves (1 and up)
    int repeat_direction;     // +1 down, -1 up, 0 no line key or button held
    int repeat_by_button;     // the held line is a panel button's, not a key's
    Uint32 repeat_since;      // ticks of the press
    int repeat_done;          // lines moved since the press

    // The redraw rule
    int recompose;            // frames still to compose whole after input (2 after an event)

    // What start-up leaves for the frames after the first presentation
    int music_started;        // msx_init done
    int tune_pending;         // the starting tune waits for the music back end
    int search_started;       // search_init done
};

extern Magazine magazine;

// ---- Life cycle and frames -------------------------------------------------

void magazine_init();
void magazine_frame();
void magazine_shutdown();
Art* magazine_load_article(const char* name);
// Presents frame once (in surface-blit mode at most once until presented is
// cleared again); counts the presentation.
void magazine_present_frame();
// How long a caption note shows.
enum { SAY_MILLISECONDS = 2000 };
// Shows text in the caption box for two seconds (nothing without a caption box).
void magazine_say(const char* text);
// Hands the caption boxes what is being said this frame.
void magazine_say_refresh();
// Scrolls the view by the notches turned since the last call.
void magazine_wheel_scroll();

// Copies frame into previous_frame, the picture a dissolve starts from; it
// is made for the dissolve and freed after it.
void magazine_keep_previous_frame();
void magazine_drop_previous_frame();
// Presents only the areas of frame (the rest of the screen holds it already);
// counts the presentation.
void magazine_present_areas(const SDL_Rect* areas, int count);

// 1 when frame may be drawn into; 0 (and frame_abandoned set) when the back
// surface cannot be locked.
int magazine_video_lock();

// What start-up leaves until the first picture is shown: the music back end
// (and the starting tune), the plasma (without the begin cover) and the
// search engine. The frames after the first presentation take one a frame;
// each is done at once when something needs it before.
void magazine_need_music();
void magazine_need_plasma();
void magazine_need_search();

// ---- View commands and page transitions ---------------------------------

// A held line key or button: the first line at once, the next after this
// delay, then one every LINE_REPEAT_MS (20 lines a second).
enum { LINE_REPEAT_DELAY_MS = 400, LINE_REPEAT_MS = 50 };

void magazine_check_pointer_activity();
void magazine_run_view_command();
void magazine_choose_view_command();
// toWorkImage 0: the screen; 1: work image imageIndex; 2: only what the
// drawing does to the article (panel_test_article).
void magazine_draw_view(DrawKind kind, int toWorkImage, int imageIndex);
// The toWorkImage of a cross-fade's new view, and one step of the fade.
int magazine_fade_target();
void magazine_fade_step(float t);
void magazine_animate_page_turn(const int oldView[2], float oldFraction);
void magazine_animation_step_tail(float oldFraction, float t);
// The one timed loop of every animation: frame(t, step) from t = 0.01 until
// duration milliseconds have passed, each step presenting one picture; it
// ends early when frame returns 0 (the frame was abandoned).
void magazine_animate(int duration, const std::function<int(float t, int step)>& frame);
// Panel animation steps, each followed by the decor and the presentation.
void magazine_animate_panel(const std::function<void(float t)>& step, float oldFraction,
                            int duration);

// ---- Navigation and actions ---------------------------------------------

// Loads the article; null when a stop ended the load (nothing said).
Art* magazine_try_load_article(const char* name);
// The init's first article when resume.cfg holds a place that still exists:
// it is loaded and shown, the front page one step back; 1 done, 0 when the
// front page opens as usual.
int magazine_resume_place(const char* frontPage);
// After the begin cover's dissolve into a resumed place: "Continue reading".
void magazine_resume_note();
// Opens the article, remembering the current one; an article that cannot be
// opened or parsed leaves everything as it was and says why in the caption.
void magazine_open_article(const char* name);
// That caption: "Cannot open NAME", or "NAME:LINE: message" for a stop whose
// subject ("FILE: REASON") names the file; folders are left out.
std::string magazine_article_failure_note(const std::string& name, const std::string& stopText,
                                          const std::string& subject);
// Opens a document with the desktop's opener (xdg-open), not waiting for it,
// when magazine_shell_refusal allows it; otherwise says why in the caption box.
void magazine_shell_open(const char* text);
void magazine_stack_push();
void magazine_stack_pop();
void magazine_go_back();
// The frame steps after the view command (back ... next panel), in order.
void magazine_actions();

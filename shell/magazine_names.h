// Names of the controller's numbered things that authors write down: the 24
// key slots of keydefs.cfg and the panel buttons' action codes. One list
// each gives the enum, the names that `magtool keys` reads and writes, and
// the reference text of `magtool help files`.
#pragma once

// X(enum name, slot name, query kind, command)
#define KEY_SLOT_LIST(X)                                                              \
    X(SLOT_QUIT, "quit", "one-shot", "quit (the first press starts the end cover)")  \
    X(SLOT_ACTIVATE, "activate", "one-shot", "activate the hovered or selected link") \
    X(SLOT_UNUSED, "unused", "-", "none: tracked but never asked")                   \
    X(SLOT_LINE_UP, "line_up", "held", "line up")                                     \
    X(SLOT_PAGE_DOWN, "page_down", "one-shot", "page down")                           \
    X(SLOT_LINE_DOWN, "line_down", "held", "line down")                               \
    X(SLOT_PAGE_UP, "page_up", "one-shot", "page up")                                 \
    X(SLOT_NEXT_LINK, "next_link", "one-shot", "select the next link")                \
    X(SLOT_PREVIOUS_LINK, "previous_link", "one-shot", "select the previous link")    \
    X(SLOT_HOME, "home", "held", "first page")                                        \
    X(SLOT_END, "end", "held", "last page")                                           \
    X(SLOT_STYLE, "style", "one-shot", "next page transition style")                  \
    X(SLOT_NEXT_PANEL, "next_panel", "one-shot", "next panel")                        \
    X(SLOT_HELP, "help", "one-shot", "open the help article")                         \
    X(SLOT_SEARCH, "search", "one-shot", "open the search panel")                     \
    X(SLOT_BACK, "back", "one-shot", "back to the previous article")                  \
    X(SLOT_PAGE_UP_2, "page_up_2", "one-shot", "page up (second key)")                \
    X(SLOT_PAGE_DOWN_2, "page_down_2", "one-shot", "page down (second key)")          \
    X(SLOT_PREVIOUS_TUNE, "previous_tune", "one-shot", "previous tune")               \
    X(SLOT_NEXT_TUNE, "next_tune", "one-shot", "next tune")                           \
    X(SLOT_PAUSE, "pause", "one-shot", "pause or resume the music")                   \
    X(SLOT_EXPORT, "export", "one-shot", "export the article's text")                 \
    X(SLOT_SILENCE, "silence", "one-shot", "music command +SILENCE")                  \
    X(SLOT_PLAYLIST, "playlist", "one-shot", "music command +PLIST")

#define KEY_SLOT_ENUM(id, name, query, command) id,
// The key slots in keydefs.cfg order (slot 0 first).
enum KeySlot { KEY_SLOT_LIST(KEY_SLOT_ENUM) SLOT_COUNT };
#undef KEY_SLOT_ENUM

struct KeySlotName {
    KeySlot slot;
    const char* name;     // "line_down": the enum name without SLOT_, in lower case
    const char* query;    // "held", "one-shot" or "-"
    const char* command;  // what the controller does with it
};

// SLOT_COUNT entries in slot order.
extern const KeySlotName kKeySlotNames[SLOT_COUNT];

// The slot of a name (exact, lower case), or -1.
int keyslot_find(const char* name);

// X(enum name, code, what a left click on the button does)
#define BUTTON_ACTION_LIST(X)                                              \
    X(ACTION_QUIT, 1, "quit (the first request starts the end cover)")     \
    X(ACTION_HELP, 2, "open the help article")                             \
    X(ACTION_NEXT_TUNE, 3, "next tune")                                    \
    X(ACTION_PREVIOUS_TUNE, 4, "previous tune")                            \
    X(ACTION_LINE_UP, 5, "line up")                                        \
    X(ACTION_LINE_DOWN, 6, "line down")                                    \
    X(ACTION_PAGE_UP, 7, "page up")                                        \
    X(ACTION_PAGE_DOWN, 8, "page down")                                    \
    X(ACTION_TUNE_0, 9, "play tune 0 of msx.txt")                          \
    X(ACTION_TUNE_1, 10, "play tune 1 of msx.txt")                         \
    X(ACTION_TUNE_2, 11, "play tune 2 of msx.txt")                         \
    X(ACTION_TUNE_3, 12, "play tune 3 of msx.txt")                         \
    X(ACTION_SILENCE, 13, "music off (+SILENCE)")                          \
    X(ACTION_PLAYLIST, 14, "playlist mode (+PLIST)")

#define BUTTON_ACTION_ENUM(id, code, meaning) id = code,
// Panel button action codes (0 and codes above 14 do nothing).
enum ButtonAction { BUTTON_ACTION_LIST(BUTTON_ACTION_ENUM) };
#undef BUTTON_ACTION_ENUM

struct ButtonActionName {
    ButtonAction action;
    const char* meaning;
};

enum { BUTTON_ACTION_COUNT = 14 };
// Codes 1 to 14 in order.
extern const ButtonActionName kButtonActionNames[BUTTON_ACTION_COUNT];

// The view command the next frame runs, chosen from the keys and the
// scrolling buttons (Magazine::view_command).
enum ViewCommand {
    VIEW_IDLE = 1,
    VIEW_LINE_DOWN = 2,
    VIEW_LINE_UP = 3,
    VIEW_PAGE_DOWN = 4,
    VIEW_PAGE_UP = 5,
    VIEW_NEXT_LINK = 6,
    VIEW_PREVIOUS_LINK = 7,
    VIEW_HOME = 8,
    VIEW_END = 9
};

// Page transition styles (Magazine::transition_style); the style key steps
// instant, plasma, fade, slide, wipe and round again.
enum TransitionStyle { STYLE_INSTANT = 1, STYLE_PLASMA = 2, STYLE_SLIDE = 3, STYLE_FADE = 4, STYLE_WIPE = 5 };

// How magazine_draw_view places the keyboard selection while the pointer sleeps.
enum DrawKind {
    DRAW_NO_SELECTION = 1,  // no keyboard selection is drawn
    DRAW_SELECT_FIRST = 2,  // the first visible link (after a page up or home)
    DRAW_SELECT_LAST = 3,   // the last visible link (after a page down or end)
    DRAW_KEEP_SELECTION = 4 // the selection kept within the visible links
};

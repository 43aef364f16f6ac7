// Names of the controller's numbered things that authors write down: the 24
// key slots of keydefs.cfg. One list gives the enum, the slot names that
// `magtool keys` reads and writes, and the reference text of `magtool help`.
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

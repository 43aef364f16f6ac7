// Keyword search over the searchable articles: the search panel,
// the typed query and the generated result articles.
#pragma once

#include "gfx/gfx.h"

// The query holds at most 60 characters; in a UTF-8 issue a character takes
// up to 4 bytes.
enum { SEARCH_NAME_SIZE = 1024, SEARCH_QUERY_MAX = 60, SEARCH_QUERY_SIZE = SEARCH_QUERY_MAX * 4 + 1 };

struct GlyphSet;

// One article of search.lst with the header texts found in it.
struct SearchEntry {
    char name[SEARCH_NAME_SIZE];
    char* title;      // owned, or null when the article has no such tag
    char* author;
    char* keywords;
    SearchEntry* next;
};

struct SearchEngine {
    Pix picture;                         // DATA/panels/search.jpg
    int panelX, panelY;                  // where the picture is drawn
    int textX, textY;                    // the query's first cell and baseline
    SearchEntry* entries;                // newest first: the last line of search.lst leads
    char query[SEARCH_QUERY_SIZE];       // in the encoding
    int queryLength;                     // bytes
    GlyphSet* face;                      // a UTF-8 issue's query face, made at its first drawing
    int faceTried;
    int active;                          // 1 while a query is being typed
    int resultCounter;                   // number of the next result page to try
    char note[128];                      // why the last search wrote no page; "" when it did
};

extern SearchEngine searchEngine;

// Loads the panel, search.txt and every article of search.lst with its
// header tags. Every failure is a fatal stop (unit search).
void search_init();
// One key press typed while the box is open: its SDL key code, 1 when Shift
// was held, and the character the keyboard's layout and input method made of
// it (SDL's keysym.unicode; 0 when none). A character from U+00A0 on is what
// the press types (as UTF-8 in a UTF-8 issue; in a Latin-1 issue only up to
// U+00FF, as its byte); otherwise the key code is, with the US layout's Shift.
struct SearchPress {
    int code;
    int shifted;
    unsigned character;
};

// What the controller hands each frame of search mode: the presses captured
// since the last frame, oldest first, and 1 when the quit key asked to close
// the box. The controller captures the keys while the box is open.
struct SearchInput {
    const SearchPress* presses;
    int count;
    int cancel;
};

// One frame of search mode: edits the query from the presses and the SDL key
// state, draws the panel and the query into frame (the bitmap font; in a
// UTF-8 issue the first face of fonts.txt, with the characters it lacks from
// the faces that have them); on Return writes the result article,
// puts its name into resultName (SEARCH_NAME_SIZE bytes) and sets
// *searchActive to 0; a cancel closes the box (*searchActive 0, no search).
// A page that cannot be written leaves resultName empty and says why in
// searchEngine.note, for the caption.
void search_frame(const SearchInput& input, char* resultName, int* searchActive, Pix* frame);
void search_done();

// Captures the AUTHOR, TITLE and KEYWORDS tags of one line of an article
// into the entry; a tag without "<#END#>" before the line ends stops with
// "Broken !".
void search_scan_line(SearchEntry* entry, const char* line);
// Frees the entry's header texts.
void search_entry_clear(SearchEntry* entry);

// 0 ... 3: how many of the searched fields contain the term. "a:", "t:" and
// "k:" restrict the search to author, title or keywords.
int search_score(const SearchEntry* entry, const char* query);
// 1 when term occurs in text with A-Z matching a-z; 0 for a null text or an
// empty term.
int search_contains_nocase(const char* text, const char* term);

// What the ui units ask of the units around them: the article view drawn in
// a panel's band and caption and the begin cover's tune. The real calls are the default; a test hands in its own record to
// see exactly what a panel or cover asked for, without linking tricks.
#pragma once

struct Art;
struct ArtDrawKey;
struct Pix;

struct UiCalls {
    void (*art_render)(Art* art, int x0, int detectHover, int draw, int drawRight);
    void (*art_draw_caption)(Art* art, int x, int y, Pix* target);
    void (*art_draw_caption_text)(Art* art, const char* text, int x, int y, Pix* target);
    int (*art_caption_descent)(const Art* art);
    float (*art_scroll_fraction)(const Art* art);
    void (*msx_play)(const char* name);
    // Width of a text in the caption's face; null: notes are drawn as they are.
    int (*art_caption_text_width)(Art* art, const char* text);
    // What the article's drawing at x0 shows; null: a panel draws its band
    // afresh every time instead of keeping it while it shows the same.
    ArtDrawKey (*art_draw_key)(const Art* art, int x0);
};

// The calls in use.
const UiCalls& ui_calls();

// Uses calls from now on (copied); nullptr goes back to the real ones.
void ui_calls_use(const UiCalls* calls);

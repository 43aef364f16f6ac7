// Recording fakes of the units the panel unit calls.
#include "ui_support.h"

#include "articles/art.h"
#include "music/msx.h"
#include "shell/magazine.h"

FakeLog fakeLog;
Magazine magazine;

// Assigning a fresh log also drops the configured answers, such as captionDescent and
// scrollFraction, so a test sets those after the reset.
void fake_reset() { fakeLog = FakeLog(); }

Art* fake_art_new() { return new Art(); }
void fake_art_delete(Art* art) { delete art; }

void art_set_pointer(Art* art, int x, int y)
{
    art->pointerX = x;
    art->pointerY = y;
}

// Keeps its own copy of the Pix and points view at that copy, so the caller's variable need not
// outlive the call.
void art_set_view(Art* art, const Pix* view)
{
    art->viewPix = *view;
    art->view = &art->viewPix;
}

void art_render(Art* art, int x0, int detectHover, int draw, int drawRight)
{
    // Takes scroll, offset and view as they stand at the call, so later changes to the article
    // leave the record alone.
    fakeLog.renders.push_back({x0, detectHover, draw, drawRight, art->scroll,
                               art->rightColumnOffset, art->viewPix.pixels, art->viewPix.width,
                               art->viewPix.height});
}

void art_draw_caption(Art*, int, int y, Pix* target)
{
    fakeLog.captionY = y;
    // Marks pixel (1, 1), so the target must be at least 2 by 2.
    target->pixels[target->width + 1] = fakeLog.captionColour;
}

void art_draw_caption_text(Art*, const char* text, int, int y, Pix* target)
{
    fakeLog.captionY = y;
    fakeLog.captionText = text;
    target->pixels[target->width + 1] = fakeLog.captionColour;
}

int art_caption_descent(const Art*) { return fakeLog.captionDescent; }

float art_scroll_fraction(const Art*) { return fakeLog.scrollFraction; }

void art_get_scroll(const Art* art, int view[2])
{
    view[0] = art->scroll;
    view[1] = art->rightColumnOffset;
}

void art_set_scroll(Art* art, const int view[2])
{
    art->scroll = view[0];
    art->rightColumnOffset = view[1];
}

void msx_play(const char* name) { fakeLog.played.push_back(name); }

void keydefs_request_quit() { fakeLog.quitRequests++; }

#include "support/ui_harness.h"

#include "articles/art.h"
#include "platform/sdl.h"
#include "support/files.h"
#include "support/pictures.h"
#include "ui/ui_calls.h"

#include <gtest/gtest.h>

namespace support {

UiCallLog uiLog;

// ---- Recorders ------------------------------------------------------------------

static void record_render(Art* art, int x0, int detectHover, int draw, int drawRight)
{
    // Only the address of the view image is kept, not its pixels: it can be compared later, but
    // not read once that image is freed.
    uiLog.renders.push_back({x0, detectHover, draw, drawRight, art->scroll, art->rightColumnOffset,
                             art->viewPix.pixels, art->viewPix.width, art->viewPix.height});
}

static void record_caption(Art*, int, int y, Pix* target)
{
    uiLog.captionY = y;
    target->pixels[target->width + 1] = uiLog.captionColour;
}

static void record_caption_text(Art*, const char* text, int, int y, Pix* target)
{
    uiLog.captionY = y;
    uiLog.captionText = text;
    target->pixels[target->width + 1] = uiLog.captionColour;
}

static int answer_caption_descent(const Art*) { return uiLog.captionDescent; }

static float answer_scroll_fraction(const Art*) { return uiLog.scrollFraction; }

static void record_play(const char* name) { uiLog.played.push_back(name); }

// Counts bytes, not characters: with captionCharWidth 8, "abc" is 24 pixels wide and a two-byte
// UTF-8 character 16.
static int answer_caption_width(Art*, const char* text) { return uiLog.captionCharWidth * (int)strlen(text); }

void record_ui_calls()
{
    // Static, so that the address handed to ui_calls_use stays good after the return.
    static const UiCalls recorders = {record_render,          record_caption,         record_caption_text,
                                      answer_caption_descent, answer_scroll_fraction, record_play,
                                      answer_caption_width,   nullptr};  // every band drawn afresh
    uiLog = UiCallLog();
    ui_calls_use(&recorders);
}

Art* article_new() { return new Art(); }

void article_delete(Art* art)
{
    art_free(art);
    delete art;
}

// ---- Clock ----------------------------------------------------------------------

uint32_t fakeNow = 0;

static Uint32 fake_ticks() { return fakeNow; }

void use_fake_clock()
{
    fakeNow = 0;
    sdl().SDL_GetTicks = fake_ticks;
}

// ---- Pictures ---------------------------------------------------------------------

// Every pixel a literal code (see literal_gif).
void write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& px)
{
    // A failed ASSERT leaves only this helper; the test is marked failed, but its caller runs on.
    ASSERT_TRUE(write_file(path, literal_gif(width, height, px, "87a", 200))) << path;
}

void write_text(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(write_file(path, text)) << path;
}

void make_pix(Pix* pix, int width, int height, uint32_t colour)
{
    pix_alloc(pix, width, height);
    for (int i = 0; i < width * height; i++)
        pix->pixels[i] = colour;
}

uint32_t pixel(const Pix& pix, int x, int y) { return pix.pixels[(size_t)y * pix.width + x]; }

// The base class has already entered the new directory when the body runs, so the relative name
// lands there.
TempCwd::TempCwd() : TempDir("orvane_ui"), dir(path()), old(previous())
{
    // An archive without entries: every name falls back to the plain file.
    write_text("data.rs", "");
}

}  // namespace support

// Test support for the panel unit: recording fakes of the units it calls,
// small picture writers, a temporary working directory and a fake clock.
#pragma once

#include "gfx/gfx.h"
#include "../support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

struct Art;

// ---- Fakes (fakes.cpp) ---------------------------------------------------------

struct RenderCall {
    int x0, detectHover, draw, drawRight;
    int scroll, rightColumnOffset;     // the view position at the call
    uint32_t* viewPixels;
    int viewWidth, viewHeight;
};

struct FakeLog {
    std::vector<RenderCall> renders;
    std::vector<std::string> played;   // msx_play names
    int quitRequests = 0;
    int captionY = -1;                 // the caption's baseline
    int captionDescent = 0;            // what art_caption_descent answers
    std::string captionText;           // "" for the article's caption, else the text drawn
    float scrollFraction = 0;          // what art_scroll_fraction answers
    uint32_t captionColour = 0x123456; // drawn at (1, 1) of the caption image
};

extern FakeLog fakeLog;
void fake_reset();
Art* fake_art_new();
void fake_art_delete(Art* art);

// ---- Clock -------------------------------------------------------------------

extern uint32_t fakeNow;
void use_fake_clock();

// ---- Pictures ------------------------------------------------------------------

// width x height pixels, row-major; colours 0x00RRGGBB.
void write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& px);
void write_png_fill(const std::string& path, int width, int height, uint32_t colour);
// An 8-bit GIF87a whose pixel values are the given indexes (grey palette).
void write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& px);
void write_text(const std::string& path, const std::string& text);

void make_pix(Pix* pix, int width, int height, uint32_t colour);
uint32_t pixel(const Pix& pix, int x, int y);

// ---- Working directory -----------------------------------------------------------

// A fresh temporary directory with an empty data.rs, made the working directory; the old one comes back
// on destruction, and the directory is removed.
struct TempCwd : support::TempDir {
    std::string dir;
    std::string old;
    TempCwd();
};

// ---- Fatal stops -----------------------------------------------------------------

// Runs body in a child process and returns what it printed to standard output.
std::string child_output(void (*body)(void*), void* context);
template <class F>
std::string fatal_text(F f)
{
    return child_output([](void* c) { (*(F*)c)(); }, &f);
}
std::string fatal_message(const char* unit, const char* message);  // the text without the line
// The printed fatal text with its line number cut out: "unit : message".
std::string fatal_unit_and_message(const std::string& printed);

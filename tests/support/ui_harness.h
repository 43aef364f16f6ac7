// Test support for the ui units (panels, bands, covers): their calls to the
// article view, the music and the quit request recorded through ui_calls_use,
// a fake clock, small pictures and a temporary working directory.
#pragma once

#include "gfx/gfx.h"
#include "support/pictures.h"
#include "support/sdl_restore.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

struct Art;

namespace support {

// ---- Recorded calls ---------------------------------------------------------

struct RenderCall {
    int x0, detectHover, draw, drawRight;
    int scroll, rightColumnOffset;     // the view position at the call
    uint32_t* viewPixels;
    int viewWidth, viewHeight;
};

struct UiCallLog {
    std::vector<RenderCall> renders;
    std::vector<std::string> played;   // tunes the begin cover started
    int captionY = -1;                 // the caption's baseline
    int captionDescent = 0;            // what the caption's descent is answered with
    std::string captionText;           // "" for the article's caption, else the text drawn
    float scrollFraction = 0;          // what the scroll fraction is answered with
    uint32_t captionColour = 0x123456; // drawn at (1, 1) of the caption image
    int captionCharWidth = 0;          // a caption text's width: this many pixels a character
};

extern UiCallLog uiLog;

// The ui units' calls go to the recorders from now on, into a cleared uiLog.
void record_ui_calls();

// An empty article for the panels to draw (its view state is the real one).
Art* article_new();
void article_delete(Art* art);

// ---- Clock --------------------------------------------------------------------

extern uint32_t fakeNow;
// Replaces SDL_GetTicks: for a fixture that holds a support::SdlRestore.
void use_fake_clock();

// ---- Pictures -------------------------------------------------------------------

// An 8-bit GIF87a whose pixel values are the given indexes (grey palette).
void write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& px);
void write_text(const std::string& path, const std::string& text);

void make_pix(Pix* pix, int width, int height, uint32_t colour);
uint32_t pixel(const Pix& pix, int x, int y);

// ---- Working directory ------------------------------------------------------------

// A fresh temporary directory with an empty data.rs, made the working directory; the old one comes back
// on destruction, and the directory is removed.
struct TempCwd : TempDir {
    std::string dir;
    std::string old;
    TempCwd();
};

}  // namespace support

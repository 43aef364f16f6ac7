// The end cover: a closing picture fading in, a globe spinning over it, and
// after two minutes the word that its time is up (the controller then
// requests the quit).
#pragma once

#include "gfx/gfx.h"

#include <cstdint>

// Unit-level state (one end cover per run).
struct EndCover {
    int running;
    int loaded;
    uint32_t start_ticks;
    Pix texture;              // "DATA/panels/text.png", exactly 640 x 480
    Pix background;           // "DATA/panels/cov2.png"
    // Globe tables, built once at load: row_count rows of the sphere of radius
    // radius; half_widths[i] pixels each side of the centre on row i, their
    // texture column offsets at offsets[offset_starts[i] + j], and the texture
    // pixel index of the row's first column in row_starts[i].
    int row_count;
    int radius;
    int* half_widths;
    int* offset_starts;
    int* offsets;
    int* row_starts;
};

extern EndCover endCover;

void endcover_start();
int endcover_running();
// One frame into the screen; nothing when idle. Returns 1 on the frame the
// cover's time runs out (it has then stopped and freed itself), else 0.
int endcover_draw(Pix* screen);
// Frees the pictures and the globe tables if loaded.
void endcover_destroy();

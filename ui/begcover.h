// The begin cover: the title picture, a cross-fade to the second picture
// while the opening tune starts, and the hand-over to the magazine after 13 s.
#pragma once

#include "gfx/gfx.h"

#include <cstdint>

// Unit-level state (one begin cover per run).
struct BegCover {
    int loaded;
    int finished;
    int frames;
    uint32_t start_ticks;
    Pix cover;                // "DATA/panels/cov.png"
    Pix second;               // "DATA/panels/tamsel.png"
};

extern BegCover begCover;

// One frame into the screen; nothing once finished.
void begcover_draw(Pix* screen);
int begcover_finished();
// Marks the cover finished without showing it.
void begcover_skip();
// Frees the pictures if loaded; without effect afterwards.
void begcover_destroy();

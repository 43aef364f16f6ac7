// Pix and Pix8 images, screen pixel formats, blits, lines and block copies.
#pragma once

#include <cstdint>

struct Pix {
    void* block;          // owned xalloc block
    uint32_t* pixels;     // block rounded up to 16 bytes; 0x00RRGGBB, rows top-down
    int width;
    int height;
};

struct Pix8 {
    void* block;
    uint8_t* pixels;
    int width;
    int height;
};

enum BlitType { BLIT_COPY = 1, BLIT_KEYED = 2, BLIT_BLEND = 3 };

// Allocation routines (unit misc): zero-filled, fatal "Internal error !" for
// a size of 0 or less.
void pix_alloc(Pix* pix, int width, int height);
void pix_free(Pix* pix);
void pix8_alloc(Pix8* pix8, int width, int height);
void pix8_free(Pix8* pix8);

void blit(const Pix* source, int x, int y, Pix* target, int type, float alpha);
void fast_copy(const void* source, void* destination, int count);
void draw_line(int x0, int x1, int y0, int y1, uint32_t colour, Pix* target);

uint16_t pix_to_rgb555(uint32_t p);
uint16_t pix_to_rgb565(uint32_t p);

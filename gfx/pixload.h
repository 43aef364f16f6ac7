// The picture front end: a DATA/... name becomes a Pix, decoder chosen by
// the file extension (.png, .jpg, .bmp, .gif, any case).
#pragma once

#include <cstdint>

#include "fsys/mx_fsys.h"

struct Pix;
struct Pix8;

// Loads the named picture into the empty pix. Returns only on success: every
// failure is a fatal stop (unit pixload).
void pix_load(const char* name, Pix* pix);

// A picture kept as its file's bytes, decoded again whenever it is drawn:
// a long animation of small files costs their files' size, not its pixels'.
// A damaged picture (one the decoder warned about) keeps its pixels
// instead, so its warning is logged once, not at every redraw.
struct PixFile {
    ResourceData data;   // the file's bytes, as read
    int loader;          // the decoder its name chose
    int width, height;   // the picture's size
    Pix* damaged;        // the pixels of a damaged picture, else null
};
// Reads and decodes the named picture as pix_load does (the same log line,
// stops and damage notes), then keeps only its bytes and size.
void pix_file_load(const char* name, PixFile* file);
// The picture again into pix (freed first): the bytes decoded once already,
// so this decodes them the same; a failure now would be an internal stop.
void pix_file_decode(const PixFile* file, Pix* pix);
void pix_file_free(PixFile* file);

// The GIF of that resource name as palette indexes (gif_load on its bytes):
// 1, or 0 with load_reason() saying why; no stop.
int pix8_load_gif(const char* name, Pix8* pix8, uint8_t* palette);

// The same front end on a plain path that fopen can open (no archive):
// the extension table, the decoders and the same fatal stops.
void pix_load_file(const char* path, Pix* pix);
// The same, with the stop's second line naming the picture by name (the
// DATA/... name the author wrote rather than a temporary extraction).
void pix_load_file_named(const char* path, const char* name, Pix* pix);

// The picture front end: a DATA/... name becomes a Pix, decoder chosen by
// the file extension (.png, .jpg, .bmp, .gif, any case).
#pragma once

#include <cstdint>

struct Pix;
struct Pix8;

// Loads the named picture into the empty pix. Returns only on success: every
// failure is a fatal stop (unit pixload).
void pix_load(const char* name, Pix* pix);

// The GIF of that resource name as palette indexes (gif_load on its bytes):
// 1, or 0 with load_reason() saying why; no stop.
int pix8_load_gif(const char* name, Pix8* pix8, uint8_t* palette);

// The same front end on a plain path that fopen can open (no archive):
// the extension table, the decoders and the same fatal stops.
void pix_load_file(const char* path, Pix* pix);
// The same, with the stop's second line naming the picture by name (the
// DATA/... name the author wrote rather than a temporary extraction).
void pix_load_file_named(const char* path, const char* name, Pix* pix);

// The picture front end: a DATA/... name becomes a Pix, decoder chosen by
// the file extension (.png, .jpg, .bmp, .gif, any case).
#pragma once

struct Pix;

// Loads the named picture into the empty pix. Returns only on success: every
// failure is a fatal stop (unit pixload).
void pix_load(const char* name, Pix* pix);

// The same front end on a plain path that fopen can open (no archive):
// the extension table, the decoders and the same fatal stops.
void pix_load_file(const char* path, Pix* pix);
// The same, with the stop's second line naming the picture by name (the
// DATA/... name the author wrote rather than a temporary extraction).
void pix_load_file_named(const char* path, const char* name, Pix* pix);

// GIF decoder: the first image of a GIF87a/GIF89a file as palette indexes.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pix8;

// Decodes the GIF file at path into the empty pix8 and, when palette is not
// null, fills its 768 bytes (256 × red, green, blue; entries beyond the
// colour table black). 1 on success; 0 on failure, the pix8 then empty.
int gif_load(const char* path, Pix8* pix8, uint8_t* palette);
// The same on the size bytes of a GIF file.
int gif_load_memory(const uint8_t* bytes, size_t size, Pix8* pix8, uint8_t* palette);

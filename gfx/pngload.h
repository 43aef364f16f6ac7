// PNG adapter on libpng.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pix;

// Decodes the size bytes of a PNG file into the empty pix as 0x00RRGGBB.
// 1 on success; 0 on failure, the pix then left empty.
int png_load_memory(const uint8_t* bytes, size_t size, Pix* pix);
// The same on the file at path.
int png_load(const char* path, Pix* pix);

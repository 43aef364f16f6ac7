// JPEG adapter on libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pix;

// Decodes the size bytes of a JPEG file, as jpg_load does.
int jpg_load_memory(const uint8_t* bytes, size_t size, Pix* pix);

// Decodes the JPEG file at path into the empty pix; bit 0 of every pixel is
// set, so no JPEG pixel is the transparent 0. 1 on success; 0 on failure
// (including CMYK pictures), the pix then left empty.
int jpg_load(const char* path, Pix* pix);

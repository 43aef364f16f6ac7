// BMP reader: uncompressed 8- and 24-bit pictures, bottom-up or top-down.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pix;

// Reads the size bytes of a BMP file, as bmp_load does.
int bmp_load_memory(const uint8_t* bytes, size_t size, Pix* pix);

// Reads the BMP file at path into the empty pix. 1 on success; 0 on
// failure, the pix then left empty.
int bmp_load(const char* path, Pix* pix);

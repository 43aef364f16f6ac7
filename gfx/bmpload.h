// BMP reader: uncompressed 8- and 24-bit pictures, bottom-up or top-down.
#pragma once

struct Pix;

// Reads the BMP file at path into the empty pix. 1 on success; 0 on
// failure, the pix then left empty.
int bmp_load(const char* path, Pix* pix);

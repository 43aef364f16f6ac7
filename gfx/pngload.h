// PNG adapter on libpng.
#pragma once

struct Pix;

// Decodes the PNG file at path (a path fopen can open) into the empty pix as
// 0x00RRGGBB. 1 on success; 0 on failure, the pix then left empty.
int png_load(const char* path, Pix* pix);

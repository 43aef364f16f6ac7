// Picture writers of the issue generators: PNG (libpng), JPEG (libjpeg),
// BMP (8 and 24 bits) and GIF (our own LZW encoder, so that masks and the
// plasma keep their exact index values). Each returns 1 on success, 0 on failure.
#pragma once

#include "canvas.h"

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit picture: one palette index per pixel and a 256-entry RGB palette.
struct Indexed {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indexes;
    uint8_t palette[768] = {};
};

// A palette that shows a button mask's regions apart when the mask is viewed
// (index 0 black).
void mask_palette(uint8_t palette[768]);

int write_png(const std::string& path, const Canvas& c);
// RGB with an alpha channel: one opacity byte per pixel (255 opaque).
int write_png_alpha(const std::string& path, const Canvas& c, const std::vector<uint8_t>& alpha);
int write_jpg(const std::string& path, const Canvas& c, int quality);
int write_bmp24(const std::string& path, const Canvas& c);
int write_bmp8(const std::string& path, const Indexed& picture);
int write_gif(const std::string& path, const Indexed& picture);

// The GIF image data alone: LZW codes of the indexes in 255-byte sub-blocks and
// the block terminator, for minimum code size min_code_size (2..8).
std::vector<uint8_t> gif_lzw_encode(const std::vector<uint8_t>& indexes, int min_code_size);

// Reduces a canvas to at most 256 colours (exact when it has no more). Pixel 0
// stays exactly 0 and no other pixel becomes 0, so keyed transparency survives.
Indexed quantize(const Canvas& c);

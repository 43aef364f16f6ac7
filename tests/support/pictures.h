// Test support: small picture files written without the reader's code.
#pragma once

#include "files.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace support {

// An 8-bit RGB PNG of 0x00RRGGBB pixels; false when the file cannot be made.
inline bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)width * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            row[3 * x] = (png_byte)(p >> 16);
            row[3 * x + 1] = (png_byte)(p >> 8);
            row[3 * x + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// The same, for a test that cannot go on without the picture: one that
// cannot be written fails the test.
inline void write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    if (!write_png_rgb(path, width, height, pixels))
        ADD_FAILURE() << "cannot write " << path;
}

// A picture of one colour.
inline void write_png_fill(const std::string& path, int width, int height, uint32_t colour)
{
    write_png(path, width, height, std::vector<uint32_t>((size_t)width * height, colour));
}

// An 8-bit GIF of palette indexes over a grey 256-entry table: every pixel a
// literal 9-bit code, with a clear code every clearEvery pixels, before the
// decoder's table would need 10 bits: valid LZW without a compressor.
inline std::vector<uint8_t> literal_gif(int width, int height, const std::vector<uint8_t>& indexes,
                                        const char* version = "89a", int clearEvery = 250)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', (uint8_t)version[0], (uint8_t)version[1], (uint8_t)version[2]};
    auto u16 = [&](int v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    u16(width);
    u16(height);
    out.push_back(0xF7);  // global table of 256 entries
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            out.push_back((uint8_t)i);
    out.push_back(',');
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.push_back(0);
    out.push_back(8);  // minimum code size
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int bitCount = 0;
    auto code = [&](int c) {
        bits |= (uint32_t)c << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            data.push_back((uint8_t)bits);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    code(256);
    int sinceClear = 0;
    for (uint8_t p : indexes) {
        if (sinceClear == clearEvery) {
            code(256);
            sinceClear = 0;
        }
        code(p);
        sinceClear++;
    }
    code(257);
    if (bitCount > 0)
        data.push_back((uint8_t)bits);
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = data.size() - i < 255 ? data.size() - i : 255;
        out.push_back((uint8_t)n);
        out.insert(out.end(), data.begin() + (long)i, data.begin() + (long)(i + n));
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

}  // namespace support

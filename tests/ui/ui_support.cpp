/*
 * Prepares the inputs that tests hand to the code under test and reads back what comes out. The
 * picture writers turn pixel vectors into real PNG and GIF files, and TempCwd gives relative paths
 * a directory of their own to land in. Once use_fake_clock has put fake_ticks into the SDL
 * function table, time comes from fakeNow. The fatal helpers run a body in a child process and cut
 * its output down to the form fatal_message builds, so that the two strings can be compared.
 */
#include "ui_support.h"

#include "platform/sdl.h"
#include "../support/child.h"
#include "../support/fatal.h"
#include "../support/files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

uint32_t fakeNow = 0;

static Uint32 fake_ticks() { return fakeNow; }

// Time stands still until a test changes fakeNow; reading the clock does not advance it.
void use_fake_clock()
{
    fakeNow = 0;
    sdl().SDL_GetTicks = fake_ticks;
}

void write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& px)
{
    FILE* file = fopen(path.c_str(), "wb");
    // ASSERT_NE returns only from the function it stands in, so the writers return void and their
    // caller runs on after a failure.
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)width * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t p = px[(size_t)y * width + x];
            row[3 * x] = (png_byte)(p >> 16);
            row[3 * x + 1] = (png_byte)(p >> 8);
            row[3 * x + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

void write_png_fill(const std::string& path, int width, int height, uint32_t colour)
{
    write_png(path, width, height, std::vector<uint32_t>((size_t)width * height, colour));
}

// Every pixel a literal 9-bit code, with a clear code before the decoder's
// table would need 10 bits: valid LZW without a compressor.
void write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& px)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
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
        // Codes are packed low bit first: 256 followed by 5 gives the bytes 00 0B and leaves two
        // bits waiting for the next code.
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
    for (uint8_t p : px) {
        // Codes 256 and 257 are clear and end, so the decoder's new entries start at 258. 200
        // pixels add fewer than 200 entries, which keeps the table below 458, short of the 512
        // where codes widen.
        if (sinceClear == 200) {
            code(256);
            sinceClear = 0;
        }
        code(p);
        sinceClear++;
    }
    code(257);
    if (bitCount > 0)
        data.push_back((uint8_t)bits);
    // Image data goes out in blocks of at most 255 bytes, each led by its length: 300 bytes become
    // blocks of 255 and 45.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back((uint8_t)n);
        out.insert(out.end(), data.begin() + (long)i, data.begin() + (long)(i + n));
    }
    out.push_back(0);
    out.push_back(';');
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(out.data(), 1, out.size(), file);
    fclose(file);
}

void write_text(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(support::write_file(path, text)) << path;
}

void make_pix(Pix* pix, int width, int height, uint32_t colour)
{
    pix_alloc(pix, width, height);
    for (int i = 0; i < width * height; i++)
        pix->pixels[i] = colour;
}

uint32_t pixel(const Pix& pix, int x, int y) { return pix.pixels[(size_t)y * pix.width + x]; }

// The base is built first, so path() and previous() are ready for the members and the relative
// data.rs lands in the new directory.
TempCwd::TempCwd() : support::TempDir("orvane_ui"), dir(path()), old(previous())
{
    // An archive without entries: every name falls back to the plain file.
    write_text("data.rs", "");
}

std::string child_output(void (*body)(void*), void* context)
{
    return support::child_stdout([&] { body(context); });
}

std::string fatal_message(const char* unit, const char* message)
{
    return std::string(unit) + " : " + message;
}

std::string fatal_unit_and_message(const std::string& printed)
{
    support::FatalView view;
    view.unit = true;
    view.lastSpace = false;
    return support::fatal_part(printed, view);
}

// Every picture decoder on the same arbitrary bytes in one target, so one
// corpus of picture-like inputs reaches them all and a file that one decoder
// misreads is tried on the others too: each decoder either gives a whole
// picture or fails (a fatal stop or a 0). Declared sizes up to the reader's
// pixel limit and past it are decoded (the seeds hold both, for every
// format), so the limit's own checks are reached; pictures whose header
// promises far more are skipped for that decoder, so that a run measures
// decoding rather than zero-filling huge allocations.
#include "fuzz/fuzz_harness.h"
#include "gfx/bmpload.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/jpgload.h"
#include "gfx/pngload.h"

#include <algorithm>
#include <cstdint>

namespace {

// Twice the limit: at it a picture is made, past it refused.
const int64_t kMaxPixels = 2 * (int64_t)PIX_MAX_PIXELS;

uint32_t be32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The reader itself refuses sizes beyond the file's pixel data, which bounds
// every allocation by the input's size: no size filter.
int64_t bmp_pixels(const uint8_t*, size_t)
{
    return 0;
}

// The first image descriptor's size, found the way the decoder walks the blocks.
int64_t gif_pixels(const uint8_t* d, size_t size)
{
    if (size < 13)
        return 0;
    size_t pos = 13;
    if (d[10] & 0x80)
        pos += (size_t)3 << ((d[10] & 7) + 1);
    while (pos < size && d[pos] == 0x21) {
        pos += 2;
        while (pos < size && d[pos])
            pos += d[pos] + 1;
        pos++;
    }
    if (pos + 9 > size)
        return 0;
    return (int64_t)(d[pos + 5] | d[pos + 6] << 8) * (d[pos + 7] | d[pos + 8] << 8);
}

// The largest frame any start-of-frame marker in the input declares.
int64_t jpg_pixels(const uint8_t* d, size_t size)
{
    int64_t largest = 0;
    for (size_t i = 0; i + 9 <= size; i++) {
        if (d[i] != 0xFF || d[i + 1] < 0xC0 || d[i + 1] > 0xCF || d[i + 1] == 0xC4
            || d[i + 1] == 0xC8 || d[i + 1] == 0xCC)
            continue;
        int64_t pixels = (int64_t)(d[i + 5] << 8 | d[i + 6]) * (d[i + 7] << 8 | d[i + 8]);
        if (pixels > largest)
            largest = pixels;
    }
    return largest;
}

// The header's width times height (clamped: both are 32-bit).
int64_t png_pixels(const uint8_t* d, size_t size)
{
    if (size < 24)
        return 0;
    return (int64_t)std::min<uint64_t>((uint64_t)be32(d + 16) * be32(d + 20), INT64_MAX);
}

// Decodes the bytes as 32-bit pixels and reads the last one, so a short
// picture shows.
void load_rgb(int (*load)(const uint8_t*, size_t, Pix*), const uint8_t* data, size_t size)
{
    Pix pix = {};
    try {
        if (load(data, size, &pix)) {
            volatile uint32_t sink = pix.pixels[pix.width * pix.height - 1];
            (void)sink;
        }
    } catch (const fuzz_harness::FatalStop&) {
    }
    pix_free(&pix);
}

// GIF gives palette indexes; with or without the palette by the input's size.
void load_gif(const uint8_t* data, size_t size)
{
    Pix8 pix8 = {};
    uint8_t palette[768];
    try {
        if (gif_load_memory(data, size, &pix8, (size & 1) ? palette : nullptr)) {
            volatile uint8_t sink = pix8.pixels[pix8.width * pix8.height - 1];
            (void)sink;
        }
    } catch (const fuzz_harness::FatalStop&) {
    }
    pix8_free(&pix8);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::enter("picture_fuzz");
    fuzz_harness::trap_fatal_stops();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (bmp_pixels(data, size) <= kMaxPixels)
        load_rgb(bmp_load_memory, data, size);
    if (gif_pixels(data, size) <= kMaxPixels)
        load_gif(data, size);
    if (jpg_pixels(data, size) <= kMaxPixels)
        load_rgb(jpg_load_memory, data, size);
    if (png_pixels(data, size) <= kMaxPixels)
        load_rgb(png_load_memory, data, size);
    return 0;
}

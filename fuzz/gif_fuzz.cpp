/*
 * Skips GIFs whose first image exceeds kMaxPixels; the others are decoded from a file and their
 * last pixel is read, so that a short buffer shows.
 */
#include "fuzz/fuzz_picture.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"

// The first image descriptor's size, found the way the decoder walks the blocks.
static int64_t gif_pixels(const uint8_t* d, size_t size)
{
    if (size < 13)
        return 0;
    size_t pos = 13;
    // The low three bits n give a colour table of 3 * 2^(n+1) bytes: 7 makes 768.
    if (d[10] & 0x80)
        pos += (size_t)3 << ((d[10] & 7) + 1);
    while (pos < size && d[pos] == 0x21) {
        pos += 2;
        while (pos < size && d[pos])
            pos += d[pos] + 1;
        pos++;
    }
    // With no room for a descriptor the result is 0, so the decoder still gets the truncated
    // input.
    if (pos + 9 > size)
        return 0;
    return (int64_t)(d[pos + 5] | d[pos + 6] << 8) * (d[pos + 7] | d[pos + 8] << 8);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gif_pixels(data, size) > fuzz_picture::kMaxPixels)
        return 0;
    std::string path = fuzz_picture::write_input(data, size, ".gif");
    Pix8 pix8 = {};
    uint8_t palette[768];
    try {
        if (gif_load(path.c_str(), &pix8, (size & 1) ? palette : nullptr)) {
            volatile uint8_t sink = pix8.pixels[pix8.width * pix8.height - 1];
            (void)sink;
        }
    } catch (const fuzz_picture::FatalStop&) {
    }
    pix8_free(&pix8);
    return 0;
}

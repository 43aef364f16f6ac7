/*
 * Checks the header's declared area against kMaxPixels, then decodes the PNG from a file and reads
 * its last pixel.
 */
#include "fuzz/fuzz_picture.h"
#include "gfx/gfx.h"
#include "gfx/pngload.h"

static uint32_t be32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The 64-bit product of two 32-bit sizes cannot wrap; 2048 x 2048 equals the limit and is
    // still decoded.
    if (size >= 24 && (uint64_t)be32(data + 16) * be32(data + 20) > (uint64_t)fuzz_picture::kMaxPixels)
        return 0;
    std::string path = fuzz_picture::write_input(data, size, ".png");
    Pix pix = {};
    try {
        if (png_load(path.c_str(), &pix)) {
            volatile uint32_t sink = pix.pixels[pix.width * pix.height - 1];
            (void)sink;
        }
    } catch (const fuzz_picture::FatalStop&) {
    }
    pix_free(&pix);
    return 0;
}

/*
 * Skips JPEGs that declare a frame above kMaxPixels and decodes the others from a file, reading
 * the last pixel to expose a short buffer.
 */
#include "fuzz/fuzz_picture.h"
#include "gfx/gfx.h"
#include "gfx/jpgload.h"

// The largest frame any start-of-frame marker in the input declares.
static int64_t jpg_pixels(const uint8_t* d, size_t size)
{
    int64_t largest = 0;
    // Every offset is tried, without following segment lengths, so marker-like bytes inside other
    // data count too.
    for (size_t i = 0; i + 9 <= size; i++) {
        // C4, C8 and CC lie in the range but start no frame.
        if (d[i] != 0xFF || d[i + 1] < 0xC0 || d[i + 1] > 0xCF || d[i + 1] == 0xC4
            || d[i + 1] == 0xC8 || d[i + 1] == 0xCC)
            continue;
        int64_t pixels = (int64_t)(d[i + 5] << 8 | d[i + 6]) * (d[i + 7] << 8 | d[i + 8]);
        if (pixels > largest)
            largest = pixels;
    }
    return largest;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (jpg_pixels(data, size) > fuzz_picture::kMaxPixels)
        return 0;
    std::string path = fuzz_picture::write_input(data, size, ".jpg");
    Pix pix = {};
    try {
        if (jpg_load(path.c_str(), &pix)) {
            volatile uint32_t sink = pix.pixels[pix.width * pix.height - 1];
            (void)sink;
        }
    } catch (const fuzz_picture::FatalStop&) {
    }
    pix_free(&pix);
    return 0;
}

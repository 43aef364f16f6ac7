#include "fuzz/fuzz_picture.h"
#include "gfx/bmpload.h"
#include "gfx/gfx.h"

// The reader itself refuses sizes beyond the file's pixel data, which bounds
// every allocation by the input's size: no size filter here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_picture::write_input(data, size, ".bmp");
    Pix pix = {};
    try {
        if (bmp_load(path.c_str(), &pix)) {
            volatile uint32_t sink = pix.pixels[pix.width * pix.height - 1];
            (void)sink;
        }
    } catch (const fuzz_picture::FatalStop&) {
    }
    pix_free(&pix);
    return 0;
}

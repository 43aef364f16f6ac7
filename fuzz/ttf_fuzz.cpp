// Faces and .TTT tables as arbitrary bytes. Byte 0: bit 7 set, the rest is
// the font file itself; clear, the rest is the .TTT table beside DejaVu Sans.
// Bits 0-4 pick the size (1-32 points), bit 5 bold, bit 6 italic. Every input
// either gives a set whose planes hold every glyph, or stops with a message.
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "fsys/mx_fsys.h"
#include "text/ttfengine.h"

#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

// Runs in a scratch directory: pass the corpus as an absolute path.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::enter("ttf_fuzz");
    fuzz_harness::write_file("data.rs", nullptr, 0);   // empty: the faces are plain files
    std::error_code error;   // a copy: the reader follows no link out of the issue
    if (!std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "sans.ttf", error))
        abort();
    resource_open();
    fuzz_harness::trap_fatal_stops();
    return 0;
}

static void check_planes(const GlyphSet* set)
{
    if (set->atlas_height < 4)
        abort();
    // Slots lie side by side, each as many bytes as its box has pixels / 8.
    int pixels = 0, bytes = 0;
    for (int c = 0; c < 256; c++) {
        if (set->offset[c] != bytes || set->glyph_width[c] < 0 || set->advance[c] < 1)
            abort();
        pixels += set->glyph_width[c];
        bytes += (set->glyph_width[c] + 7) / 8;
    }
    if (pixels < 256 || bytes != set->atlas_width)
        abort();
    // Nothing is inked right of a box, in the rest of its last byte.
    for (int c = 0; c < 256; c++) {
        int rest = set->glyph_width[c] & 7;
        if (rest == 0)
            continue;
        unsigned char outside = (unsigned char)(0xFF << rest);
        int last = set->offset[c] + set->glyph_width[c] / 8;
        for (int row = 0; row < set->atlas_height; row++)
            if ((set->solid[(size_t)row * set->atlas_width + last] |
                 set->half[(size_t)row * set->atlas_width + last]) & outside)
                abort();
    }
    // Touch every byte so that a short plane shows.
    unsigned sum = 0;
    for (int i = 0; i < set->atlas_width * set->atlas_height; i++)
        sum += set->solid[i] + set->half[i];
    volatile unsigned sink = sum;
    (void)sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int flags = data[0];
    int ownFace = (flags & 0x80) != 0;
    const char* name = ownFace ? "DATA/fonts/face.ttf" : "DATA/fonts/sans.ttf";
    fuzz_harness::write_file(ownFace ? "face.ttf" : "sans.ttt", data + 1, size - 1);
    int points = (flags & 31) + 1;

    TtfEngine engine = {};
    ttf_engine_init(&engine);
    try {
        ttf_font_pool_add(&engine, name);
        GlyphSet* set = ttf_glyphs_preload(&engine, name, points, points, (flags >> 5) & 1,
                                       (flags >> 6) & 1, 0);
        if (!set)
            abort();
        check_planes(set);
        ttf_glyph_set_free(set);
    } catch (const fuzz_harness::FatalStop&) {
    }
    ttf_engine_done(&engine);
    if (!ownFace)
        unlink("sans.ttt");
    return 0;
}

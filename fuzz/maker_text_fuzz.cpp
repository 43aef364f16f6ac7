// The authors' maker texts on arbitrary bytes: "slot = key" and "field =
// value" lines, mask rectangles, and the Latin-1 conversion's decoders.
// The commands' reports of bad lines go to /dev/null: only the stdio stream
// is swapped, so libFuzzer's and the sanitizers' own reports (written to
// their own handle and to descriptor 2) still appear.
#include "tools/magtool/makers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (FILE* quiet = fopen("/dev/null", "w"))
        stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    int codes[SLOT_COUNT];
    keys_from_text("fuzz", text, codes);
    int values[SETUP_STORED_FIELDS];
    if (setup_from_text("fuzz", text, values) && (values[7] < 1 || values[7] > 3))
        abort();  // what passes is what the reader accepts
    Indexed mask;
    mask.width = 64;
    mask.height = 48;
    if (mask_from_text("fuzz", text, &mask) && mask.indexes.size() != 64u * 48u)
        abort();
    std::vector<uint32_t> points;
    if (latin1_decode_utf8(text, &points)) {
        for (uint32_t cp : points)
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                abort();
    } else {
        points = latin1_decode_cp1252(text);
        if (points.size() != size)
            abort();
    }
    std::string latin1;
    latin1_encode("fuzz", points, &latin1);
    // One byte a character, but an ellipsis becomes "...".
    if (latin1.size() < points.size() || latin1.size() > 3 * points.size())
        abort();
    return 0;
}

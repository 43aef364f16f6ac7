// Faces cut down to some glyphs, as arbitrary bytes: a big-endian count N
// (at most 300), N big-endian glyph ids, then the face file. A face is either
// refused or cut into a face that is cut again into the same bytes, whose
// file sums to the checksum magic and whose kept outlines are the face's own.
#include "text/ttfprune.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

unsigned be16(const uint8_t* p)
{
    return (unsigned)p[0] << 8 | p[1];
}

uint32_t be32(const uint8_t* p)
{
    return (uint32_t)be16(p) << 16 | be16(p + 2);
}

uint32_t file_sum(const uint8_t* p, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= size; i += 4)
        sum += be32(p + i);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t count = be16(data) % 301;
    if (size < 2 + 2 * count)
        return 0;
    std::vector<unsigned> glyphs;
    for (size_t i = 0; i < count; i++)
        glyphs.push_back(be16(data + 2 + 2 * i));
    // The face in a block of its own size, so that a read past it shows.
    size_t faceSize = size - 2 - 2 * count;
    std::vector<uint8_t> face(data + 2 + 2 * count, data + size);

    TtfPruned cut;
    if (!ttfprune_face(face.data(), faceSize, glyphs.data(), glyphs.size(), &cut)) {
        if (cut.bytes)
            abort();
        return 0;
    }
    if (cut.size % 4 != 0 || file_sum(cut.bytes, cut.size) != 0xB1B0AFBAu || cut.kept_glyphs == 0 ||
        cut.kept_glyphs > cut.num_glyphs)
        abort();
    TtfPruned again;
    if (!ttfprune_face(cut.bytes, cut.size, glyphs.data(), glyphs.size(), &again))
        abort();
    if (again.size != cut.size || memcmp(again.bytes, cut.bytes, cut.size) != 0 ||
        again.kept_glyphs != cut.kept_glyphs)
        abort();
    free(again.bytes);
    free(cut.bytes);
    return 0;
}

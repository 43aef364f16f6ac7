// Integer scaling: every pixel becomes a factor × factor block, whatever the
// pixel size, width (the wide copies' leftovers) and row padding.
#include "gfx/scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pixel (x, y) of a picture of distinct values.
uint32_t value_at(int x, int y) { return 0x01000000u * (uint32_t)(y + 1) + 0x1001u * (uint32_t)x; }

// Rows start pitch bytes apart and the bytes past the last pixel stay 0xEE, so a scaler that reads
// padding as pixels copies a value the test does not expect.
std::vector<uint8_t> picture(int width, int height, int bytes, int pitch)
{
    std::vector<uint8_t> p((size_t)pitch * height, 0xEE);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t v = value_at(x, y);
            // Copies the low bytes of v on a little-endian machine: pixel (1, 0) is 0x01001001,
            // and at 2 bytes it is stored as 0x1001. The test masks its expected value to match.
            memcpy(&p[(size_t)y * pitch + (size_t)x * bytes], &v, (size_t)bytes);
        }
    return p;
}

TEST(Scale, EveryPixelBecomesABlock)
{
    for (int bytes : {2, 4})
        for (int factor = 1; factor <= SCALE_FACTOR_MAX; factor++)
            for (int width : {1, 3, 4, 5, 8, 9, 17, 640}) {
                SCOPED_TRACE(testing::Message() << bytes << " bytes, x" << factor << ", width " << width);
                const int height = 3;
                int sourcePitch = width * bytes + 8;   // rows stay 4-byte aligned, as in surfaces
                // Twelve spare bytes follow each target row, so a wide copy that runs past the
                // row's end lands in bytes checked below.
                int targetPitch = width * factor * bytes + 12;
                std::vector<uint8_t> source = picture(width, height, bytes, sourcePitch);
                std::vector<uint8_t> target((size_t)targetPitch * height * factor, 0xAB);
                scale_blocks(source.data(), sourcePitch, width, height, bytes, target.data(),
                             targetPitch, factor);
                int wrong = 0;
                for (int y = 0; y < height * factor; y++) {
                    const uint8_t* line = &target[(size_t)y * targetPitch];
                    for (int x = 0; x < width * factor; x++) {
                        // Integer division maps a target pixel back to its source: at factor 3,
                        // target column 7 comes from source column 2. got starts at 0 because a
                        // 2-byte copy fills only half of it.
                        uint32_t got = 0, want = value_at(x / factor, y / factor);
                        memcpy(&got, line + (size_t)x * bytes, (size_t)bytes);
                        if (bytes == 2)
                            want &= 0xFFFF;
                        wrong += got != want;
                    }
                    // The row padding is left alone.
                    for (int i = width * factor * bytes; i < targetPitch; i++)
                        wrong += line[i] != 0xAB;
                }
                EXPECT_EQ(wrong, 0);
            }
}

TEST(Scale, UnsupportedRequestsWriteNothing)
{
    // Each row breaks one rule: factor 0, 5 or -1, pixel size 3 or 1, width 0, height 0. Factor 5
    // counts as unsupported here, so raising SCALE_FACTOR_MAX that far means changing this table.
    const struct {
        int bytes, factor, width, height;
    } cases[] = {
        {4, 0, 4, 4}, {4, 5, 4, 4}, {4, -1, 4, 4}, {3, 2, 4, 4}, {1, 2, 4, 4}, {4, 2, 0, 4}, {4, 2, 4, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> source(256, 1), target(1024, 0xAB);
        scale_blocks(source.data(), 16, c.width, c.height, c.bytes, target.data(), 64, c.factor);
        EXPECT_EQ(std::vector<uint8_t>(1024, 0xAB), target)
            << c.bytes << " bytes, x" << c.factor << ", " << c.width << "x" << c.height;
    }
}

}  // namespace

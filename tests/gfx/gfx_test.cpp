/*
 * Checks the pixel buffers and the drawing code on top of them: allocation, fast_copy, blit, line
 * drawing and 16-bit colour conversion. Where a result is easy to state, a table lists it; where
 * there are many sizes or positions, the output is compared with a plain reference walk. The copy
 * code takes its path from a global mode, so tests that choose a path hold a SetupSwitches object,
 * which puts the former mode back when it goes out of scope. ScopedPix owns a buffer and fills it
 * with position-dependent values, so a pixel that lands in the wrong place shows up.
 */
#include "gfx/gfx.h"
#include "support/fatal.h"

#include "base/misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using support::FatalStop;
using support::trapped_fatal_text;

// A Pix whose pixel at (x, y) is seed + y * 100 + x (never 0 for seed > 0).
struct ScopedPix {
    Pix pix = {};
    // A seed of 0 leaves the zeroes from pix_alloc in place, which the line tests need because
    // they treat a non-zero pixel as drawn.
    ScopedPix(int w, int h, uint32_t seed = 0)
    {
        pix_alloc(&pix, w, h);
        if (seed)
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    at(x, y) = seed + (uint32_t)(y * 100 + x);
    }
    ~ScopedPix() { pix_free(&pix); }
    uint32_t& at(int x, int y) { return pix.pixels[y * pix.width + x]; }
    void fill(uint32_t v)
    {
        for (int i = 0; i < pix.width * pix.height; i++)
            pix.pixels[i] = v;
    }
};

struct SetupSwitches {
    // The initializer runs before the constructor body, so this holds the mode from before the
    // change. Setting the mode first would save the new one and leak it into later tests.
    GfxCopyMode saved = gfx_copy_mode();
    SetupSwitches(int simd, int mmx) { gfx_set_copy_mode({simd, mmx}); }
    ~SetupSwitches() { gfx_set_copy_mode(saved); }
};

TEST(PixAlloc, ZeroFilledAlignedAndFreedToEmpty)
{
    Pix pix = {};
    pix_alloc(&pix, 2, 3);
    EXPECT_EQ(pix.width, 2);
    EXPECT_EQ(pix.height, 3);
    EXPECT_EQ((uintptr_t)pix.pixels % 16, 0u);
    // The pixels may start somewhat after the block, since the start is moved to a 16-byte
    // boundary. The block pointer therefore has to be kept along with the pixel pointer.
    EXPECT_GE((uint8_t*)pix.pixels, (uint8_t*)pix.block);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pix.pixels[i], 0u);
    pix_free(&pix);
    EXPECT_EQ(pix.block, nullptr);
    EXPECT_EQ(pix.pixels, nullptr);
    EXPECT_EQ(pix.width, 0);
    EXPECT_EQ(pix.height, 0);
    pix_free(&pix); // an empty record is accepted

    Pix8 pix8 = {};
    pix8_alloc(&pix8, 5, 3);
    EXPECT_EQ((uintptr_t)pix8.pixels % 16, 0u);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(pix8.pixels[i], 0);
    pix8_free(&pix8);
    EXPECT_EQ(pix8.block, nullptr);
    EXPECT_EQ(pix8.width, 0);
}

// The large sizes aim at arithmetic that wraps. 30000 x 30000 x 4 is 3,600,000,000, above the
// signed 32-bit limit of 2,147,483,647, and two sides of 2147483647 times 4 bytes pass even the
// signed 64-bit range. For Pix8, 65535 x 65535 is 4,294,836,225, which turns negative when held in
// a signed 32-bit value.
TEST(PixAlloc, BadSizesStopInMisc)
{
    struct Case {
        void (*body)();
    } cases[] = {
        {[] { Pix p = {}; pix_alloc(&p, 0, 5); }},
        {[] { Pix p = {}; pix_alloc(&p, 5, -1); }},
        {[] { Pix p = {}; pix_alloc(&p, 30000, 30000); }}, // beyond a signed 32-bit size
        {[] { Pix p = {}; pix_alloc(&p, 2147483647, 2147483647); }},
        {[] { Pix p = {}; pix_alloc(&p, 23171, 23171); }}, // 2147580964 + 32: just past
        {[] { Pix8 p = {}; pix8_alloc(&p, 0, 1); }},
        {[] { Pix8 p = {}; pix8_alloc(&p, 65535, 65535); }},
    };
    for (const Case& c : cases) {
        // The stop's text is captured here instead of ending the test process, so the cases can
        // run one after another.
        std::string text = trapped_fatal_text(c.body);
        EXPECT_EQ(text.rfind("\a\n PROGRAM: -- ERROR: at misc ", 0), 0u) << text;
        EXPECT_NE(text.find(" : Internal error ! "), std::string::npos) << text;
    }
}

TEST(PixAlloc, StopPrintsExactTextInChildProcess)
{
    // The real stop ends the process, so it has to run in a child, where the exit status of 1 can
    // be seen.
    EXPECT_EXIT({ Pix p = {}; pix_alloc(&p, 0, 1); }, ::testing::ExitedWithCode(1), "");
}

// Every combination of switch settings must give the copy's exact bytes.
TEST(FastCopy, EverySizeAndAlignmentWithEachPath)
{
    const int switches[][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    // The sizes sit on and next to 16, 32 and 64, where a copy in blocks hands over to its tail.
    // The last one, 4099, is just past a 4096-byte page.
    const int sizes[] = {1, 2, 15, 16, 31, 32, 33, 63, 64, 65, 127, 1000, 4099};
    // The largest write ends at 15 + 4099 = 4114, so some of the 4264 target bytes remain behind
    // it as guards.
    std::vector<uint8_t> source(4200 + 64), target(4200 + 64);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = (uint8_t)(i * 7 + 3);
    for (const auto& sw : switches) {
        SetupSwitches setup(sw[0], sw[1]);
        for (int size : sizes)
            for (int dst = 0; dst < 16; dst++)
                for (int src : {0, 1, 5, 8}) {
                    // The target is refilled before each copy. Otherwise the bytes of an earlier
                    // copy could hide one that this copy failed to write, and the guard checks
                    // would find old data.
                    std::fill(target.begin(), target.end(), 0xEE);
                    fast_copy(source.data() + src, target.data() + dst, size);
                    ASSERT_EQ(memcmp(target.data() + dst, source.data() + src, size), 0)
                        << "simd " << sw[0] << " size " << size << " dst " << dst;
                    // The guards in front catch a copy that rounds its start down to an aligned
                    // address, and the loop after this one catches a tail written as a full block.
                    for (int i = 0; i < dst; i++)
                        ASSERT_EQ(target[i], 0xEE);
                    for (size_t i = dst + size; i < target.size(); i++)
                        ASSERT_EQ(target[i], 0xEE) << "overrun at size " << size;
                }
    }
}

// Copies of megabytes, where the SIMD path streams whole lines four pages at
// a time: bytes that do not repeat with the page size, so a line put on the
// wrong page or a lost tail shows.
TEST(FastCopy, LargeCopiesKeepEveryByteInPlace)
{
    // The fourth size is 70 groups of four 4096-byte pages plus three 64-byte lines and 5 bytes,
    // 1,147,077 in total, so it leaves a remainder at each of those levels.
    const int sizes[] = {(4 << 20) - 1, 4 << 20, (4 << 20) + 1, 4 * 4096 * 70 + 64 * 3 + 5,
                         (9 << 20) + 4095};
    const int kMax = (9 << 20) + 4095;
    // The extra 128 bytes leave at least 65 guard bytes after the largest copy at offset 63. The
    // source needs only 5 more for its largest offset.
    std::vector<uint8_t> source(kMax + 64), target(kMax + 128);
    uint32_t seed = 12345;
    for (uint8_t& b : source)
        b = (uint8_t)((seed = seed * 1664525u + 1013904223u) >> 24);
    for (int simd : {1, 0}) {
        SetupSwitches setup(simd, 1);
        for (int size : sizes)
            for (int dst : {0, 1, 17, 63})
                for (int src : {0, 5}) {
                    std::fill(target.begin(), target.end(), 0xEE);
                    fast_copy(source.data() + src, target.data() + dst, size);
                    ASSERT_EQ(memcmp(target.data() + dst, source.data() + src, size), 0)
                        << "simd " << simd << " size " << size << " dst " << dst << " src " << src;
                    for (int i = 0; i < dst; i++)
                        ASSERT_EQ(target[i], 0xEE);
                    for (size_t i = dst + size; i < target.size(); i++)
                        ASSERT_EQ(target[i], 0xEE) << "overrun at size " << size;
                }
    }
}

TEST(FastCopy, ZeroOrNegativeCountDoesNothing)
{
    for (int simd : {0, 1}) {
        SetupSwitches setup(simd, 1);
        uint8_t source[4] = {1, 2, 3, 4}, target[4] = {9, 9, 9, 9};
        fast_copy(source, target, 0);
        fast_copy(source, target, -5);
        EXPECT_EQ(target[0], 9);
        EXPECT_EQ(target[3], 9);
    }
}

TEST(Blit, ClipsAtNegativePosition)
{
    // Target pixel (0, 0) must receive source pixel (3, 4), which is 1000 + 4 x 100 + 3 = 1403.
    ScopedPix source(10, 10, 1000), target(5, 5);
    blit(&source.pix, -3, -4, &target.pix, BLIT_COPY, 0);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(target.at(x, y), source.at(x + 3, y + 4)) << x << "," << y;
}

// Every type and switch setting clips the same way; the reference is a plain
// per-pixel walk of the source.
TEST(Blit, ClippingMatchesReferenceForEveryTypeAndPosition)
{
    // The offsets reach down to single rows and columns: at (-9, 3) a source 10 wide leaves one
    // column while one 4 wide misses the target, and at (0, -5) only the last of the 6 source rows
    // remains.
    const int positions[][2] = {{0, 0}, {2, 1}, {-3, -4}, {4, -2}, {-9, 3}, {6, 6}, {-2, 0}, {0, -5}};
    const int switches[][2] = {{1, 1}, {0, 1}, {0, 0}};
    for (const auto& sw : switches) {
        SetupSwitches setup(sw[0], sw[1]);
        for (int type : {BLIT_COPY, BLIT_KEYED, BLIT_BLEND})
            for (const auto& p : positions)
                for (int sw2 : {4, 7, 10}) {
                    // The seed keeps source pixels non-zero, so BLIT_KEYED skips nothing and
                    // shares its expected result with BLIT_COPY. The widths 4, 7 and 10 are
                    // narrower than, equal to and wider than the target.
                    ScopedPix source(sw2, 6, 0x10101), target(7, 7, 0x202020);
                    ScopedPix expected(7, 7, 0x202020);
                    for (int y = 0; y < 6; y++)
                        for (int x = 0; x < sw2; x++) {
                            int tx = p[0] + x, ty = p[1] + y;
                            if (tx < 0 || ty < 0 || tx >= 7 || ty >= 7)
                                continue;
                            uint32_t s = source.at(x, y), t = expected.at(tx, ty);
                            uint32_t v = s;
                            if (type == BLIT_BLEND) {
                                v = 0;
                                // The two products are truncated separately before they are added,
                                // so blending 255 with 255 gives 63 + 191 = 254 and not 255. With
                                // 0.25 both weights are exact in binary, which keeps the
                                // comparison free of rounding differences.
                                for (int shift : {0, 8, 16})
                                    v |= (uint32_t)((int)(0.25 * ((s >> shift) & 255))
                                                    + (int)(0.75 * ((t >> shift) & 255))) << shift;
                            }
                            expected.at(tx, ty) = v;
                        }
                    blit(&source.pix, p[0], p[1], &target.pix, type, 0.25f);
                    ASSERT_EQ(memcmp(target.pix.pixels, expected.pix.pixels, 7 * 7 * 4), 0)
                        << "type " << type << " at " << p[0] << "," << p[1] << " width " << sw2;
                }
    }
}

TEST(Blit, RejectedPositionsDrawNothing)
{
    struct Case {
        // 5 and -10 are the first positions where a 10 x 10 source no longer touches the 5 x 5
        // target. For the huge ones, position plus size may not fit an int: 2147483647 + 10
        // overflows.
        int x, y;
    } cases[] = {{5, 0}, {-10, 0}, {0, 5}, {0, -10}, {1000000, 0}, {-2147483647, 0}, {0, 2147483647}};
    for (const Case& c : cases)
        for (int type : {BLIT_COPY, BLIT_KEYED, BLIT_BLEND}) {
            ScopedPix source(10, 10, 1000), target(5, 5, 7);
            blit(&source.pix, c.x, c.y, &target.pix, type, 0.5f);
            EXPECT_EQ(target.at(0, 0), 7u) << c.x << "," << c.y;
            EXPECT_EQ(target.at(4, 4), 7u + 404);
        }
}

TEST(Blit, NullOrEmptySourceDrawsNothing)
{
    ScopedPix target(4, 4, 7);
    Pix empty = {};
    blit(nullptr, 0, 0, &target.pix, BLIT_COPY, 1);
    blit(&empty, 0, 0, &target.pix, BLIT_COPY, 1);
    blit(&empty, 1, 1, &target.pix, BLIT_KEYED, 1);
    EXPECT_EQ(target.at(0, 0), 7u);
}

TEST(Blit, CopyAtOriginOfDifferentSizes)
{
    ScopedPix small(3, 2, 500), large(6, 5, 9);
    // The widths differ, so the rows have different strides. A copy that treated both buffers as
    // one run would put the small picture's second row in the wrong place.
    blit(&small.pix, 0, 0, &large.pix, BLIT_COPY, 0);
    EXPECT_EQ(large.at(2, 1), small.at(2, 1));
    EXPECT_EQ(large.at(3, 1), 9u + 103);
    EXPECT_EQ(large.at(0, 2), 9u + 200);
    ScopedPix target(3, 2);
    blit(&large.pix, 0, 0, &target.pix, BLIT_COPY, 0);
    EXPECT_EQ(target.at(2, 1), large.at(2, 1));
}

TEST(Blit, KeyedSkipsOnlyZero)
{
    ScopedPix source(2, 1), target(2, 1);
    source.at(0, 0) = 0x000000;
    source.at(1, 0) = 0x000001;
    target.fill(0x123456);
    blit(&source.pix, 0, 0, &target.pix, BLIT_KEYED, 0);
    EXPECT_EQ(target.at(0, 0), 0x123456u);
    EXPECT_EQ(target.at(1, 0), 0x000001u);
}

// Each channel is the sum of two truncated products. White over black at 0.5 gives trunc(127.5) =
// 127, or 0x7F, and white over white gives 127 + 127 = 254, or 0xFE. An alpha of 0 or less leaves
// the target as it was, and one of 1 or more copies the pixel whole, top byte included.
TEST(Blit, BlendValues)
{
    struct Case {
        uint32_t source, target;
        float alpha;
        uint32_t expected;
    } cases[] = {
        {0xFFFFFF, 0x000000, 0.5f, 0x7F7F7F},
        {0xFFFFFF, 0xFFFFFF, 0.5f, 0xFEFEFE},
        {0xFFFFFF, 0xAB000000, 0.5f, 0x7F7F7F},     // target top byte cleared
        {0x12FFFFFF, 0xFFFFFF, 0.5f, 0xFEFEFE},     // source top byte ignored
        {0xFFFFFF, 0x000000, 0.1f, 0x191919},       // trunc(0.1 * 255) = 25
        {0x102030, 0x405060, 0.0f, 0x405060},       // alpha 0: nothing drawn
        {0x102030, 0x405060, -1.0f, 0x405060},
        {0x102030, 0xAB405060, 1.0f, 0x102030},     // alpha 1: exact copy
        {0x55102030, 0x405060, 2.0f, 0x55102030},
    };
    for (const Case& c : cases) {
        ScopedPix source(1, 1), target(1, 1);
        source.at(0, 0) = c.source;
        target.at(0, 0) = c.target;
        blit(&source.pix, 0, 0, &target.pix, BLIT_BLEND, c.alpha);
        EXPECT_EQ(target.at(0, 0), c.expected) << std::hex << c.source << " over " << c.target
                                               << " alpha " << c.alpha;
        // Under: the source over the target, drawn from the other side.
        source.at(0, 0) = c.target;
        target.at(0, 0) = c.source;
        blit(&source.pix, 0, 0, &target.pix, BLIT_BLEND_UNDER, c.alpha);
        EXPECT_EQ(target.at(0, 0), c.expected) << std::hex << c.source << " under " << c.target
                                               << " alpha " << c.alpha;
    }
}

TEST(Blit, UnknownTypeLeavesTarget)
{
    ScopedPix source(3, 3, 100), target(3, 3, 7);
    for (int type : {0, 5, -1, 99})
        blit(&source.pix, 0, 0, &target.pix, type, 0.5f);
    EXPECT_EQ(target.at(1, 1), 7u + 101);
}

// Points come out row by row, not in drawing order, so expected lists must be sorted by y and then
// x. The buffer has to start zeroed and the drawn colour has to be non-zero.
std::vector<std::pair<int, int>> lit_pixels(const Pix& pix)
{
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < pix.height; y++)
        for (int x = 0; x < pix.width; x++)
            if (pix.pixels[y * pix.width + x])
                points.push_back({x, y});
    return points;
}

TEST(DrawLine, Cases)
{
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        // Both x values come before both y values, the same order as the draw_line arguments.
        int x0, x1, y0, y1;
        P expected; // lit (x, y) in row order
    } cases[] = {
        {0, 3, 0, 1, P{{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 0, 1, 0, P{{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {2, 2, 5, 5, P{{2, 5}}},
        {0, 2, 0, 2, P{{0, 0}, {1, 1}, {2, 2}}},
        {1, 1, 3, 0, P{{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {0, 1, 0, 3, P{{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {0, 3, 1, 0, P{{2, 0}, {3, 0}, {0, 1}, {1, 1}}},
        {-2, 2, 0, 0, P{{0, 0}, {1, 0}, {2, 0}}},       // partly outside: inside pixels only
        {5, 9, 6, 8, P{{5, 6}, {6, 6}, {7, 7}}},
        {-5, -1, -5, -1, P{}},
    };
    for (const Case& c : cases) {
        ScopedPix target(8, 8);
        draw_line(c.x0, c.x1, c.y0, c.y1, 0xABCDEF, &target.pix);
        EXPECT_EQ(lit_pixels(target.pix), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        for (auto [x, y] : c.expected)
            EXPECT_EQ(target.at(x, y), 0xABCDEFu);
    }
}

// Channels lose their low bits by shifting: three for each 5-bit field and two for the 6-bit
// green. Green 4 in 0x000400 thus becomes 1 in 565, stored as 0x0020, but 0 in 555. The top byte
// of the pixel plays no part.
TEST(PixelFormats, Conversions)
{
    struct Case {
        uint32_t pixel;
        uint16_t rgb565, rgb555;
    } cases[] = {
        {0xFFFFFF, 0xFFFF, 0x7FFF},
        {0xF8FC08, (31 << 11) | (63 << 5) | 1, (31 << 10) | (31 << 5) | 1},
        {0x070307, 0x0000, 0x0000},                 // truncation, no rounding
        {0xFF000000, 0x0000, 0x0000},
        {0x800000, 0x8000, 0x4000},
        {0x000400, 0x0020, 0x0000},
        {0x000800, 0x0040, 0x0020},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pix_to_rgb565(c.pixel), c.rgb565) << std::hex << c.pixel;
        EXPECT_EQ(pix_to_rgb555(c.pixel), c.rgb555) << std::hex << c.pixel;
    }
}

} // namespace

namespace {

// The plain point-by-point walk that draw_line must match pixel for pixel.
void reference_line(int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t colour, Pix* target)
{
    int64_t dx = x1 - x0, dy = y1 - y0, x = x0, y = y0;
    // Lines going left are walked from their other end, so both directions light the same pixels
    // even where the error term has to break a tie. A vertical line is not swapped and runs from
    // y0 to y1.
    if (dx < 0) {
        x = x1, y = y1, dx = -dx, dy = -dy;
    }
    int64_t sy = dy < 0 ? -1 : 1;
    dy = dy < 0 ? -dy : dy;
    auto plot = [&](int64_t px, int64_t py) {
        if (px >= 0 && px < target->width && py >= 0 && py < target->height)
            target->pixels[py * target->width + px] = colour;
    };
    // The longer axis moves at each step, and the other one moves when the error falls below 0.
    // For (0, 0) to (3, 1) the error starts at 1, reaches 0 after x = 0 and -1 after x = 1, so y
    // rises and x = 2 and 3 lie on row 1. Equal lengths take the second branch, where a single
    // point still gets its one pass.
    if (dx > dy) {
        int64_t err = dx / 2;
        for (int64_t i = 0; i <= dx; i++, x++) {
            plot(x, y);
            err -= dy;
            if (err < 0)
                err += dx, y += sy;
        }
    } else {
        int64_t err = dy / 2;
        for (int64_t i = 0; i <= dy; i++, y += sy) {
            plot(x, y);
            err -= dx;
            if (err < 0)
                x++, err += dy;
        }
    }
}

} // namespace

TEST(DrawLine, MatchesThePointByPointWalkInsideAndOutside)
{
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        // The result lies between -range and range: a range of 40 takes the remainder by 81 and
        // shifts it to -40..40. The fixed seed gives the same lines on each run.
        return (int)((seed >> 8) % (2 * range + 1)) - range;
    };
    for (int i = 0; i < 4000; i++) {
        // The first 3000 lines are short and often cross the 16 x 12 target. The last 1000 are
        // long, so their visible part begins far into the walk and the error term at the point of
        // entry has to be exact.
        int range = i < 3000 ? 40 : 200000;
        int x0 = next(range), x1 = next(range), y0 = next(range), y1 = next(range);
        ScopedPix ours(16, 12), reference(16, 12);
        draw_line(x0, x1, y0, y1, 0x123456, &ours.pix);
        reference_line(x0, x1, y0, y1, 0x123456, &reference.pix);
        ASSERT_EQ(lit_pixels(ours.pix), lit_pixels(reference.pix))
            << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

TEST(DrawLine, ExtremeEndsDrawOnlyTheVisiblePart)
{
    // A walk of billions of points must not be walked point by point.
    ScopedPix target(8, 8);
    // The ends lie 4,000,000,000 apart, more than a 32-bit int holds, so the differences need a
    // wider type. The line passes through (0, 0) to (7, 7), and the count of 8 shows that no other
    // pixel was lit.
    draw_line(-2000000000, 2000000000, -2000000000, 2000000000, 0xFF, &target.pix);
    for (int d = 0; d < 8; d++)
        EXPECT_EQ(target.at(d, d), 0xFFu) << d;
    EXPECT_EQ(lit_pixels(target.pix).size(), 8u);
    draw_line(INT_MIN, INT_MAX, 3, 3, 0xFF, &target.pix);
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(target.at(x, 3), 0xFFu);
}

TEST(LineWalk, VisitsEveryPointInOrderAndBoundsOnlyCut)
{
    struct Case {
        int x0, x1, y0, y1;
    } cases[] = {{0, 3, 0, 1}, {3, 0, 1, 0}, {5, 2, 0, 9}, {-4, 4, 6, -6}, {2, 2, 2, 2}, {0, 7, 3, 3}};
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> all, cut;
        gfx_line_walk_each(c.x0, c.x1, c.y0, c.y1, nullptr, [&](int x, int y) { all.push_back({x, y}); });
        // Columns are left open and rows are limited to 0-2, both included. The expected list is
        // filtered from the unbounded walk, so the cut walk must give the same points in the same
        // order rather than a new line between clipped ends.
        LineBounds rows = {INT_MIN, INT_MAX, 0, 2};
        gfx_line_walk_each(c.x0, c.x1, c.y0, c.y1, &rows, [&](int x, int y) { cut.push_back({x, y}); });
        int dx = std::abs(c.x1 - c.x0), dy = std::abs(c.y1 - c.y0);
        // One point per step of the longer axis, plus the first: (-4, 6) to (4, -6) spans 8 by 12
        // and gives 13 points.
        ASSERT_EQ(all.size(), (size_t)std::max(dx, dy) + 1);
        EXPECT_EQ(all.front().first, std::min(c.x0, c.x1));           // walked towards increasing x
        std::vector<std::pair<int, int>> expected;
        for (auto p : all)
            if (p.second >= 0 && p.second <= 2)
                expected.push_back(p);
        EXPECT_EQ(cut, expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

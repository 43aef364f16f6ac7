#include "gfx/bmpload.h"
#include "support/fatal.h"
#include "support/temp_dir.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/jpgload.h"
#include "gfx/pngload.h"

#include "base/misc.h"
#include "support/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace fixtures;

namespace {

// Files are named by full path; the working directory stays.
struct TempDir : support::TempDir {
    TempDir() : support::TempDir("gfx_loaders", Cwd::Stay) {}
};

struct LoadedPix {
    Pix pix = {};
    ~LoadedPix() { pix_free(&pix); }
    uint32_t at(int x, int y) const { return pix.pixels[y * pix.width + x]; }
};

struct LoadedGif {
    Pix8 pix8 = {};
    uint8_t palette[768];
    ~LoadedGif() { pix8_free(&pix8); }
};

using FatalStop = support::FatalStop;

// ---- GIF ------------------------------------------------------------------

Bytes pattern(int width, int height, int colours, int seed = 1)
{
    Bytes out((size_t)width * height);
    uint32_t state = (uint32_t)seed * 2654435761u;
    for (size_t i = 0; i < out.size(); i++) {
        // Runs of repeats mixed with noise exercise both short and long strings.
        if (i % 7 < 3)
            state = state * 1103515245u + 12345u;
        out[i] = (uint8_t)((state >> 16) % (uint32_t)colours);
    }
    return out;
}

int load_gif(const TempDir& dir, const Bytes& file, LoadedGif* gif, bool withPalette = true)
{
    std::string path = dir.file("p.gif");
    write_file(path, file);
    memset(gif->palette, 0xEE, sizeof gif->palette);
    return gif_load(path.c_str(), &gif->pix8, withPalette ? gif->palette : nullptr);
}

void expect_indexes(const LoadedGif& gif, const GifSpec& spec, const std::string& label)
{
    ASSERT_EQ(gif.pix8.width, spec.width) << label;
    ASSERT_EQ(gif.pix8.height, spec.height) << label;
    EXPECT_EQ(memcmp(gif.pix8.pixels, spec.indexes.data(), spec.indexes.size()), 0) << label;
}

TEST(GifLoad, StreamVariantsDecodeToTheirIndexes)
{
    TempDir dir;
    struct Case {
        const char* label;
        int width, height, m;
        LzwOptions lzw;
        bool interlaced, extensions;
        const char* signature;
    } cases[] = {
        {"87a code size 2", 13, 7, 2, {}, false, false, "GIF87a"},
        {"89a code size 3", 16, 9, 3, {}, false, false, "GIF89a"},
        {"code size 4", 31, 5, 4, {}, false, false, "GIF89a"},
        {"code size 5", 40, 40, 5, {}, false, false, "GIF89a"},
        {"code size 6", 17, 33, 6, {}, false, false, "GIF89a"},
        {"code size 7", 64, 3, 7, {}, false, false, "GIF89a"},
        {"code size 8", 100, 80, 8, {}, false, false, "GIF89a"},
        {"table filled, no clear", 300, 200, 8, {false}, false, false, "GIF89a"},
        {"table filled, code size 2", 300, 200, 2, {false}, false, false, "GIF89a"},
        {"table filled, cleared", 300, 200, 8, {true}, false, false, "GIF89a"},
        {"two clears at the start", 20, 10, 4, {true, true}, false, false, "GIF89a"},
        {"two clears in the middle", 50, 30, 5, {true, false, true}, false, false, "GIF89a"},
        {"interlaced", 23, 19, 8, {}, true, false, "GIF89a"},
        {"interlaced, 5 rows", 9, 5, 3, {}, true, false, "GIF89a"},
        {"extensions", 12, 12, 4, {}, false, true, "GIF89a"},
        {"no clear code at the start", 37, 23, 4, {true, false, false, false, true}, false, false, "GIF89a"},
        {"no leading clear, table filled", 300, 200, 8, {true, false, false, false, true}, false, false, "GIF89a"},
        {"no leading clear, interlaced", 21, 13, 3, {true, false, false, false, true}, true, false, "GIF87a"},
        {"interlaced with extensions", 8, 30, 6, {}, true, true, "GIF89a"},
    };
    for (const Case& c : cases) {
        GifSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.m = c.m;
        spec.indexes = pattern(c.width, c.height, 1 << c.m, c.width);
        spec.palette = grey_palette(256);
        spec.lzw = c.lzw;
        spec.interlaced = c.interlaced;
        spec.extensions = c.extensions;
        spec.signature = c.signature;
        LoadedGif gif;
        ASSERT_EQ(load_gif(dir, make_gif(spec), &gif), 1) << c.label;
        expect_indexes(gif, spec, c.label);
        EXPECT_EQ(memcmp(gif.palette, spec.palette.data(), 768), 0) << c.label;
    }
}

TEST(GifLoad, PaletteSizeAndLocalTable)
{
    TempDir dir;
    GifSpec spec;
    spec.width = 2;
    spec.indexes = {1, 0};
    spec.m = 2;
    spec.tableBits = 0;
    spec.palette = {10, 20, 30, 40, 50, 60};
    LoadedGif small;
    ASSERT_EQ(load_gif(dir, make_gif(spec), &small), 1);
    EXPECT_EQ(memcmp(small.palette, spec.palette.data(), 6), 0);
    for (int i = 6; i < 768; i++)
        ASSERT_EQ(small.palette[i], 0) << i;

    spec.localPalette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    spec.localBits = 1;
    LoadedGif local;
    ASSERT_EQ(load_gif(dir, make_gif(spec), &local), 1);
    EXPECT_EQ(memcmp(local.palette, spec.localPalette.data(), 12), 0);
    EXPECT_EQ(local.palette[12], 0);

    LoadedGif none;
    ASSERT_EQ(load_gif(dir, make_gif(spec), &none, false), 1);
    EXPECT_EQ(none.pix8.pixels[0], 1);
}

TEST(GifLoad, SinglePixelStream)
{
    TempDir dir;
    // Clear (4), index 3, end (5), code size 3: 100 011 101.
    Bytes file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0};
    Bytes table = grey_palette(4);
    file.insert(file.end(), table.begin(), table.end());
    const uint8_t image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x5C, 0x01, 0, 0x3B};
    file.insert(file.end(), image, image + sizeof image);
    LoadedGif gif;
    ASSERT_EQ(load_gif(dir, file, &gif), 1);
    EXPECT_EQ(gif.pix8.pixels[0], 3);
}

TEST(GifLoad, RefusedFilesLeaveEmptyPix8)
{
    TempDir dir;
    GifSpec good;
    good.width = 4;
    good.height = 2;
    good.indexes = pattern(4, 2, 4);
    good.m = 2;
    good.palette = grey_palette(4);
    Bytes goodFile = make_gif(good);
    Bytes lower = goodFile;
    memcpy(lower.data(), "gif89a", 6);
    GifSpec m1 = good, m10 = good;
    m1.m = 1;
    m10.m = 10;
    Bytes m1File = make_gif(good), m10File = make_gif(good);
    size_t mOffset = 13 + 3 * 256 + 10;
    m1File[mOffset] = 1;
    m10File[mOffset] = 10;
    Bytes trailerOnly = make_gif(good);
    trailerOnly.resize(13 + 3 * 256);
    trailerOnly.push_back(0x3B);
    struct Case {
        const char* label;
        Bytes file;
    } cases[] = {
        {"lower-case signature", lower},
        {"code size 1", m1File},
        {"code size 10", m10File},
        {"trailer before any image", trailerOnly},
        {"cut in the colour table", Bytes(goodFile.begin(), goodFile.begin() + 100)},
        {"cut in the descriptor", Bytes(goodFile.begin(), goodFile.begin() + mOffset - 3)},
        {"empty file", Bytes()},
    };
    for (const Case& c : cases) {
        LoadedGif gif;
        EXPECT_EQ(load_gif(dir, c.file, &gif), 0) << c.label;
        EXPECT_EQ(gif.pix8.block, nullptr) << c.label;
        EXPECT_EQ(gif.pix8.pixels, nullptr) << c.label;
        EXPECT_EQ(gif.pix8.width, 0) << c.label;
    }
    LoadedGif missing;
    EXPECT_EQ(gif_load(dir.file("none.gif").c_str(), &missing.pix8, missing.palette), 0);
}

// A stream that stops early keeps what it decoded; one that runs on never
// writes past width × height.
TEST(GifLoad, ShortAndOverlongStreams)
{
    TempDir dir;
    GifSpec spec;
    spec.width = 40;
    spec.height = 20;
    spec.m = 4;
    spec.indexes = pattern(40, 20, 16);
    spec.palette = grey_palette(16);
    Bytes whole = make_gif(spec);

    struct Case {
        const char* label;
        size_t keep; // bytes of the file kept
    } cases[] = {
        {"cut in the data", whole.size() - 60},
        {"cut right after the code size", 13 + 3 * 256 + 11},
        {"no trailer", whole.size() - 1},
    };
    for (const Case& c : cases) {
        LoadedGif gif;
        ASSERT_EQ(load_gif(dir, Bytes(whole.begin(), whole.begin() + c.keep), &gif), 1) << c.label;
        ASSERT_EQ(gif.pix8.width, 40);
        size_t same = 0;
        while (same < spec.indexes.size() && gif.pix8.pixels[same] == spec.indexes[same])
            same++;
        for (size_t i = same; i < spec.indexes.size(); i++)
            ASSERT_EQ(gif.pix8.pixels[i], 0) << c.label << " at " << i;
    }

    // Without an end code the data of a larger picture runs past this one.
    GifSpec big = spec;
    big.lzw.omitEnd = true;
    Bytes longer = make_gif(big);
    // Shrink the declared height: the stream holds twice the pixels.
    size_t descriptor = 13 + 3 * 256 + 7;
    longer[descriptor] = 10;
    LoadedGif gif;
    ASSERT_EQ(load_gif(dir, longer, &gif), 1);
    EXPECT_EQ(gif.pix8.height, 10);
    EXPECT_EQ(memcmp(gif.pix8.pixels, spec.indexes.data(), 400), 0);
}

TEST(GifLoad, ZeroSizeStopsWithInternalError)
{
    TempDir dir;
    GifSpec spec;
    spec.width = 0;
    spec.height = 3;
    spec.m = 2;
    std::string path = dir.file("zero.gif");
    write_file(path, make_gif(spec));
    EXPECT_EXIT(
        {
            Pix8 p = {};
            gif_load(path.c_str(), &p, nullptr);
        },
        ::testing::ExitedWithCode(1), "");
    fatal_set_trap(support::throwing_trap);
    std::string text;
    try {
        Pix8 p = {};
        gif_load(path.c_str(), &p, nullptr);
    } catch (const FatalStop& stop) {
        text = stop.what();
    }
    fatal_set_trap(nullptr);
    EXPECT_NE(text.find("at misc "), std::string::npos) << text;
    EXPECT_NE(text.find(": Internal error ! "), std::string::npos) << text;
}

// ---- BMP ------------------------------------------------------------------

std::vector<uint32_t> rgb_pattern(int width, int height)
{
    std::vector<uint32_t> p((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            p[(size_t)y * width + x] = (uint32_t)((x * 40 + 5) << 16 | (y * 30 + 7) << 8 | (x * y + 1));
    return p;
}

TEST(BmpLoad, BitDepthsOrdersAndPadding)
{
    TempDir dir;
    std::vector<uint32_t> table;
    for (int i = 0; i < 16; i++)
        table.push_back((uint32_t)(i * 0x100F03));
    struct Case {
        const char* label;
        int width, height, bits;
        bool topDown;
        uint32_t clrUsed;
        int tableSize;
    } cases[] = {
        {"24-bit width 3, bottom-up", 3, 4, 24, false, 0, 0},
        {"24-bit width 4, top-down", 4, 3, 24, true, 0, 0},
        {"24-bit width 5, bottom-up", 5, 1, 24, false, 0, 0},
        {"8-bit width 3, 16 colours", 3, 5, 8, false, 16, 16},
        {"8-bit width 6, top-down, 256 colours", 6, 2, 8, true, 0, 256},
        {"8-bit width 1", 1, 3, 8, false, 16, 16},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> fullTable;
        for (int i = 0; i < c.tableSize; i++)
            fullTable.push_back((uint32_t)(i * 0x010203 + 0x100000));
        std::vector<uint32_t> pixels = rgb_pattern(c.width, c.height);
        std::vector<uint32_t> expected = pixels;
        if (c.bits == 8)
            for (size_t i = 0; i < pixels.size(); i++) {
                pixels[i] = (uint32_t)((i * 5) % c.tableSize);
                expected[i] = fullTable[pixels[i]];
            }
        std::string path = dir.file("p.bmp");
        write_file(path, make_bmp(c.width, c.height, c.bits, pixels, fullTable, c.topDown, c.clrUsed));
        LoadedPix pix;
        ASSERT_EQ(bmp_load(path.c_str(), &pix.pix), 1) << c.label;
        ASSERT_EQ(pix.pix.width, c.width);
        ASSERT_EQ(pix.pix.height, c.height);
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_EQ(pix.pix.pixels[i], expected[i]) << c.label << " at " << i;
    }
}

// The old 12-byte core header and the longer info headers read the same
// pixels as the 40-byte header.
TEST(BmpLoad, EveryHeaderSizeReadsTheSamePixels)
{
    TempDir dir;
    const int width = 5, height = 3;
    std::vector<uint32_t> rgb = rgb_pattern(width, height);
    std::vector<uint32_t> table, indexes;
    for (int i = 0; i < 256; i++)
        table.push_back((uint32_t)(i * 0x010305) & 0xFFFFFF);
    for (int i = 0; i < width * height; i++)
        indexes.push_back((uint32_t)(i * 17 % 256));
    std::vector<uint32_t> fromTable;
    for (uint32_t i : indexes)
        fromTable.push_back(table[i]);
    struct Case {
        const char* label;
        Bytes file;
        const std::vector<uint32_t>& expected;
    } cases[] = {
        {"core, 24 bits", make_bmp_core(width, height, 24, rgb), rgb},
        {"core, 8 bits", make_bmp_core(width, height, 8, indexes, table), fromTable},
        {"52 bytes", bmp_with_info_size(make_bmp(width, height, 24, rgb), 52), rgb},
        {"56 bytes", bmp_with_info_size(make_bmp(width, height, 24, rgb), 56), rgb},
        {"64 bytes", bmp_with_info_size(make_bmp(width, height, 8, indexes, table), 64), fromTable},
        {"108 bytes", bmp_with_info_size(make_bmp(width, height, 24, rgb), 108), rgb},
        {"124 bytes, 8 bits", bmp_with_info_size(make_bmp(width, height, 8, indexes, table), 124), fromTable},
    };
    for (const Case& c : cases) {
        std::string path = dir.file("p.bmp");
        write_file(path, c.file);
        LoadedPix pix;
        ASSERT_EQ(bmp_load(path.c_str(), &pix.pix), 1) << c.label;
        ASSERT_EQ(pix.pix.width, width) << c.label;
        ASSERT_EQ(pix.pix.height, height) << c.label;
        for (size_t i = 0; i < c.expected.size(); i++)
            ASSERT_EQ(pix.pix.pixels[i], c.expected[i]) << c.label << " at " << i;
    }
}

// A table that would run into the pixel data stops at the pixel offset.
TEST(BmpLoad, TheColourTableEndsAtThePixels)
{
    TempDir dir;
    Bytes file = make_bmp(4, 1, 8, {0, 1, 2, 3}, {0x112233, 0x445566}, false, 0); // 256 promised, 2 stored
    std::string path = dir.file("p.bmp");
    write_file(path, file);
    LoadedPix pix;
    ASSERT_EQ(bmp_load(path.c_str(), &pix.pix), 1);
    EXPECT_EQ(pix.at(0, 0), 0x112233u);
    EXPECT_EQ(pix.at(1, 0), 0x445566u);
    EXPECT_EQ(pix.at(2, 0), 0u) << "not a colour read from the pixel bytes";
    EXPECT_EQ(pix.at(3, 0), 0u);
}

TEST(BmpLoad, IndexesPastTheTableAreBlack)
{
    TempDir dir;
    std::vector<uint32_t> table = {0x112233, 0x445566};
    std::string path = dir.file("p.bmp");
    write_file(path, make_bmp(4, 1, 8, {0, 1, 2, 255}, table, false, 2));
    LoadedPix pix;
    ASSERT_EQ(bmp_load(path.c_str(), &pix.pix), 1);
    EXPECT_EQ(pix.at(0, 0), 0x112233u);
    EXPECT_EQ(pix.at(1, 0), 0x445566u);
    EXPECT_EQ(pix.at(2, 0), 0u);
    EXPECT_EQ(pix.at(3, 0), 0u);
}

TEST(BmpLoad, RefusedFiles)
{
    TempDir dir;
    std::vector<uint32_t> px = rgb_pattern(4, 4);
    Bytes good = make_bmp(4, 4, 24, px);
    Bytes badMagic = good;
    badMagic[0] = 'X';
    Bytes bits16 = good;
    bits16[28] = 16;
    Bytes rle = make_bmp(4, 4, 8, std::vector<uint32_t>(16, 0), std::vector<uint32_t>(256, 1), false, 0, 1);
    Bytes tooTall = good;
    tooTall[22] = 5; // five rows declared, four stored
    Bytes huge = good;
    put32(huge, 0);
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0, huge[21] = 0; // 65535 × 65535
    huge[22] = 0xFF, huge[23] = 0xFF, huge[24] = 0, huge[25] = 0;
    Bytes vast = good; // width × height × 4 beyond 64 bits
    vast[18] = 0, vast[19] = 0, vast[20] = 0, vast[21] = 0x40;
    vast[22] = 0xFF, vast[23] = 0xFF, vast[24] = 0xFF, vast[25] = 0x7F;
    Bytes minHeight = good;
    minHeight[22] = 0, minHeight[23] = 0, minHeight[24] = 0, minHeight[25] = 0x80;
    Bytes badOffset = good;
    badOffset[13] = 0x7F; // pixel data far past the end
    Bytes shortTable = make_bmp(2, 2, 8, {0, 1, 1, 0}, {1, 2}, false, 0);
    shortTable.resize(14 + 40 + 8); // 256 entries promised, two there
    struct Case {
        const char* label;
        Bytes file;
    } cases[] = {
        {"bad magic", badMagic},
        {"16 bits", bits16},
        {"run-length", rle},
        {"height beyond the data", tooTall},
        {"allocation beyond 32 bits", huge},
        {"height -2^31", minHeight},
        {"size product past 64 bits", vast},
        {"pixel offset past the end", badOffset},
        {"short colour table", shortTable},
        {"cut header", Bytes(good.begin(), good.begin() + 30)},
        {"cut pixels", Bytes(good.begin(), good.end() - 13)},
    };
    for (const Case& c : cases) {
        std::string path = dir.file("bad.bmp");
        write_file(path, c.file);
        LoadedPix pix;
        EXPECT_EQ(bmp_load(path.c_str(), &pix.pix), 0) << c.label;
        EXPECT_EQ(pix.pix.block, nullptr) << c.label;
    }
    LoadedPix pix;
    EXPECT_EQ(bmp_load(dir.file("missing.bmp").c_str(), &pix.pix), 0);
}

// ---- PNG ------------------------------------------------------------------

struct PngCase {
    const char* label;
    int colourType, depth;
    bool trns, interlaced;
};

// Samples whose 16-bit values are v * 257 and whose low-depth grey values
// scale to full bytes, so every expected pixel is exact.
PngSpec png_fixture(const PngCase& c, int width, int height, std::vector<uint32_t>* expected)
{
    PngSpec s;
    s.width = width;
    s.height = height;
    s.colourType = c.colourType;
    s.depth = c.depth;
    s.interlaced = c.interlaced;
    int channels = c.colourType == 0 ? 1 : c.colourType == 2 ? 3 : c.colourType == 3 ? 1 : c.colourType == 4 ? 2 : 4;
    int maxGrey = (1 << c.depth) - 1;
    if (c.colourType == 3) {
        for (int i = 0; i < (1 << c.depth); i++)
            s.palette.push_back(png_color{(png_byte)(i * 17), (png_byte)(255 - i * 3), (png_byte)(i * 101)});
        if (c.trns)
            s.trns = Bytes(s.palette.size(), 0x40);
    }
    for (int y = 0; y < height; y++) {
        Bytes row;
        uint32_t bitAcc = 0;
        int bitCount = 0;
        for (int x = 0; x < width; x++) {
            int v = (x * 7 + y * 13) % 256;
            uint32_t pixel;
            std::vector<int> values; // per channel, in the file's depth
            if (c.colourType == 3) {
                int k = (x + y * 3) % (1 << c.depth);
                values = {k};
                const png_color& e = s.palette[k];
                pixel = (uint32_t)e.red << 16 | e.green << 8 | e.blue;
            } else if (c.colourType == 0 || c.colourType == 4) {
                int g = c.depth < 8 ? (x + y) % (maxGrey + 1) : v;
                int g8 = c.depth < 8 ? g * 255 / maxGrey : g;
                values = {c.depth == 16 ? g * 257 : g};
                if (c.colourType == 4)
                    values.push_back(c.depth == 16 ? 0x1234 : 0x80);
                pixel = (uint32_t)g8 * 0x010101;
            } else {
                int r = v, g = (v * 3) % 256, b = 255 - v;
                values = {r, g, b};
                if (c.depth == 16)
                    for (int& value : values)
                        value *= 257;
                if (c.colourType == 6)
                    values.push_back(c.depth == 16 ? 0x4321 : 0x10);
                pixel = (uint32_t)r << 16 | g << 8 | b;
            }
            (void)channels;
            for (int value : values) {
                if (c.depth == 16) {
                    row.push_back((uint8_t)(value >> 8));
                    row.push_back((uint8_t)value);
                } else if (c.depth == 8) {
                    row.push_back((uint8_t)value);
                } else {
                    bitAcc = bitAcc << c.depth | (uint32_t)value;
                    bitCount += c.depth;
                    if (bitCount == 8) {
                        row.push_back((uint8_t)bitAcc);
                        bitAcc = 0;
                        bitCount = 0;
                    }
                }
            }
            expected->push_back(pixel);
        }
        if (bitCount)
            row.push_back((uint8_t)(bitAcc << (8 - bitCount)));
        s.samples.insert(s.samples.end(), row.begin(), row.end());
    }
    return s;
}

TEST(PngLoad, EveryColourTypeAndDepth)
{
    TempDir dir;
    const PngCase cases[] = {
        {"grey 1", 0, 1, false, false},     {"grey 2", 0, 2, false, false},
        {"grey 4", 0, 4, false, false},     {"grey 8", 0, 8, false, false},
        {"grey 16", 0, 16, false, false},   {"rgb 8", 2, 8, false, false},
        {"rgb 16", 2, 16, false, false},    {"palette 1", 3, 1, false, false},
        {"palette 2", 3, 2, false, false},  {"palette 4", 3, 4, false, false},
        {"palette 8", 3, 8, false, false},  {"palette 8 with tRNS", 3, 8, true, false},
        {"palette 2 with tRNS", 3, 2, true, false},
        {"grey+alpha 8", 4, 8, false, false}, {"grey+alpha 16", 4, 16, false, false},
        {"rgba 8", 6, 8, false, false},     {"rgba 16", 6, 16, false, false},
        {"rgb 8 interlaced", 2, 8, false, true}, {"palette 4 interlaced", 3, 4, false, true},
    };
    for (const PngCase& c : cases) {
        std::vector<uint32_t> expected;
        PngSpec spec = png_fixture(c, 11, 6, &expected);
        std::string path = dir.file("p.png");
        ASSERT_TRUE(make_png(path, spec)) << c.label;
        LoadedPix pix;
        ASSERT_EQ(png_load(path.c_str(), &pix.pix), 1) << c.label;
        ASSERT_EQ(pix.pix.width, 11);
        ASSERT_EQ(pix.pix.height, 6);
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_EQ(pix.pix.pixels[i], expected[i]) << c.label << " at " << i;
    }
}

TEST(PngLoad, DamagedFilesReturnZero)
{
    TempDir dir;
    std::vector<uint32_t> expected;
    PngCase rgb = {"rgb", 2, 8, false, false};
    std::string good = dir.file("good.png");
    make_png(good, png_fixture(rgb, 40, 30, &expected));
    Bytes file = read_file(good);
    Bytes badSignature = file;
    badSignature[1] = 'Q';
    Bytes badCrc = file;
    badCrc[29] ^= 0xFF; // inside the IHDR CRC
    Bytes cutData(file.begin(), file.begin() + file.size() / 2);
    Bytes corruptData = file;
    for (size_t i = 50; i < file.size() - 20; i++)
        corruptData[i] ^= 0x5A;
    struct Case {
        const char* label;
        Bytes bytes;
    } cases[] = {
        {"bad signature", badSignature},
        {"IHDR CRC", badCrc},
        {"cut in the image data", cutData},
        {"corrupt image data", corruptData},
        {"signature only", Bytes(file.begin(), file.begin() + 8)},
        {"four bytes", Bytes(file.begin(), file.begin() + 4)},
    };
    for (const Case& c : cases) {
        std::string path = dir.file("bad.png");
        write_file(path, c.bytes);
        LoadedPix pix;
        EXPECT_EQ(png_load(path.c_str(), &pix.pix), 0) << c.label;
        EXPECT_EQ(pix.pix.block, nullptr) << c.label;
    }
    LoadedPix pix;
    EXPECT_EQ(png_load(dir.file("missing.png").c_str(), &pix.pix), 0);
}

// ---- JPEG -----------------------------------------------------------------

TEST(JpgLoad, GreyAndColourSetBitZero)
{
    TempDir dir;
    // Flat 8×8 blocks at quality 100 decode to their exact values.
    Bytes grey(16 * 8);
    for (int i = 0; i < 16 * 8; i++)
        grey[i] = (i % 16) < 8 ? 128 : 0;
    std::string greyPath = dir.file("grey.jpg");
    ASSERT_TRUE(make_jpg(greyPath, 16, 8, 1, grey));
    LoadedPix g;
    ASSERT_EQ(jpg_load(greyPath.c_str(), &g.pix), 1);
    EXPECT_EQ(g.at(0, 0), 0x808081u);
    EXPECT_EQ(g.at(8, 0), 0x000001u);

    Bytes rgb(8 * 8 * 3, 0);
    std::string rgbPath = dir.file("black.jpg");
    ASSERT_TRUE(make_jpg(rgbPath, 8, 8, 3, rgb));
    LoadedPix c;
    ASSERT_EQ(jpg_load(rgbPath.c_str(), &c.pix), 1);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(c.pix.pixels[i], 0x000001u);
}

TEST(JpgLoad, CmykAndDamagedFilesReturnZero)
{
    TempDir dir;
    std::string cmyk = dir.file("cmyk.jpg");
    ASSERT_TRUE(make_jpg(cmyk, 8, 8, 4, Bytes(8 * 8 * 4, 100)));
    LoadedPix pix;
    EXPECT_EQ(jpg_load(cmyk.c_str(), &pix.pix), 0);
    EXPECT_EQ(pix.pix.block, nullptr);

    std::string good = dir.file("good.jpg");
    ASSERT_TRUE(make_jpg(good, 32, 32, 3, Bytes(32 * 32 * 3, 77)));
    Bytes file = read_file(good);
    Bytes noImage(file.begin(), file.begin() + 2);
    Bytes garbage(200, 0x41);
    for (const Bytes& bytes : {noImage, garbage}) {
        std::string path = dir.file("bad.jpg");
        write_file(path, bytes);
        LoadedPix bad;
        EXPECT_EQ(jpg_load(path.c_str(), &bad.pix), 0);
        EXPECT_EQ(bad.pix.block, nullptr);
    }
    LoadedPix missing;
    EXPECT_EQ(jpg_load(dir.file("missing.jpg").c_str(), &missing.pix), 0);
}

} // namespace

// ---- The size bound ---------------------------------------------------------

// Every loader takes a picture of 16,777,216 pixels and refuses one pixel
// row more, from complete valid files (so nothing else can refuse them).
TEST(PictureBound, EveryLoaderRefusesMoreThanTheBoundBeforeDecoding)
{
    TempDir dir;
    struct Format {
        const char* name;
        std::function<bool(const std::string&, int, int)> write;
        std::function<int(const std::string&)> load;
    } formats[] = {
        {"png", [](const std::string& p, int w, int h) { return make_flat_png(p, w, h); },
         [](const std::string& p) { LoadedPix pix; return png_load(p.c_str(), &pix.pix) + (pix.pix.block != nullptr) * 10; }},
        {"jpg", [](const std::string& p, int w, int h) { return make_jpg(p, w, h, 1, Bytes((size_t)w * h, 0)); },
         [](const std::string& p) { LoadedPix pix; return jpg_load(p.c_str(), &pix.pix) + (pix.pix.block != nullptr) * 10; }},
        {"bmp", [](const std::string& p, int w, int h) {
             write_file(p, make_bmp(w, h, 8, std::vector<uint32_t>((size_t)w * h, 0), {0x102030}));
             return true;
         },
         [](const std::string& p) { LoadedPix pix; return bmp_load(p.c_str(), &pix.pix) + (pix.pix.block != nullptr) * 10; }},
        {"gif", [](const std::string& p, int w, int h) {
             GifSpec spec;
             spec.width = w;
             spec.height = h;
             spec.m = 2;
             spec.tableBits = 1;
             spec.indexes = Bytes((size_t)w * h, 1);
             spec.palette = {0, 0, 0, 0xFF, 0x10, 0x20};
             write_file(p, make_gif(spec));
             return true;
         },
         [](const std::string& p) {
             LoadedGif gif;
             return gif_load(p.c_str(), &gif.pix8, gif.palette) + (gif.pix8.pixels != nullptr) * 10;
         }},
    };
    struct Size {
        int width, height;
        int loaded;   // the loader's result plus 10 when it kept a picture
    } sizes[] = {
        {4096, 4096, 11},
        {4096, 4097, 0},
        {65500, 257, 0},   // wide and short (65500: the widest JPEG)
    };
    for (const Format& f : formats) {
        for (const Size& s : sizes) {
            std::string path = dir.file(std::string("big.") + f.name);
            ASSERT_TRUE(f.write(path, s.width, s.height)) << f.name;
            EXPECT_EQ(f.load(path), s.loaded) << f.name << " " << s.width << "x" << s.height;
        }
    }
}

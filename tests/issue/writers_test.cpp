// The generators' picture writers, read back by the reader's own loaders and,
// for GIF, by giflib as an independent decoder.
#include "base/misc.h"
#include "support/fatal.h"
#include "support/temp_dir.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/pixload.h"
#include "imgwrite.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using Stop = support::FatalStop;

// The fatal trap is process-wide state, so it is installed before each test and taken out after
// it. The scratch directory belongs to one test only, which lets the tests reuse file names such
// as a.gif.
class Writers : public ::testing::Test {
protected:
    void SetUp() override { fatal_set_trap(support::throwing_trap); }
    void TearDown() override
    {
        // The trap goes first: ASSERT_TRUE returns from TearDown on failure, and a line after it
        // would then be skipped.
        fatal_set_trap(nullptr);
        ASSERT_TRUE(temp.remove());
    }
    std::string path(const char* name) const { return temp.file(name); }
    support::TempDir temp{"orvane_writers", support::TempDir::Cwd::Stay};
    // Has to stay below temp, since members are initialised in the order of declaration and this
    // one reads temp.
    const std::string dir = temp.path();
};

Indexed indexed(int w, int h, const char* kind)
{
    Indexed p;
    p.width = w;
    p.height = h;
    p.indexes.resize(size_t(w) * h);
    // The fixed seed gives the same noise in each run, so a failing picture can be reproduced.
    std::mt19937 rng(5);
    // Indexes run through the rows without a break. The ramp goes from 0 up to 255 over a row
    // (width 321, last column: 320 * 256 / 321 = 255), while the runs of 37 in "few" ignore row
    // ends, so rows differ from one another.
    for (int i = 0; i < w * h; i++) {
        std::string k = kind;
        if (k == "noise")
            p.indexes[i] = uint8_t(rng());
        else if (k == "flat")
            p.indexes[i] = 7;
        else if (k == "ramp")
            p.indexes[i] = uint8_t((i % w) * 256 / w);
        else   // "few": long runs of a few values, so strings grow long
            p.indexes[i] = uint8_t((i / 37) % 3);
    }
    // Entry k starts with 21k + 1 modulo 256, and as 21 is odd no two entries are equal: entry 0
    // is 1, 8, 15 and entry 1 is 22, 29, 36. A shifted or swapped palette therefore shows up in
    // the comparison.
    for (int i = 0; i < 768; i++)
        p.palette[i] = uint8_t(i * 7 + 1);
    return p;
}

// A file that cannot be opened or decoded, or that holds another number of images than one, gives
// an empty vector and leaves w and h alone. The callers compare with a picture that has pixels, so
// such a failure fails their check too.
std::vector<uint8_t> giflib_indexes(const std::string& path, int& w, int& h)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    std::vector<uint8_t> out;
    if (!gif)
        return out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        w = gif->SavedImages[0].ImageDesc.Width;
        h = gif->SavedImages[0].ImageDesc.Height;
        // Copied before DGifCloseFile, which frees the saved images along with the handle.
        out.assign(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + size_t(w) * h);
    }
    DGifCloseFile(gif, &error);
    return out;
}

}  // namespace

TEST_F(Writers, GifIndexesSurviveTheReaderAndGiflib)
{
    // Noise fills the code table to 4096 and forces clear codes; flat and
    // "few" build long strings; 1x1 and 3x1 are the smallest streams.
    const struct { int w, h; const char* kind; } cases[] = {
        {1, 1, "flat"}, {3, 1, "noise"}, {640, 480, "noise"}, {640, 480, "flat"},
        {321, 77, "ramp"}, {500, 300, "few"}, {255, 3, "noise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.kind);
        Indexed p = indexed(c.w, c.h, c.kind);
        ASSERT_EQ(write_gif(path("a.gif"), p), 1);
        Pix8 got = {};
        uint8_t palette[768];
        ASSERT_EQ(gif_load(path("a.gif").c_str(), &got, palette), 1);
        // The size checks are ASSERTs because the vector below is built with the expected size; a
        // smaller picture would be read past its end.
        ASSERT_EQ(got.width, c.w);
        ASSERT_EQ(got.height, c.h);
        EXPECT_EQ(std::vector<uint8_t>(got.pixels, got.pixels + size_t(c.w) * c.h), p.indexes);
        EXPECT_EQ(std::vector<uint8_t>(palette, palette + 768), std::vector<uint8_t>(p.palette, p.palette + 768));
        pix8_free(&got);
        int w = 0, h = 0;
        EXPECT_EQ(giflib_indexes(path("a.gif"), w, h), p.indexes);
    }
}

TEST_F(Writers, LzwAtEveryMinimumCodeSize)
{
    // 2 is the smallest minimum code size GIF allows, and 8 covers a full byte of index.
    for (int m = 2; m <= 8; m++) {
        SCOPED_TRACE(m);
        Indexed p = indexed(200, 150, "noise");
        // Keeps the low m bits, so each index has a palette entry: m = 3 gives the mask 7 and the
        // values 0 to 7.
        for (uint8_t& v : p.indexes)
            v &= uint8_t((1 << m) - 1);
        // The file is put together by hand so that the code size can be chosen freely. 200 and 150
        // fit in the low byte of their 16-bit fields. The low three bits of the flags give the
        // palette size as a power of two less one: m = 3 stores 2, for 8 entries or 24 bytes, and
        // the next insert must add just as many.
        std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 200, 0, 150, 0, uint8_t(0xF0 | (m - 1)), 0, 0};
        file.insert(file.end(), p.palette, p.palette + 3 * (1 << m));
        const uint8_t descriptor[] = {',', 0, 0, 0, 0, 200, 0, 150, 0, 0, uint8_t(m)};
        file.insert(file.end(), descriptor, descriptor + sizeof descriptor);
        // The result follows the code size byte directly and ';' follows the result, so the
        // encoder has to deliver complete sub-blocks with their closing zero length.
        std::vector<uint8_t> data = gif_lzw_encode(p.indexes, m);
        file.insert(file.end(), data.begin(), data.end());
        file.push_back(';');
        FILE* f = std::fopen(path("m.gif").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        Pix8 got = {};
        ASSERT_EQ(gif_load(path("m.gif").c_str(), &got, nullptr), 1);
        EXPECT_EQ(std::vector<uint8_t>(got.pixels, got.pixels + 200 * 150), p.indexes);
        pix8_free(&got);
        int w = 0, h = 0;
        EXPECT_EQ(giflib_indexes(path("m.gif"), w, h), p.indexes);
    }
}

// Red and green grow with x and y, and blue mixes both, so swapped axes or channels change the
// picture. Pixel (0, 0) is then set to a plain 0, the value used for transparency, so the loaders
// meet it in each picture.
static Canvas test_canvas(int w, int h)
{
    Canvas c = canvas_make(w, h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            canvas_put(c, x, y, rgb(x * 255 / w, y * 255 / h, (x ^ y) & 255));
    canvas_put(c, 0, 0, 0);
    return c;
}

TEST_F(Writers, TrueColourPicturesLoadThroughTheReader)
{
    // Odd widths exercise the BMP row padding.
    for (int w : {1, 3, 64, 301}) {
        // BMP rows end on a multiple of four bytes: width 1 needs 1 byte of padding, width 3 needs
        // 3, width 301 needs 1, and width 64 needs none.
        SCOPED_TRACE(w);
        Canvas c = test_canvas(w, 17);
        ASSERT_EQ(write_png(path("a.png"), c), 1);
        ASSERT_EQ(write_bmp24(path("a.bmp"), c), 1);
        ASSERT_EQ(write_jpg(path("a.jpg"), c, 95), 1);
        for (const char* name : {"a.png", "a.bmp"}) {
            Pix pix = {};
            pix_load_file(path(name).c_str(), &pix);
            ASSERT_EQ(pix.width, w);
            ASSERT_EQ(pix.height, 17);
            EXPECT_EQ(std::vector<uint32_t>(pix.pixels, pix.pixels + w * 17), c.pixels) << name;
            pix_free(&pix);
        }
        // JPEG is lossy, so only the size is compared here.
        Pix pix = {};
        pix_load_file(path("a.jpg").c_str(), &pix);
        ASSERT_EQ(pix.width, w);
        ASSERT_EQ(pix.height, 17);
        pix_free(&pix);
    }
}

TEST_F(Writers, EightBitBmpAndQuantizedGifKeepKeyedTransparency)
{
    Canvas c = test_canvas(120, 90);
    canvas_fill_rect(c, 10, 10, 20, 20, 0);   // a transparent hole
    canvas_put(c, 50, 50, 0x000001);          // near black must not become 0
    Indexed q = quantize(c);
    ASSERT_EQ(write_gif(path("q.gif"), q), 1);
    ASSERT_EQ(write_bmp8(path("q.bmp"), q), 1);
    for (const char* name : {"q.gif", "q.bmp"}) {
        SCOPED_TRACE(name);
        Pix pix = {};
        pix_load_file(path(name).c_str(), &pix);
        ASSERT_EQ(pix.width, 120);
        ASSERT_EQ(pix.height, 90);
        // Quantizing may change colours, so only the question "is it 0" must have the same answer
        // before and after. ASSERT stops at the first wrong pixel instead of reporting up to 10800
        // of them.
        for (int i = 0; i < 120 * 90; i++)
            ASSERT_EQ(pix.pixels[i] == 0, c.pixels[i] == 0) << "pixel " << i;
        pix_free(&pix);
    }
}

// Three colours fit easily into 256 entries, so here, unlike in the test above, the colours
// themselves must come back unchanged.
TEST_F(Writers, FewColoursQuantizeExactly)
{
    Canvas c = canvas_make(40, 30, 0x123456);
    canvas_fill_rect(c, 5, 5, 10, 10, 0xFF0000);
    canvas_fill_rect(c, 20, 5, 10, 10, 0);
    Indexed q = quantize(c);
    for (size_t i = 0; i < c.pixels.size(); i++) {
        // Three bytes per entry, red first: 0x123456 is stored as 0x12, 0x34, 0x56.
        const uint8_t* e = q.palette + q.indexes[i] * 3;
        ASSERT_EQ(uint32_t(e[0] << 16 | e[1] << 8 | e[2]), c.pixels[i]);
    }
}

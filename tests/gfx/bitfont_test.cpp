/*
 * Checks a bitmap font from its file to its pixels: loading, glyph and text drawing, measuring and
 * hit testing. A font is 4096 bytes, 16 rows of one byte for each of 256 characters, and the
 * loader mirrors each byte so that bit 0 becomes the leftmost column. The tests put a made-up file
 * into an ArchiveDir, build a BitFont from it, draw into a Target with a known background and then
 * read single pixels back. Clipping is judged against a slow per-pixel reference that works from
 * the same loaded glyphs.
 */
#include "gfx/bitfont.h"

#include "support/archive_dir.h"
#include "gfx/gfx.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fixtures;

namespace {

// A .FNT file (leftmost column in the high bit) whose glyphs differ per
// character and row.
Bytes font_file(size_t size = 4096)
{
    Bytes f(size, 0);
    // Bytes from 4096 on stay 0, so a 4097-byte file holds the same glyphs as the normal one and a
    // shorter file is simply cut off.
    for (size_t i = 0; i < 4096 && i < size; i++)
        f[i] = (uint8_t)((i * 151 + 17) ^ (i >> 4));
    return f;
}

struct Target {
    Pix pix = {};
    Target(int w, int h, uint32_t background = 0x111111)
    {
        pix_alloc(&pix, w, h);
        for (int i = 0; i < w * h; i++)
            pix.pixels[i] = background;
    }
    ~Target() { pix_free(&pix); }
    uint32_t at(int x, int y) const { return pix.pixels[y * pix.width + x]; }
};

// The file has to be stored before the BitFont is built, because the constructor is what reads it.
std::unique_ptr<BitFont> load_font(ArchiveDir& dir, const Bytes& file)
{
    dir.put("fixed.fnt", file);
    return std::unique_ptr<BitFont>(new BitFont("DATA/fonts/fixed.fnt"));
}

TEST(BitFont, LoadReversesBits)
{
    ArchiveDir dir;
    Bytes file = font_file();
    file[0] = 0x80;
    file[1] = 0x01;
    // 0xC4 is 1100 0100 and reads backwards as 0010 0011, which is 0x23. Unlike the two single-bit
    // bytes, it also shows that the bits between the ends land correctly.
    file[2] = 0xC4;
    auto font = load_font(dir, file);
    EXPECT_EQ(font->glyphs[0], 0x01); // column 0 only
    EXPECT_EQ(font->glyphs[1], 0x80); // column 7 only
    EXPECT_EQ(font->glyphs[2], 0x23);
    for (int i = 3; i < 4096; i++) {
        uint8_t reversed = 0;
        for (int b = 0; b < 8; b++)
            reversed |= ((file[i] >> b) & 1) << (7 - b);
        ASSERT_EQ(font->glyphs[i], reversed) << i;
    }
}

TEST(BitFont, FileSizesAndMissingFile)
{
    ArchiveDir dir;
    auto longer = load_font(dir, font_file(4097));
    EXPECT_EQ(longer->glyphs[0], 0x88); // 0x11 reversed: bytes past 4096 change nothing
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"DATA/fonts/short.fnt", font_file(4095), "Internal error !"},
        {"DATA/fonts/none.fnt", Bytes(), "Cannot open *.FNT file !"},
    };
    for (const Case& c : cases) {
        // The second case stores nothing, so its name refers to a file that was never put there
        // and takes the cannot-open path instead of the wrong-size path.
        if (!c.file.empty())
            dir.put("short.fnt", c.file);
        std::string text = trapped_fatal_text([&] { BitFont font(c.name); });
        EXPECT_EQ(text.rfind("\a\n PROGRAM: -- ERROR: at bitfont ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string(" : ") + c.message + " "), std::string::npos) << text;
    }
}

// What a cell must look like, pixel by pixel.
void reference_glyph(const BitFont& font, uint32_t colour, int c, int x, int y, Pix* target)
{
    for (int r = 0; r < 16; r++)
        for (int i = 0; i < 8; i++) {
            // The cell starts 12 rows above y and ends 3 rows below it: y = 12 covers rows 0 to
            // 15.
            int px = x + i, py = y - 12 + r;
            if ((font.glyphs[16 * c + r] >> i & 1) && px >= 0 && py >= 0 && px < target->width
                && py < target->height)
                target->pixels[py * target->width + px] = colour;
        }
}

// The fast inside path and the clipped edge path draw the same pixels.
TEST(BitFont, GlyphAtEveryPositionMatchesReference)
{
    ArchiveDir dir;
    auto font = load_font(dir, font_file());
    // The cell's top row runs from -17 to 23 and its left column from -10 to 26 on a 20 x 24
    // target. That takes in cells wholly outside, cells cut at each edge and cells wholly inside.
    for (int y = -5; y <= 35; y++)
        for (int x = -10; x <= 26; x++) {
            // The mask keeps the character in 0-255 for negative sums too: x = -10, y = -5 gives
            // -85, which becomes 171.
            int c = (x * 7 + y * 3) & 255;
            Target drawn(20, 24), expected(20, 24);
            bitfont_draw_glyph(font.get(), 0xABCDEF, c, x, y, &drawn.pix, 0);
            reference_glyph(*font, 0xABCDEF, c, x, y, &expected.pix);
            ASSERT_EQ(memcmp(drawn.pix.pixels, expected.pix.pixels, 20 * 24 * 4), 0) << x << "," << y;
        }
}

TEST(BitFont, ClippedCells)
{
    ArchiveDir dir;
    auto font = load_font(dir, Bytes(4096, 0xFF));
    Target left(8, 20);
    bitfont_draw_glyph(font.get(), 0x00FF00, 'A', -3, 14, &left.pix, 0);
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(left.at(x, 2), x <= 4 ? 0x00FF00u : 0x111111u) << x; // columns 3-7 in 0-4
    Target top(8, 20);
    bitfont_draw_glyph(font.get(), 0x00FF00, 'A', 0, 2, &top.pix, 0);
    for (int y = 0; y < 20; y++)
        EXPECT_EQ(top.at(0, y), y <= 5 ? 0x00FF00u : 0x111111u) << y; // rows 10-15 in 0-5
}

TEST(BitFont, SkipPartial)
{
    ArchiveDir dir;
    auto font = load_font(dir, Bytes(4096, 0xFF));
    struct Case {
        // The height varies because the bottom limit is strict: a cell covering rows 0-15 needs a
        // 17th row below it to be drawn when the last argument is 1.
        int x, y, height;
        bool drawn;
    } cases[] = {
        {0, 12, 17, true},  // rows 0-15, last row inside
        {0, 12, 16, false}, // the cell ends exactly on the last row
        {0, 11, 20, false}, // top row -1
        {-2, 12, 20, true}, // only rows decide
    };
    for (const Case& c : cases) {
        Target t(10, c.height);
        bitfont_draw_glyph(font.get(), 0xFF, 'x', c.x, c.y, &t.pix, 1);
        bool any = false;
        for (int i = 0; i < 10 * c.height; i++)
            any |= t.pix.pixels[i] == 0xFF;
        EXPECT_EQ(any, c.drawn) << c.x << "," << c.y << " in height " << c.height;
    }
}

TEST(BitFont, TextSkipsSpacesAndReturnsAdvance)
{
    ArchiveDir dir;
    auto font = load_font(dir, Bytes(4096, 0x80)); // every row: column 0 only, spaces too
    Target t(40, 20);
    // Each character advances 8 pixels: 'a' is at 2, the space at 10 and 'b' at 18, and the result
    // is 3 x 8 = 24. The space draws nothing although its glyph has lit bits.
    EXPECT_EQ(bitfont_draw_text(font.get(), "a b", 2, 12, 0xFF0000, &t.pix, 0), 24);
    for (int x = 0; x < 40; x++)
        EXPECT_EQ(t.at(x, 5), x == 2 || x == 18 ? 0xFF0000u : 0x111111u) << x;
    EXPECT_EQ(bitfont_draw_text(font.get(), "", 0, 12, 1, &t.pix, 0), 0);
    EXPECT_EQ(bitfont_draw_text(font.get(), nullptr, 0, 12, 1, &t.pix, 0), 0);
    // Bytes above 127 count as one cell each, and text wholly off the target still returns its
    // full advance of 2 x 8.
    EXPECT_EQ(bitfont_draw_text(font.get(), "\xE9\xFF", -100, 12, 1, &t.pix, 0), 16);
}

TEST(BitFont, MeasureAndHitTest)
{
    ArchiveDir dir;
    auto font = load_font(dir, font_file());
    struct Measure {
        const char* text;
        int width, height;
    } measures[] = {{"", 0, 0}, {nullptr, 0, 0}, {"0123456789", 80, 16}, {" ", 8, 16}};
    for (const Measure& m : measures) {
        int w = -1, h = -1;
        bitfont_measure(font.get(), m.text, &w, &h);
        EXPECT_EQ(w, m.width);
        EXPECT_EQ(h, m.height);
    }
    // With the text at (10, 50), "abc" is hit for x from 10 to 34 and y from 38 to 50, both ends
    // included.
    struct Hit {
        int px, py;
        const char* text;
        int expected;
    } hits[] = {
        {10, 38, "abc", 1},  // (x, y - 12)
        {34, 50, "abc", 1},  // (x + 8 × length, y)
        {10, 51, "abc", 0},  // below the baseline row, where descenders are drawn
        {9, 45, "abc", 0},   {35, 45, "abc", 0}, {20, 37, "abc", 0},
        {10, 50, "", 0},     {10, 50, nullptr, 0},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(bitfont_hit_test(font.get(), h.px, h.py, h.text, 10, 50), h.expected) << h.px << "," << h.py;
}

} // namespace

// Text runs drawn, measured and hit-tested with hand-made glyph sets (every
// bit known) and with a real face.
#include "support/face_dir.h"

#include <map>

using namespace support;
using namespace text_test;

namespace {

// The rows of one glyph must be equally long, because the first one sets the width. With top 0 the
// lowest row lies just above the baseline; each step below 0 moves it one row down.
struct HandGlyph {
    std::vector<std::string> rows;   // top-down, bottom-aligned: '#' solid, '+' half, '*' both
    int advance;
    int top;
};

// A set of a few hand-drawn glyphs; every other code has no box.
class HandSet {
public:
    HandSet(int height, const std::map<unsigned char, HandGlyph>& glyphs, int underline = 0)
    {
        set_.atlas_height = height;
        set_.char_height = height;
        set_.underline = underline;
        // The first pass lays the glyphs side by side and adds up atlas_width, which must be final
        // before the planes are sized and indexed. Each pixel column reserves a whole byte, so a
        // 19 pixel glyph has 19 bytes per row and uses the first 3.
        for (const auto& g : glyphs) {
            set_.offset[g.first] = set_.atlas_width;
            set_.glyph_width[g.first] = (int)g.second.rows[0].size();
            set_.advance[g.first] = g.second.advance;
            set_.top[g.first] = g.second.top;
            set_.atlas_width += (int)g.second.rows[0].size();
        }
        solid_.assign((size_t)set_.atlas_width * height, 0);
        half_.assign(solid_.size(), 0);
        for (const auto& g : glyphs) {
            int n = (int)g.second.rows.size();
            for (int k = 0; k < n; k++) {
                // Short glyphs are pushed to the bottom: in a set 3 rows high, a glyph of 2 rows
                // fills rows 1 and 2.
                int row = height - n + k;
                for (int j = 0; j < (int)g.second.rows[k].size(); j++) {
                    char p = g.second.rows[k][j];
                    size_t at = (size_t)row * set_.atlas_width + set_.offset[g.first] + j / 8;
                    if (p == '#' || p == '*')
                        solid_[at] |= (unsigned char)(1 << (j % 8));
                    if (p == '+' || p == '*')
                        half_[at] |= (unsigned char)(1 << (j % 8));
                }
            }
        }
        // The set points into this object's own vectors. It is valid only as long as the HandSet
        // lives, and a copied HandSet would still point at the source's planes.
        set_.solid = solid_.data();
        set_.half = half_.data();
    }
    const GlyphSet* get() const { return &set_; }
    // Lets a test change single fields after the planes are built, such as a char_height that
    // differs from the atlas height.
    GlyphSet* edit() { return &set_; }

private:
    GlyphSet set_ = {};
    std::vector<unsigned char> solid_, half_;
};

// Owns a pixel buffer filled with one colour and remembers that colour, so that row() can tell
// untouched pixels from drawn ones.
class Canvas {
public:
    Canvas(int width, int height, uint32_t background) : background(background)
    {
        pix_alloc(&pix, width, height);
        for (int i = 0; i < width * height; i++)
            pix.pixels[i] = background;
    }
    ~Canvas() { pix_free(&pix); }
    uint32_t at(int x, int y) const { return pix.pixels[y * pix.width + x]; }
    // Turns a pixel row into text for readable failures. A '?' stands for a colour that is neither
    // ink nor background, so a blended pixel cannot pass for either.
    std::string row(int y, uint32_t ink) const
    {
        std::string s;
        for (int x = 0; x < pix.width; x++)
            s += at(x, y) == ink ? '#' : at(x, y) == background ? '.' : '?';
        return s;
    }
    Pix pix = {};
    uint32_t background;
};

class DrawTest : public ::testing::Test {
protected:
    TtfEngine engine = {};   // drawing reads only the spacing fields
};

const uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

TEST_F(DrawTest, LetterSpacingRoundsThePenHalfUp)
{
    HandSet hand(1, {{'a', {{"#"}, 7, 0}}});
    // With an advance of 7 each step is 7.5, so every second pen position falls exactly on a half,
    // where the rounding direction shows.
    engine.letter_spacing = 0.5f;
    Canvas canvas(40, 2, kWhite);
    int width = ttf_draw_text(&engine, "aaaa", 3, 1, kBlack, hand.get(), &canvas.pix, 0, 1);
    // pen 3, 10.5, 18, 25.5 -> columns 3, 11, 18, 26
    EXPECT_EQ(canvas.row(0, kBlack), "...#.......#......#.......#.............");
    EXPECT_EQ(width, 30);   // trunc(33 + 0.5) - 3
}

TEST_F(DrawTest, SolidAndHalfTonePixels)
{
    // The one glyph holds the four pixel kinds in a row: solid, half, both and none.
    HandSet hand(1, {{'p', {{"#+*."}, 5, 0}}});
    struct {
        uint32_t background, colour;
        int antialias;
        uint32_t expected[4];
    } cases[] = {
        {kWhite, kBlack, 1, {0x000000, 0x7F7F7F, 0x000000, kWhite}},
        {kWhite, kBlack, 0, {0x000000, kWhite, 0x000000, kWhite}},
        {0x102030, 0xFFFFFF, 1, {0xFFFFFF, 0x878F97, 0xFEFEFE, 0x102030}},
        {0x000000, 0x0101FF, 1, {0x0101FF, 0x00007F, 0x0000FE, 0x000000}},
    };
    // A half pixel averages ink and background per channel after clearing the lowest bit: white on
    // 0x10 gives (0x10 + 0xFE) / 2 = 0x87. Where both planes are set, the solid colour goes down
    // first and is then averaged with itself, so 0xFF ends as 0xFE. Without antialiasing the half
    // plane is ignored.
    for (const auto& k : cases) {
        Canvas canvas(6, 1, k.background);
        ttf_draw_text(&engine, "p", 1, 1, k.colour, hand.get(), &canvas.pix, 0, k.antialias);
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(canvas.at(1 + j, 0), k.expected[j]) << "pixel " << j << " colour " << k.colour;
    }
}

TEST_F(DrawTest, GlyphRowsHangFromTheBaseline)
{
    // 'q' is 3 rows high with a descender of 1 (top -2: lowest row below the baseline).
    HandSet hand(3, {{'H', {{"##", "##"}, 3, 0}}, {'q', {{"#.", "##", ".#"}, 3, -2}}});
    Canvas canvas(8, 8, kWhite);
    ttf_draw_text(&engine, "Hq", 0, 4, kBlack, hand.get(), &canvas.pix, 0, 1);
    // The lowest row of a glyph is y - 1 - top. With the baseline at 4 that is row 3 for 'H' and
    // row 5 for 'q', whose three rows are therefore 3 to 5.
    std::vector<std::string> expected = {"........", "........", "##......", "##.#....",
                                         "...##...", "....#...", "........", "........"};
    for (int y = 0; y < 8; y++)
        EXPECT_EQ(canvas.row(y, kBlack), expected[y]) << "row " << y;
}

TEST_F(DrawTest, UnderlineAndSpaces)
{
    // The space has an advance but no pixels, and the last argument turns the underline on for the
    // whole set.
    HandSet hand(1, {{'a', {{"#"}, 3, 0}}, {' ', {{""}, 2, -240}}}, 1);
    hand.edit()->glyph_width[' '] = 0;
    engine.letter_spacing = 0.25f;
    engine.space_extra = 1.5f;
    // The returned width rounds the end of the pen while the underline cuts it off, so the two can
    // differ: the single space returns 4 but underlines the 3 columns from 2 to 4. Clipping
    // changes the pixels, not the width: \"aaaa\" still measures 13 when it starts at column 9 of
    // 12.
    struct {
        const char* text;
        int x, y;
        int width;
        std::string row0, row1;
    } cases[] = {
        // one space: nothing drawn, trunc(2 + 0.25 + 1.5 + 2 + 0.5) - 2 = 4, underline to trunc(5.75)
        {" ", 2, 1, 4, "............", "..###......."},
        {"a a", 1, 1, 10, ".#......#...", ".##########."},   // pen 1, 4.25, 8, 11.25
        {"aaaa", 9, 1, 13, ".........#..", ".........###"},   // clipped at the right edge
        {"aa", -3, 1, 7, "#...........", "###........."},     // pen -3 (column -3), 0.25, 3.5
        {"a", 0, 5, 3, "............", "............"},
        {"aaaa", -20, 1, 13, "............", "............"},  // wholly left of the target       // baseline below: no underline row
    };
    for (const auto& k : cases) {
        Canvas canvas(12, 2, kWhite);
        EXPECT_EQ(ttf_draw_text(&engine, k.text, k.x, k.y, kBlack, hand.get(), &canvas.pix, 0, 1), k.width)
            << "[" << k.text << "]";
        EXPECT_EQ(canvas.row(0, kBlack), k.row0) << "[" << k.text << "]";
        EXPECT_EQ(canvas.row(1, kBlack), k.row1) << "[" << k.text << "]";
    }
}

// 19 columns: two whole bytes and three single bits per row.
HandSet wide_set()
{
    // The rows mix the four pixel kinds and differ from each other, so a row or column drawn in
    // the wrong place changes the picture.
    return HandSet(3, {{'w', {{"#+*.#.+#*#.+.#*+##.", ".#*+..##+*.#.+*#..#", "*.#+#.#.*+#.#+*.#+*"}, 20, 0}}});
}

TEST_F(DrawTest, EdgePathGivesTheSamePixelsAsTheFastPath)
{
    HandSet hand = wide_set();
    for (int antialias : {0, 1}) {
        // The same glyph at the same position fits with a row and a column to spare in the first
        // canvas and ends exactly on the border of the second. The coloured background makes the
        // half tones depend on what lies beneath them.
        Canvas inside(21, 5, 0x336699), touching(20, 4, 0x336699);
        ttf_draw_glyph(&engine, kRed, hand.get(), 'w', 1, 4, &inside.pix, 0, antialias);   // rows 1-3, columns 1-19
        ttf_draw_glyph(&engine, kRed, hand.get(), 'w', 1, 4, &touching.pix, 0, antialias); // ends on the last row and column
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 20; x++)
                ASSERT_EQ(inside.at(x, y), touching.at(x, y)) << x << "," << y << " aa " << antialias;
    }
}

TEST_F(DrawTest, ClippingAtEveryEdge)
{
    HandSet hand = wide_set();
    // The reference holds the whole run: two glyphs with an advance of 20 reach column 38, and
    // baseline 4 puts their rows at 1 to 3. Each shifted drawing is compared with this picture, so
    // it must contain nothing that was clipped.
    Canvas reference(40, 10, kWhite);
    int width = ttf_draw_text(&engine, "ww", 0, 4, kBlack, hand.get(), &reference.pix, 0, 1);
    struct {
        int x, y;
    } cases[] = {{-20, 4}, {-5, 4}, {30, 4}, {0, 11}, {0, 12}, {-7, 1}, {35, 0}, {0, 13}, {-40, 4}};
    // The starts cut the run by different amounts. Its rows are y - 3 to y - 1, so y 11 loses one
    // row on the 10 row canvas, y 12 loses two and y 13 shows nothing.
    for (const auto& k : cases) {
        Canvas canvas(40, 10, kWhite);
        EXPECT_EQ(ttf_draw_text(&engine, "ww", k.x, k.y, kBlack, hand.get(), &canvas.pix, 0, 1), width);
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 40; x++) {
                // Maps a canvas pixel back to the reference: for a start of -5,4 canvas column 0
                // is reference column 5. Pixels that map outside the reference must have stayed
                // white.
                int rx = x - k.x, ry = y - (k.y - 4);
                uint32_t expected = rx >= 0 && rx < 40 && ry >= 0 && ry < 10 ? reference.at(rx, ry) : kWhite;
                ASSERT_EQ(canvas.at(x, y), expected) << x << "," << y << " start " << k.x << "," << k.y;
            }
        }
    }
}

TEST_F(DrawTest, SkipPartialDrawsOnlyGlyphsWhollyInsideInHeight)
{
    // The box covers rows y - 3 to y - 1 of a 4 row canvas. At y 3 it is rows 0 to 2 and is drawn;
    // at y 2 it begins on row -1 and is skipped.
    HandSet hand = wide_set();
    struct {
        int y;
        bool drawn;
    } cases[] = {{3, true}, {4, false}, {2, false}, {100, false}};   // y 4: the box ends on the last row
    for (const auto& k : cases) {
        Canvas canvas(24, 4, kWhite);
        ttf_draw_glyph(&engine, kBlack, hand.get(), 'w', 0, k.y, &canvas.pix, 1, 1);
        bool any = false;
        for (int i = 0; i < 24 * 4; i++)
            any |= canvas.pix.pixels[i] != kWhite;
        EXPECT_EQ(any, k.drawn) << k.y;
    }
}

TEST_F(DrawTest, HitTestEdges)
{
    HandSet hand(4, {{'a', {{"#"}, 5, -1}}});
    // The atlas is only 4 rows high, so a hit at 12 rows above the baseline shows that the test
    // area takes its height from char_height.
    hand.edit()->char_height = 12;
    engine.letter_spacing = 0.5f;
    // width trunc(5 + 0.5 + 5 + 0.5 + 0.5) = 11
    struct {
        int px, py;
        int hit;
    } cases[] = {
        {10, 50, 1}, {21, 38, 1}, {15, 44, 1}, {9, 50, 0}, {22, 50, 0},
        {10, 51, 0}, {21, 37, 0}, {10, 38, 1}, {21, 50, 1},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ttf_hit_test(&engine, k.px, k.py, "aa", 10, 50, hand.get()), k.hit) << k.px << "," << k.py;
    // The point 10,50 hits with a real text, so these misses come from the empty text, the null
    // text and the null set alone.
    EXPECT_EQ(ttf_hit_test(&engine, 10, 50, "", 10, 50, hand.get()), 0);
    EXPECT_EQ(ttf_hit_test(&engine, 10, 50, nullptr, 10, 50, hand.get()), 0);
    EXPECT_EQ(ttf_hit_test(&engine, 10, 50, "aa", 10, 50, nullptr), 0);
}

TEST_F(DrawTest, MeasureWidthAndLineHeight)
{
    HandSet plain(6, {{'a', {{"#"}, 4, -1}}, {'g', {{"#", "#"}, 4, -3}}});
    HandSet raised(6, {{'a', {{"#"}, 4, -1}}, {'T', {{"#"}, 4, 2}}});   // a sample letter above the baseline
    // The sets have no glyph for a space, so its advance is 0 and only the extra counts: \"a a\"
    // is 4 + 3 + 4 = 11.
    engine.space_extra = 3;
    struct {
        const GlyphSet* set;
        const char* text;
        int width, height;
    } cases[] = {
        {plain.get(), "aga", 12, 6},
        {plain.get(), "a a", 11, 6},
        {raised.get(), "a", 4, 8},
        {raised.get(), "", 0, 0},
        {raised.get(), nullptr, 0, 0},
        {nullptr, "a", 0, 0},
    };
    // The line height belongs to the set, not to the text: \"a\" in the raised set gives 6 + 2 = 8
    // because of the 'T' that the text does not contain. An empty or null text and a null set
    // measure 0 by 0.
    for (const auto& k : cases) {
        TtfExtent extent = ttf_measure(&engine, k.text, k.set);
        EXPECT_EQ(extent.width, k.width) << (k.text ? k.text : "null");
        EXPECT_EQ(extent.height, k.height) << (k.text ? k.text : "null");
    }
    Canvas canvas(4, 4, kWhite);
    // Drawing accepts an empty text and a null set as well, and returns a width of 0.
    EXPECT_EQ(ttf_draw_text(&engine, "", 0, 2, kBlack, plain.get(), &canvas.pix, 0, 1), 0);
    EXPECT_EQ(ttf_draw_text(&engine, "a", 0, 2, kBlack, nullptr, &canvas.pix, 0, 1), 0);
}

// A real face: 'H' stands on the baseline, its ink ends on row y - 1;
// measuring agrees with drawing.
class FaceDrawTest : public FaceDir {};

TEST_F(FaceDrawTest, RealFaceStandsOnTheBaseline)
{
    add_standard_faces();
    GlyphSet* set = preload("DATA/fonts/sans.ttf", 12, 12, 0, 0, 1);
    ASSERT_NE(set, nullptr);
    Canvas canvas(200, 40, kWhite);
    const char* text = "Hxj Hxj";
    // Without half tones a pixel is either exact ink or untouched background, so comparing with
    // plain black is enough below.
    int width = ttf_draw_text(&engine, text, 5, 25, kBlack, set, &canvas.pix, 0, 0);
    EXPECT_EQ(width, ttf_measure(&engine, text, set).width);
    int lowestH = -1, lowestJ = -1;
    for (int y = 0; y < 40; y++) {
        // Rows are visited from top to bottom, so the last one recorded is the lowest. Row 25 is
        // left out because the underline covers it and would count as ink of the letter.
        for (int x = 5; x < 5 + set->advance['H']; x++)
            if (canvas.at(x, y) == kBlack && y != 25)
                lowestH = y;
        int jx = 5 + set->advance['H'] + set->advance['x'];
        for (int x = jx; x < jx + set->advance['j']; x++)
            if (canvas.at(x, y) == kBlack && y != 25)
                lowestJ = y;
    }
    EXPECT_EQ(lowestH, 24);
    EXPECT_GT(lowestJ, 26);   // the descender
    EXPECT_EQ(canvas.at(5, 25), kBlack);              // underline
    // The underline reaches the last column of the returned width. The column directly after it is
    // not checked, which leaves one pixel for rounding.
    EXPECT_EQ(canvas.at(5 + width - 1, 25), kBlack);
    EXPECT_EQ(canvas.at(5 + width + 1, 25), kWhite);
    TtfExtent extent = ttf_measure(&engine, "x", set);
    // The height may exceed the atlas height, because a set whose letters stand above the baseline
    // adds that distance.
    EXPECT_GE(extent.height, set->atlas_height);
}

}  // namespace

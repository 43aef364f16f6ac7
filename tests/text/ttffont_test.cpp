// Glyph sets of real DejaVu faces checked against FreeType's own rendering
// of the same glyphs, and the face, remapping and preload failures.
#include "support/face_dir.h"
#include "text/textenc.h"

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <map>

using namespace support;
using namespace text_test;

namespace {

// The same face rendered glyph by glyph with FT_Render_Glyph.
class Reference {
public:
    // Sizes are points in 1/64 units at 96 dots per inch, so 12 points make an em of 16 pixels.
    // The Unicode map is chosen because the codes up to 255 are the same in Latin-1 and Unicode.
    Reference(const std::string& file, int width, int height)
    {
        FT_Init_FreeType(&library_);
        FT_New_Face(library_, (std::string(kDejaVu) + file).c_str(), 0, &face_);
        FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
        FT_Set_Char_Size(face_, width * 64, height * 64, 96, 96);
    }
    ~Reference()
    {
        // The face goes before its library, since closing the library destroys the faces still
        // open in it.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // Loads and renders code c (Latin-1); false when it has no outline points.
    // Italic slants the outline as the engine does: a point charHeight pixels
    // above the lowest one moves 8 pixels right.
    bool load(int c, bool italic = false, int charHeight = 0)
    {
        // Embedded bitmaps are refused, so that the slot holds an outline which can be slanted and
        // measured.
        FT_Load_Glyph(face_, FT_Get_Char_Index(face_, (FT_ULong)c), FT_LOAD_NO_BITMAP);
        FT_Outline* outline = &face_->glyph->outline;
        if (italic && outline->n_points > 0) {
            FT_Pos lowest = outline->points[0].y;
            for (int i = 1; i < outline->n_points; i++)
                lowest = std::min(lowest, outline->points[i].y);
            // Moving the control points with the rest slants the curves too. With charHeight 24, a
            // point 12 pixels above the lowest one moves 12 / 24 * 8 = 4 pixels, which is 256 in
            // 1/64 units.
            for (int i = 0; i < outline->n_points; i++)
                outline->points[i].x += (FT_Pos)((double)(outline->points[i].y - lowest) / 64.0 / charHeight * 8.0 * 64.0);
        }
        outline->flags |= FT_OUTLINE_HIGH_PRECISION | FT_OUTLINE_SMART_DROPOUTS;
        FT_BBox box;
        FT_Outline_Get_BBox(&face_->glyph->outline, &box);
        // The box has an empty column on the left and an empty row at the bottom, but no extra on
        // the other sides. With xMin 70 and xMax 700 in 1/64 pixels, boxLeft is 1 - 1 = 0 and
        // boxWidth is 10 + 1 - 0 = 11. The left column is where bold's widening can land.
        boxLeft = (int)std::floor(box.xMin / 64.0) - 1;
        boxBottom = (int)std::floor(box.yMin / 64.0) - 1;
        boxWidth = (int)std::floor(box.xMax / 64.0) + 1 - boxLeft;
        boxHeight = (int)std::floor(box.yMax / 64.0) + 1 - boxBottom;
        // Read while the slot still holds the outline, because rendering turns it into a bitmap.
        bool inked = face_->glyph->outline.n_points > 0;
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL);
        return inked;
    }
    // Coverage of the pixel whose lower left corner is (x, y), baseline at 0.
    int coverage(int x, int y) const
    {
        // bitmap_top is the height of the bitmap's upper edge above the baseline, so pixel row y =
        // bitmap_top - 1 is buffer row 0. With bitmap_top 12 the row just above the baseline is
        // buffer row 11. Pixels outside the bitmap have no coverage, which lets callers ask for a
        // neighbour beyond the box.
        const FT_GlyphSlot g = face_->glyph;
        int i = x - g->bitmap_left;
        int k = g->bitmap_top - 1 - y;
        if (i < 0 || k < 0 || i >= (int)g->bitmap.width || k >= (int)g->bitmap.rows)
            return 0;
        return g->bitmap.buffer[k * g->bitmap.pitch + i];
    }
    // The box of the glyph loaded last, in whole pixels from the glyph's origin; the next load
    // overwrites it.
    int boxLeft = 0, boxBottom = 0, boxWidth = 0, boxHeight = 0;

private:
    FT_Library library_;
    FT_Face face_;
};

// The documented reduction: 0 empty, 255 full, thirds in between.
int level_of(int coverage)
{
    if (coverage == 0)
        return 0;
    if (coverage == 255)
        return 4;
    return 1 + coverage * 3 / 255;
}

// The option is appended to the face name, and the palette is what it should turn the five
// coverage levels into. In a result, 1 and 2 mean a half tone and 3 and 4 solid; in bold, 2 is
// solid as well.
struct PaletteCase {
    const char* option;
    int bold;
    int palette[5];
};

class GlyphSetTest : public FaceDir {};

TEST_F(GlyphSetTest, PlanesMatchFreeTypeCoverageThroughThePalette)
{
    // The number may be written in either letter case, with 0x or after a blank. The last two rows
    // give even level 0 a visible class, so empty pixels inside a box get inked.
    const PaletteCase cases[] = {
        {"", 0, {0, 1, 2, 3, 4}},
        {"", 1, {0, 1, 2, 3, 4}},
        {":MSK:1806", 0, {0, 1, 1, 3, 3}},
        {":MSK:0x1806", 1, {0, 1, 1, 3, 3}},
        {":MSK:1C0006", 0, {0, 1, 2, 2, 2}},
        {":MSK:1c0006", 1, {0, 1, 2, 2, 2}},
        {":MSK:0", 0, {0, 0, 0, 0, 0}},
        {":MSK:0", 1, {0, 0, 0, 0, 0}},
        {":MSK: 1F1000", 0, {2, 2, 2, 2, 2}},
        {":MSK:1f00", 1, {3, 3, 3, 3, 3}},
    };
    add_standard_faces();
    struct Face {
        const char* name;
        const char* file;
        int size;
    } faces[] = {{"DATA/fonts/sans.ttf", "DejaVuSans.ttf", 16},
                 {"DATA/fonts/mono.ttf", "DejaVuSansMono.ttf", 10},
                 {"DATA/fonts/serif.ttf", "DejaVuSerif.ttf", 13}};
    for (const Face& face : faces) {
        Reference reference(face.file, face.size, face.size);
        for (const PaletteCase& k : cases) {
            std::string spec = std::string(face.name) + k.option;
            SCOPED_TRACE(spec + (k.bold ? " bold" : ""));
            GlyphSet* set = preload(spec.c_str(), face.size, face.size, k.bold);
            ASSERT_NE(set, nullptr);
            // Counted per glyph set: once five pixels are wrong no further rows are compared,
            // which keeps a broken set from flooding the report.
            int mismatches = 0;
            for (int c = 0; c < 256; c++) {
                // A code without an outline, such as the space, must have no box, and there is
                // nothing more to compare.
                if (!reference.load(c)) {
                    EXPECT_EQ(set->glyph_width[c], 0) << c;
                    continue;
                }
                // These stop the test because the pixel comparison below takes its positions from
                // the set's width and top and would be meaningless if they were off.
                ASSERT_EQ(set->glyph_width[c], reference.boxWidth) << c;
                ASSERT_EQ(set->top[c], reference.boxBottom) << c;
                int h = set->atlas_height;
                // r counts upwards from the bottom of the atlas, since glyphs of different heights
                // share the last row and not the first.
                for (int r = 0; r < h && mismatches < 5; r++) {
                    int row = h - 1 - r;   // r rows above the box's lowest row
                    for (int j = 0; j < set->glyph_width[c]; j++) {
                        int x = reference.boxLeft + j, y = set->top[c] + r;
                        int v = k.palette[level_of(reference.coverage(x, y))];
                        // For the last column this looks one pixel past the box, where the
                        // coverage is 0 and the palette's first entry applies.
                        int right = k.palette[level_of(reference.coverage(x + 1, y))];
                        // Above its own box a glyph's rows stay empty.
                        bool inBox = r < reference.boxHeight;
                        // Regular solid needs class 3. Bold takes class 2 and also inks a pixel
                        // whose right neighbour reaches it. The half plane is the same in both
                        // styles, so a class 2 pixel in bold is set in both planes.
                        int solid = inBox && (k.bold ? (v >= 2 || right >= 2) : v >= 3);
                        int half = inBox && (v == 1 || v == 2);
                        int gotSolid = plane_bit(set, set->solid, c, j, row);
                        int gotHalf = plane_bit(set, set->half, c, j, row);
                        if (gotSolid != solid || gotHalf != half) {
                            ADD_FAILURE() << "code " << c << " column " << j << " row " << row
                                          << " solid " << gotSolid << "/" << solid << " half "
                                          << gotHalf << "/" << half;
                            mismatches++;
                        }
                    }
                }
            }
        }
    }
}

// What a glyph set's code c puts on a screen, from FreeType's rendering of
// the glyph (loaded into reference) through the grey classes: its box's left
// column at x, its baseline above row y; pixels outside the screen are left.
void draw_reference(const Reference& reference, const GlyphSet* set, int c, const int palette[5], int antialias,
                    uint32_t colour, int x, int y, std::vector<uint32_t>* screen, int width, int height)
{
    for (int r = 0; r < reference.boxHeight; r++) {
        for (int j = 0; j < reference.boxWidth; j++) {
            int fx = reference.boxLeft + j, fy = set->top[c] + r;
            // Screen rows grow downwards while fy grows upwards from the baseline: with y 25, fy 0
            // is row 24 and fy -2 is row 26.
            int column = x + j, row = y - 1 - fy;
            if (column < 0 || column >= width || row < 0 || row >= height)
                continue;
            int v = palette[level_of(reference.coverage(fx, fy))];
            int right = palette[level_of(reference.coverage(fx + 1, fy))];
            uint32_t& pixel = (*screen)[(size_t)row * width + column];
            // The solid colour must go down before the half tone. A bold class 2 pixel gets both
            // and ends as the colour averaged with itself: 0xC17F35 becomes 0xC07E34.
            if (set->bold ? (v >= 2 || right >= 2) : v >= 3)
                pixel = colour;
            // Clearing the lowest bit of each channel keeps the shift from moving one channel's
            // bit into the next.
            if (antialias && (v == 1 || v == 2))
                pixel = ((pixel & 0xFEFEFE) + (colour & 0xFEFEFE)) >> 1;
        }
    }
}

// Every code of a set drawn as text, screen by screen, pixel for pixel
// against FreeType's own rendering put through the grey classes: three faces,
// sizes up to 110 points (and a width unlike the height), the four styles,
// the five grey levels and palettes that merge them or ink empty pixels,
// with and without half tones, on a background the half tones show on. The
// lines begin left of the screen, run past its right edge and are cut at its
// top and bottom, so the clipped drawing is looked at too.
TEST_F(GlyphSetTest, TextIsDrawnAsFreeTypeRendersItThroughTheClasses)
{
    add_standard_faces();
    const struct {
        const char* name;
        const char* file;
    } faces[] = {{"DATA/fonts/sans.ttf", "DejaVuSans.ttf"},
                 {"DATA/fonts/mono.ttf", "DejaVuSansMono.ttf"},
                 {"DATA/fonts/serif.ttf", "DejaVuSerif.ttf"}};
    // Width and height are points, so 110 makes an em of about 147 pixels. The pair 20 by 13
    // catches a mix-up of the two.
    const struct {
        int width, height;
    } sizes[] = {{7, 7}, {13, 13}, {20, 13}, {48, 48}, {110, 110}};
    const struct {
        const char* option;
        int antialias;
        int palette[5];
    } palettes[] = {{"", 1, {0, 1, 2, 3, 4}},
                    {"", 0, {0, 1, 2, 3, 4}},
                    {":MSK:1806", 1, {0, 1, 1, 3, 3}},
                    {":MSK:1C0006", 1, {0, 1, 2, 2, 2}},
                    {":MSK: 1F1000", 1, {2, 2, 2, 2, 2}}};
    const int kWidth = 640, kHeight = 480;
    const uint32_t colour = 0xC17F35;
    std::vector<uint32_t> background((size_t)kWidth * kHeight);
    // Neighbouring pixels differ in colour, so a blend that reads the wrong background pixel gives
    // a visible difference.
    for (int row = 0; row < kHeight; row++)
        for (int column = 0; column < kWidth; column++)
            background[(size_t)row * kWidth + column] =
                (uint32_t)((column * 3 & 0xFF) << 16 | (row * 5 & 0xFF) << 8 | ((column + row) & 0xFF));
    std::vector<uint32_t> drawn, expected;
    for (const auto& face : faces) {
        for (const auto& size : sizes) {
            Reference reference(face.file, size.width, size.height);
            // The low bit is bold and the high bit italic: 0 is plain, 1 bold, 2 italic and 3
            // both.
            for (int style = 0; style < 4; style++) {
                int bold = style & 1, italic = style >> 1;
                for (const auto& k : palettes) {
                    std::string spec = std::string(face.name) + k.option;
                    SCOPED_TRACE(spec + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 (bold ? " bold" : "") + (italic ? " italic" : "") +
                                 (k.antialias ? "" : " without half tones"));
                    GlyphSet* set = preload(spec.c_str(), size.width, size.height, bold, italic);
                    ASSERT_NE(set, nullptr);
                    // Boxes of neighbouring lines may still overlap, as each hangs at its own
                    // depth. The reference draws the glyphs in the same order as the text, so
                    // overlapping half tones blend alike.
                    int lineStep = set->atlas_height + 3;
                    // Code 0 is left out because it would end the C string. c runs on across lines
                    // and screens until the 255 codes are used up.
                    int c = 1, screens = 0;
                    while (c < 256) {
                        drawn = background;
                        expected = background;
                        // The target borrows the vector's memory, so it is made after the
                        // assignment above, which may move that memory.
                        Pix target = {nullptr, drawn.data(), kWidth, kHeight};
                        // The first line's tall glyphs are cut at the top, the
                        // last line's at the bottom.
                        for (int y = set->atlas_height / 2; y < kHeight + lineStep / 2 && c < 256; y += lineStep) {
                            std::string line;
                            // The pen starts at the same -5 that is passed to the drawing call
                            // below; the two must agree.
                            float pen = -5;
                            // The line goes on until the pen is 10 pixels past the right edge, so
                            // its last glyphs are cut or lie wholly outside.
                            for (; c < 256 && pen < kWidth + 10; c++) {
                                if (c == ' ')
                                    continue;   // a space in the text only moves the pen
                                line += (char)c;
                                // Codes without an outline draw nothing here but stay in the line
                                // and still move the pen.
                                if (reference.load(c, italic, size.height)) {
                                    ASSERT_EQ(set->glyph_width[c], reference.boxWidth) << c;
                                    ASSERT_EQ(set->top[c], reference.boxBottom) << c;
                                    draw_reference(reference, set, c, k.palette, k.antialias, colour,
                                                   (int)std::floor(pen + 0.5f), y, &expected, kWidth, kHeight);
                                }
                                // The pen keeps its fraction from glyph to glyph, and only the
                                // drawing column is rounded. Rounding here would let the columns
                                // drift away from those of a run with fractional spacing.
                                pen = pen + engine.letter_spacing + (float)set->advance[c];
                            }
                            ttf_draw_text(&engine, line.c_str(), -5, y, colour, set, &target, 0, k.antialias);
                        }
                        screens++;
                        size_t changed = 0, wrong = 0;
                        for (size_t i = 0; i < drawn.size(); i++) {
                            // Counts the pixels the reference itself changed. Without it, two
                            // untouched screens would agree and the test would pass with nothing
                            // drawn.
                            changed += expected[i] != background[i];
                            // The count goes up for each wrong pixel, but only the first five on a
                            // screen are reported.
                            if (drawn[i] != expected[i] && wrong++ < 5)
                                ADD_FAILURE() << "screen " << screens << " pixel " << i % kWidth << "," << i / kWidth
                                              << ": " << std::hex << drawn[i] << " instead of " << expected[i];
                        }
                        ASSERT_EQ(wrong, 0u) << "screen " << screens;
                        ASSERT_GT(changed, 100u) << "screen " << screens;
                    }
                }
            }
        }
    }
}

// Glyphs are placed in a 640x480 target with their origin at 320,240 and
// clipped to it: a box reaching above it keeps the rows inside and is empty
// above; a box ending at its right edge is moved pixel by pixel. In bold too,
// and with a palette that inks empty pixels (but only inside the target).
TEST_F(GlyphSetTest, SingleGlyphsAreClippedToTheTarget)
{
    add_standard_faces();
    // The sans face was added first, so it is pool entry 0 and matches the file given to the
    // reference.
    TtfFont* font = engine.fontPool[0];
    const struct {
        int code;
        int points;
        bool clippedAbove;   // else it reaches the right edge
    } cases[] = {{0xB0, 300, true}, {'m', 269, false}};
    const int palettes[2][5] = {{0, 1, 2, 3, 4}, {2, 2, 2, 2, 2}};
    for (const auto& glyph : cases) {
        Reference reference("DejaVuSans.ttf", glyph.points, glyph.points);
        ASSERT_TRUE(reference.load(glyph.code));
        // The low bit of k chooses bold and the next one the palette, which gives the four
        // combinations.
        for (int k = 0; k < 4; k++) {
            int bold = k & 1;
            const int* palette = palettes[k >> 1];
            SCOPED_TRACE("code " + std::to_string(glyph.code) + (bold ? " bold" : "") + " palette " +
                         std::to_string(k >> 1));
            // Renders one glyph directly, without a glyph set, so the result has its own stride
            // and its own left and top.
            TtfGlyphBits bits;
            ttf_render_glyph_index(font, ttf_char_to_glyph(font, glyph.code), glyph.points, glyph.points, bold, 0,
                                   &engine.raster, palette, &bits);
            ASSERT_EQ(bits.width, reference.boxWidth);
            ASSERT_EQ(bits.rows, reference.boxHeight);
            ASSERT_EQ(bits.top, reference.boxBottom);
            ASSERT_EQ(bits.left, reference.boxLeft);
            // The origin has 240 rows above it and 320 columns to its right. A box that starts 180
            // pixels above the baseline therefore keeps its lowest 60 rows.
            int rowsInside = 240 - bits.top;
            int columnsInside = 320 - bits.left;
            if (glyph.clippedAbove) {
                // At least ten rows must lie on each side of the cut, so the case cannot turn into
                // one without clipping.
                ASSERT_GT(rowsInside, 10);
                ASSERT_LT(rowsInside, bits.rows - 10);
            } else {
                // The box ends exactly on the target's right edge: its left side plus its width is
                // 320.
                ASSERT_EQ(columnsInside, bits.width);
                ASSERT_GT(320 + bits.left + (bits.width + 7) / 8 * 8 + 1, 640);
            }
            int inked = 0;
            for (int r = 0; r < bits.rows; r++) {
                int row = bits.rows - 1 - r;   // r rows above the box's lowest row
                for (int j = 0; j < bits.width; j++) {
                    int x = reference.boxLeft + j, y = bits.top + r;
                    bool inside = r < rowsInside && j < columnsInside;
                    int v = palette[level_of(reference.coverage(x, y))];
                    // Beyond the edge the neighbour counts as class 0 even with the palette that
                    // inks empty pixels, because that palette applies only inside the target.
                    int right = j + 1 < columnsInside ? palette[level_of(reference.coverage(x + 1, y))] : 0;
                    int solid = inside && (bold ? (v >= 2 || right >= 2) : v >= 3);
                    int half = inside && (v == 1 || v == 2);
                    size_t byte = (size_t)row * bits.stride + j / 8;
                    ASSERT_EQ((bits.solid[byte] >> (j % 8)) & 1, solid) << "column " << j << " row " << row;
                    ASSERT_EQ((bits.half[byte] >> (j % 8)) & 1, half) << "column " << j << " row " << row;
                    inked += solid + half;
                }
            }
            // Guards against a comparison of two empty pictures.
            EXPECT_GT(inked, 100);
        }
    }
}

}  // namespace

namespace {

class FaceTest : public FaceDir {};

TEST_F(FaceTest, SpaceHasNoBoxButAnAdvance)
{
    add_standard_faces();
    const char* names[] = {"DATA/fonts/sans.ttf", "DATA/fonts/mono.ttf", "DATA/fonts/serif.ttf"};
    for (const char* name : names) {
        // At size 1 the em is 1.33 pixels and a space is less than one pixel wide, yet the pen
        // must still move by at least 1.
        for (int size : {1, 12}) {
            GlyphSet* set = preload(name, size, size);
            ASSERT_NE(set, nullptr) << name;
            EXPECT_EQ(set->glyph_width[' '], 0) << name;
            EXPECT_EQ(set->top[' '], -240) << name;
            EXPECT_GE(set->advance[' '], 1) << name;
        }
    }
}

// Every glyph sits on the last plane row: that row is its empty lower margin,
// the ink starts on the row above it.
TEST_F(FaceTest, EveryGlyphEndsOnTheLastPlaneRow)
{
    add_standard_faces();
    for (int italic : {0, 1}) {
        GlyphSet* set = preload("DATA/fonts/serif.ttf", 20, 20, 0, italic);
        ASSERT_NE(set, nullptr);
        int h = set->atlas_height;
        for (int c = 0; c < 256; c++) {
            if (set->glyph_width[c] <= 0)
                continue;
            // Stays -1 for a glyph that has a box but no ink, which then fails the check below.
            int lastInk = -1;
            for (int row = 0; row < h; row++)
                for (int j = 0; j < set->glyph_width[c]; j++)
                    if (plane_bit(set, set->solid, c, j, row) || plane_bit(set, set->half, c, j, row))
                        lastInk = row;
            // In an atlas 30 rows high the last ink is on row 28 and row 29 is the margin. The
            // slant moves points sideways only, so italic gives the same answer.
            EXPECT_EQ(lastInk, h - 2) << "code " << c << " italic " << italic;
        }
    }
}

// Bold widens every glyph one pixel to the left: a pixel is solid when it or
// its right neighbour reaches level 2, which the regular set shows as solid
// under a mask that makes levels 2-4 solid.
TEST_F(FaceTest, BoldSolidIsLevelTwoWidenedToTheLeft)
{
    add_standard_faces();
    GlyphSet* bold = preload("DATA/fonts/sans.ttf", 14, 14, 1);
    GlyphSet* levelTwo = preload("DATA/fonts/sans.ttf:MSK:1C03", 14, 14, 0);
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(levelTwo, nullptr);
    ASSERT_EQ(bold->atlas_height, levelTwo->atlas_height);
    int widened = 0;
    for (int c = 0; c < 256; c++) {
        ASSERT_EQ(bold->glyph_width[c], levelTwo->glyph_width[c]);
        for (int row = 0; row < bold->atlas_height; row++) {
            for (int j = 0; j < bold->glyph_width[c]; j++) {
                int self = plane_bit(levelTwo, levelTwo->solid, c, j, row);
                // The bound is checked first, because the columns after the glyph's last one do
                // not belong to it.
                int right = j + 1 < bold->glyph_width[c] && plane_bit(levelTwo, levelTwo->solid, c, j + 1, row);
                ASSERT_EQ(plane_bit(bold, bold->solid, c, j, row), self || right)
                    << "code " << c << " column " << j << " row " << row;
                // Counts the pixels that are inked only because of their right neighbour. The
                // total checked at the end shows that the widening really took place.
                widened += !self && right;
            }
        }
    }
    EXPECT_GT(widened, 1000);
}

// An italic box grows by up to 8 pixels per char_height pixels of height.
TEST_F(FaceTest, ItalicSlantWidensTallGlyphs)
{
    add_standard_faces();
    const int size = 24;
    GlyphSet* upright = preload("DATA/fonts/sans.ttf", size, size);
    GlyphSet* italic = preload("DATA/fonts/sans.ttf", size, size, 0, 1);
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(italic, nullptr);
    for (int c = 0; c < 256; c++) {
        if (upright->glyph_width[c] <= 0)
            continue;
        int growth = italic->glyph_width[c] - upright->glyph_width[c];
        int height = italic->atlas_height;   // an upper bound of the glyph's height
        // A glyph leaning the other way ('\\') gets narrower instead.
        EXPECT_LE(std::abs(growth), 8 * height / size + 2) << c;
        // The advance must leave at least one column beyond the slanted box.
        EXPECT_GE(italic->advance[c], italic->glyph_width[c] + 1) << c;
    }
    // 'l' is about 24 * 96 / 72 * 0.76 = 24 pixels tall: about 8 pixels of slant.
    EXPECT_GE(italic->glyph_width['l'] - upright->glyph_width['l'], 6);
    EXPECT_LE(italic->glyph_width['l'] - upright->glyph_width['l'], 9);
    // The top of a backslash is at its left, so the slant moves it over the bottom and the box
    // shrinks.
    EXPECT_LT(italic->glyph_width['\\'], upright->glyph_width['\\']);
}

TEST_F(FaceTest, EmptyPoolGivesNoSet)
{
    // With no face in the pool the result is null and not a fatal stop.
    EXPECT_EQ(preload("DATA/fonts/sans.ttf", 12, 12), nullptr);
    EXPECT_EQ(preload("anything:MSK:zz", 12, 12), nullptr);   // not even parsed
}

TEST_F(FaceTest, FaceNamesAndMaskOptions)
{
    add_standard_faces();
    // Names match without regard to letter case, but a backslash or a trailing blank makes a
    // different name. The bad number stops the program even when the face is unknown, so the
    // option is parsed before the name is looked up. The name has 19 characters: after 2028 blanks
    // the marker would begin at offset 2047 and is not seen, while after 2000 it begins at 2019
    // and is.
    struct {
        std::string spec;
        bool found;
        std::string message;
    } cases[] = {
        {"DATA/fonts/sans.ttf", true, ""},
        {"data/FONTS/Sans.TTF", true, ""},
        {"DATA/fonts/sans.ttf:MSK:1806", true, ""},
        {"DATA/fonts/sans.ttf:MSK:", false, ""},        // no text after the marker: part of the name
        {"DATA/fonts/sans.ttf:MSK", false, ""},
        {"DATA/fonts/sans.ttf:MSK:zz", false, "Bad vals !"},
        {"DATA/fonts/nothere.ttf:MSK:zz", false, "Bad vals !"},
        {"DATA/fonts/sans.ttf ", false, ""},
        {"DATA\\fonts\\sans.ttf", false, ""},
        {"DATA/fonts/sans.ttf" + std::string(3000, 'x'), false, ""},
        {"DATA/fonts/sans.ttf" + std::string(2028, ' ') + ":MSK:1806", false, ""},  // marker cut off
        {"DATA/fonts/sans.ttf" + std::string(2000, ' ') + ":MSK:zz", false, "Bad vals !"},
    };
    for (const auto& k : cases) {
        // A stop leaves the lambda before the assignment, so the set stays null and found is false
        // for those cases.
        GlyphSet* set = nullptr;
        std::string message = trapped_fatal_message([&] { set = preload(k.spec.c_str(), 10, 10); });
        EXPECT_EQ(message, k.message) << k.spec.substr(0, 40);
        EXPECT_EQ(set != nullptr, k.found) << k.spec.substr(0, 40);
    }
}

TEST_F(FaceTest, PreloadsAreIndependent)
{
    add_standard_faces();
    // Made without the fixture's helper, because this test frees the set itself and the tear-down
    // would free it a second time.
    GlyphSet* small = ttf_glyphs_preload(&engine, "DATA/fonts/mono.ttf", 10, 10, 0, 0, 1);
    GlyphSet* large = preload("DATA/fonts/mono.ttf", 30, 30);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // A copy of the large set's pixels, compared again after the small set is gone to show that
    // the two share no memory.
    std::vector<unsigned char> before(large->solid, large->solid + large->atlas_width * large->atlas_height);
    EXPECT_EQ(small->underline, 1);
    EXPECT_EQ(large->underline, 0);
    EXPECT_LT(small->atlas_height, large->atlas_height);
    ttf_glyph_set_free(small);
    // Freeing null must be accepted.
    ttf_glyph_set_free(nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), large->solid));
    EXPECT_EQ(large->char_width, 30);
}

TEST_F(FaceTest, OversizedGlyphsStop)
{
    add_standard_faces();
    // Width and height are checked apart, each with its own message: 300 points are an em of 400
    // pixels. Sizes of 0 and below do not stop, and neither does 100, even in bold italic.
    struct {
        int width, height;
        const char* message;
    } cases[] = {
        {300, 20, "Glyph is too large (X)!"},
        {20, 300, "Glyph is too large (Y)!"},
        {1000000, 1000000, "FreeType: Could not set device resolutions !"},   // FreeType refuses it
        {100, 100, ""},
        {0, 0, ""},
        {-5, -5, ""},
    };
    for (const auto& k : cases) {
        std::string message =
            trapped_fatal_message([&] { preload("DATA/fonts/sans.ttf", k.width, k.height, 1, 1); });
        EXPECT_EQ(message, k.message) << k.width << "x" << k.height;
    }
}

TEST_F(FaceTest, UnreadableFaceStops)
{
    put_file("broken.ttf", "not a font at all");
    // A missing file, a file that is not a font and an empty name end in the same message.
    for (const char* name : {"DATA/fonts/missing.ttf", "DATA/fonts/broken.ttf", ""}) {
        // Zeroed first, because the font is closed below even though opening it was stopped
        // halfway.
        TtfFont font = {};
        EXPECT_EQ(trapped_fatal_message([&] { ttf_font_open(&font, engine.engine, name); }),
                  "FreeType: Cannot read TTF !")
            << name;
        ttf_font_close(&font);
    }
}

// The .TTT table beside a face: 18 lines of character, blank, glyph index.
class RemapTest : public FaceDir {
protected:
    // Ends each line with a newline, the last one included.
    std::string table(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
    // Gives lines for the codes from 0x80 upwards, each sent to glyph 0. Even 18 of them end at
    // 0x91, so they do not touch the codes the tests look at.
    std::vector<std::string> filler(int count)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < count; i++)
            lines.push_back(std::string(1, (char)(0x80 + i)) + " 0");
        return lines;
    }
};

TEST_F(RemapTest, TableSendsCodesToFixedGlyphs)
{
    unsigned a = face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'A');
    unsigned z = face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'Z');
    char hex[32], octal[32];
    // The table takes numbers in decimal, in hex with 0x and in octal with a leading 0, and a tab
    // may separate them from the character.
    snprintf(hex, sizeof hex, "Q 0x%x", z);
    snprintf(octal, sizeof octal, "R\t0%o", z);
    // These four lines and 14 fillers make exactly 18. The code 0xB9 appears twice with different
    // glyphs, so the result tells which line counted.
    std::vector<std::string> lines = {"\xB9 " + std::to_string(a), hex, octal,
                                      "\xB9 " + std::to_string(z)};   // the first pair wins
    std::vector<std::string> rest = filler(14);
    lines.insert(lines.end(), rest.begin(), rest.end());
    lines.push_back("S 5");   // after the 18th line: ignored
    // The table is found by the face's own name with another ending, so remap.ttf gets one and
    // plain.ttf, linked to the same font, does not.
    link_face("DejaVuSans.ttf", "remap.ttf");
    put_file("remap.ttt", table(lines));
    ttf_font_pool_add(&engine, "DATA/fonts/remap.ttf");
    link_face("DejaVuSans.ttf", "plain.ttf");
    ttf_font_pool_add(&engine, "DATA/fonts/plain.ttf");

    TtfFont* remapped = engine.fontPool[0];
    TtfFont* plain = engine.fontPool[1];
    // 'S' keeps the face's glyph in both fonts, which shows that the 19th line had no effect. Code
    // 0 gives glyph 0 with or without a table.
    struct {
        int code;
        unsigned remappedGlyph, plainGlyph;
    } cases[] = {
        {0xB9, a, face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 0xB9)},
        {'Q', z, face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'Q')},
        {'R', z, face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'R')},
        {'S', face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'S'),
         face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'S')},
        {0, 0, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ttf_char_to_glyph(remapped, k.code), k.remappedGlyph) << k.code;
        EXPECT_EQ(ttf_char_to_glyph(plain, k.code), k.plainGlyph) << k.code;
    }

    GlyphSet* set = preload("DATA/fonts/remap.ttf", 16, 16);
    ASSERT_NE(set, nullptr);
    // The mapping must reach the finished set: code 0xB9 has the width, advance, top and pixels of
    // 'A'.
    EXPECT_EQ(set->glyph_width[0xB9], set->glyph_width['A']);
    EXPECT_EQ(set->advance[0xB9], set->advance['A']);
    EXPECT_EQ(set->top[0xB9], set->top['A']);
    for (int row = 0; row < set->atlas_height; row++)
        for (int j = 0; j < set->glyph_width['A']; j++)
            ASSERT_EQ(plane_bit(set, set->solid, 0xB9, j, row), plane_bit(set, set->solid, 'A', j, row));
    GlyphSet* unmapped = preload("DATA/fonts/plain.ttf", 16, 16);
    // Without the table the same code is the face's own, differently wide glyph, so the match
    // above is no accident of the font.
    EXPECT_NE(unmapped->glyph_width[0xB9], unmapped->glyph_width['A']);
}

TEST_F(RemapTest, BrokenTablesStop)
{
    // One line fewer than the table needs.
    std::vector<std::string> seventeen = filler(17);
    std::vector<std::string> badLine = filler(18);
    // A line with a character and nothing after it.
    badLine[9] = "x";
    std::vector<std::string> noBlank = filler(18);
    // A line whose character is not followed by a blank.
    noBlank[3] = "Xy";
    std::vector<std::string> blankFirst = filler(18);
    blankFirst[0] = " 12";   // the character is the blank; the number follows
    struct {
        std::string contents;
        const char* message;
    } cases[] = {
        {table(seventeen), "Error parsing *.TTT file !"},
        {table(badLine), "Error parsing *.TTT file !"},
        {table(noBlank), "Error parsing *.TTT file !"},
        {"", "Error parsing *.TTT file !"},
        {table(blankFirst), ""},
        {table(filler(18)), ""},
    };
    link_face("DejaVuSans.ttf", "table.ttf");
    for (const auto& k : cases) {
        // The table is rewritten for each case and the font opened anew, so each opening reads the
        // new contents through the same face.
        put_file("table.ttt", k.contents);
        TtfFont font = {};
        EXPECT_EQ(trapped_fatal_message([&] { ttf_font_open(&font, engine.engine, "DATA/fonts/table.ttf"); }),
                  k.message)
            << k.contents;
        ttf_font_close(&font);
    }
}

// A UTF-8 issue's texts name their characters: no table is read there, a
// broken one included, and every code keeps the face's own glyph.
TEST_F(RemapTest, AUtf8IssueReadsNoTable)
{
    unsigned z = face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'Z');
    // One mapping for 'A' and 17 fillers make a complete table of 18 lines. If it were read, 'A'
    // would turn into the glyph of 'Z' and the check at the end would fail.
    std::vector<std::string> lines = filler(17);
    lines.insert(lines.begin(), "A " + std::to_string(z));
    link_face("DejaVuSans.ttf", "remap.ttf");
    put_file("remap.ttt", table(lines));
    link_face("DejaVuSans.ttf", "broken.ttf");
    // Under the Latin-1 setting a table like this stops the program, so the empty message below
    // shows that it was not opened.
    put_file("broken.ttt", "x\n");
    textenc_set(TEXTENC_UTF8);
    std::string stop = trapped_fatal_message([&] {
        ttf_font_pool_add(&engine, "DATA/fonts/remap.ttf");
        ttf_font_pool_add(&engine, "DATA/fonts/broken.ttf");
    });
    // The encoding is a setting for the whole process. It is put back before the first check,
    // since a failed ASSERT leaves the test at once and later tests would run in UTF-8.
    textenc_set(TEXTENC_LATIN1);
    ASSERT_EQ(stop, "");
    unsigned a = face_glyph_index(std::string(kDejaVu) + "DejaVuSans.ttf", 'A');
    EXPECT_EQ(ttf_char_to_glyph(engine.fontPool[0], 'A'), a);
    EXPECT_EQ(ttf_char_to_glyph(engine.fontPool[1], 'A'), a);
}

}  // namespace

namespace {

class CharmapTest : public FaceDir {};

TEST_F(CharmapTest, FaceWithoutUnicodeMapUsesMapZero)
{
    put_file("symbol.ttf", sans_with_cmaps(3, 0, false));
    ttf_font_pool_add(&engine, "DATA/fonts/symbol.ttf");
    TtfFont* font = engine.fontPool[0];
    ASSERT_NE(font->charmap, nullptr);
    // The first map is taken although it is not a Unicode one, so a face with an unusual map still
    // gives glyphs.
    EXPECT_EQ(font->charmap, font->face->charmaps[0]);
    EXPECT_NE(font->charmap->encoding, FT_ENCODING_UNICODE);
    // FreeType looks the code up in the face's selected map, so the equality shows that this map
    // is the one in use.
    EXPECT_EQ(ttf_char_to_glyph(font, 'A'), FT_Get_Char_Index(font->face, 'A'));
    EXPECT_NE(preload("DATA/fonts/symbol.ttf", 12, 12), nullptr);
}

TEST_F(CharmapTest, FaceWithoutAnyMapStops)
{
    // Here the font file itself can be read, and the stop comes from the search for a character
    // map, with a message of its own.
    put_file("nomap.ttf", sans_with_cmaps(3, 1, true));
    TtfFont font = {};
    EXPECT_EQ(trapped_fatal_message([&] { ttf_font_open(&font, engine.engine, "DATA/fonts/nomap.ttf"); }),
              "FreeType: Could not create charmap !");
    // The face was already loaded when the stop came, so the font still has to be closed.
    ttf_font_close(&font);
}

}  // namespace

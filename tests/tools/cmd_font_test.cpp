// magtool font: fixed.fnt rendered from a TrueType face; a letter drawn by
// magtool shot in :FIXED is the face's own monochrome rendering at that size.
#include "support/maker_fixture.h"

#include "gfx/gfx.h"
#include "gfx/pngload.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace makers;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The face's own rendering of one character: lit[row][column] of an 8 x 16
// cell whose baseline lies under row 11 (the reader's cell).
struct Cell {
    bool lit[16][8] = {};
};

bool face_cell(const std::string& ttf, int size, unsigned code, Cell* cell)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        return false;
    bool ok = false;
    if (!FT_New_Face(library, ttf.c_str(), 0, &face)) {
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size);
        if (!FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
            const FT_GlyphSlot g = face->glyph;
            int top = 12 - g->bitmap_top, left = g->bitmap_left;
            // Only glyphs that fit the cell unmoved make a fair comparison.
            ok = top >= 0 && left >= 0 && left + (int)g->bitmap.width <= 8 && top + (int)g->bitmap.rows <= 16 &&
                 g->bitmap.rows > 0;
            for (unsigned r = 0; ok && r < g->bitmap.rows; r++)
                for (unsigned q = 0; q < g->bitmap.width; q++)
                    cell->lit[top + r][left + q] = g->bitmap.buffer[r * g->bitmap.pitch + q / 8] & (0x80 >> (q % 8));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

TEST(MagtoolFont, ShotDrawsTheFacesOwnGlyphs)
{
    const struct { const char* face; int size; std::string letters; } cases[] = {
        {"DejaVuSansMono.ttf", 13, "AgM7\xE7"},   // c cedilla: a Latin-1 code above 127
        {"DejaVuSansMono-Bold.ttf", 13, "ik#"},
        {"DejaVuSansMono.ttf", 10, "Qy"},
    };
    for (const auto& c : cases) {
        MakerDir dir;
        std::string size = std::to_string(c.size);
        support::ToolRun font = magtool_run("font " + kDejaVu + c.face + " fixed.fnt --size " + size);
        ASSERT_EQ(font.status, 0) << c.face << ": " << font.err;
        ASSERT_EQ(support::read_bytes("fixed.fnt").size(), 4096u);
        // A plain folder: DATA/fonts/fixed.fnt resolves to the file beside.
        support::write_file("a.art", "<#FACENAME::FIXED#>" + c.letters + "\n");
        support::ToolRun shot = magtool_run("shot DATA/arts/a.art shot.png --height 32");
        ASSERT_EQ(shot.status, 0) << shot.err;
        Pix pix = {};
        ASSERT_EQ(png_load("shot.png", &pix), 1);
        // A :FIXED line is 16 rows high with its baseline at its bottom, so
        // the cells of the first line span rows 4-19; nothing else is lit.
        for (size_t i = 0; i < c.letters.size(); i++) {
            unsigned code = (unsigned char)c.letters[i];
            Cell expected;
            ASSERT_TRUE(face_cell(kDejaVu + c.face, c.size, code, &expected)) << c.face << " " << code;
            std::string want, seen;
            for (int y = 0; y < 32; y++) {
                for (int q = 0; q < 8; q++) {
                    want += y >= 4 && y < 20 && expected.lit[y - 4][q] ? '#' : '.';
                    seen += pix.pixels[(size_t)y * pix.width + i * 8 + q] == 0xFFFFFF ? '#' : '.';
                }
                want += '\n';
                seen += '\n';
            }
            EXPECT_EQ(seen, want) << c.face << " " << c.size << " character " << code;
        }
        for (size_t p = 0; p < (size_t)pix.width * pix.height; p++) {
            if ((int)(p % pix.width) >= (int)c.letters.size() * 8) {
                ASSERT_EQ(pix.pixels[p], 0u) << "pixel " << p % pix.width << "," << p / pix.width;
            }
        }
        pix_free(&pix);
    }
}

TEST(MagtoolFont, RefusesWhatIsNotAFace)
{
    MakerDir dir;
    support::write_file("not.ttf", "hello");
    support::ToolRun run = magtool_run("font not.ttf out.fnt");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not.ttf: cannot open as a TrueType face"), std::string::npos) << run.err;
    EXPECT_FALSE(support::file_exists("out.fnt"));
    for (const char* args : {"font not.ttf", "font a b --size 2", "font a b --size x", "font a b c"})
        EXPECT_EQ(magtool_run(args).status, 2) << args;
}

}  // namespace

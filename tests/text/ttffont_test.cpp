// Glyph sets of real DejaVu faces checked against FreeType's own rendering
// of the same glyphs, and the face, remapping and preload failures.
#include "text_fixture.h"

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>
#include <map>

using namespace text_test;

namespace {

// The same face rendered glyph by glyph with FT_Render_Glyph.
class Reference {
public:
    Reference(const std::string& file, int width, int height)
    {
        FT_Init_FreeType(&library_);
        FT_New_Face(library_, (std::string(kDejaVu) + file).c_str(), 0, &face_);
        FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
        FT_Set_Char_Size(face_, width * 64, height * 64, 96, 96);
    }
    ~Reference()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // Loads and renders code c (Latin-1); false when it has no outline points.
    bool load(int c)
    {
        FT_Load_Glyph(face_, FT_Get_Char_Index(face_, (FT_ULong)c), FT_LOAD_NO_BITMAP);
        FT_BBox box;
        FT_Outline_Get_BBox(&face_->glyph->outline, &box);
        boxLeft = (int)std::floor(box.xMin / 64.0) - 1;
        boxBottom = (int)std::floor(box.yMin / 64.0) - 1;
        boxWidth = (int)std::floor(box.xMax / 64.0) + 1 - boxLeft;
        boxHeight = (int)std::floor(box.yMax / 64.0) + 1 - boxBottom;
        bool inked = face_->glyph->outline.n_points > 0;
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL);
        return inked;
    }
    // Coverage of the pixel whose lower left corner is (x, y), baseline at 0.
    int coverage(int x, int y) const
    {
        const FT_GlyphSlot g = face_->glyph;
        int i = x - g->bitmap_left;
        int k = g->bitmap_top - 1 - y;
        if (i < 0 || k < 0 || i >= (int)g->bitmap.width || k >= (int)g->bitmap.rows)
            return 0;
        return g->bitmap.buffer[k * g->bitmap.pitch + i];
    }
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

struct PaletteCase {
    const char* option;
    int bold;
    int palette[5];
};

class GlyphSetTest : public FaceDir {};

TEST_F(GlyphSetTest, PlanesMatchFreeTypeCoverageThroughThePalette)
{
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
            int mismatches = 0;
            for (int c = 0; c < 256; c++) {
                if (!reference.load(c)) {
                    EXPECT_EQ(set->glyph_width[c], 0) << c;
                    continue;
                }
                ASSERT_EQ(set->glyph_width[c], reference.boxWidth) << c;
                ASSERT_EQ(set->top[c], reference.boxBottom) << c;
                int h = set->atlas_height;
                for (int r = 0; r < h && mismatches < 5; r++) {
                    int row = h - 1 - r;   // r rows above the box's lowest row
                    for (int j = 0; j < set->glyph_width[c]; j++) {
                        int x = reference.boxLeft + j, y = set->top[c] + r;
                        int v = k.palette[level_of(reference.coverage(x, y))];
                        int right = k.palette[level_of(reference.coverage(x + 1, y))];
                        // Above its own box a glyph's rows stay empty.
                        bool inBox = r < reference.boxHeight;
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

}  // namespace

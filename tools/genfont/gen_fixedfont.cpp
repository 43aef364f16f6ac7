// gen_fixedfont TTF OUT: renders the 8x16 bitmap font (fixed.fnt) of the issue
// from a monospaced TrueType face: 256 Latin-1 characters, 16 row bytes each,
// the most significant bit the leftmost column, baseline under row 11.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

static const int kBaselineRow = 12;   // rows 0..11 above the baseline, 12..15 below

static void render_char(FT_Face face, unsigned code, unsigned char* cell)
{
    std::memset(cell, 0, 16);
    if (code < 32 || (code >= 127 && code < 160))
        return;
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (!glyph || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        return;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Tall accented capitals are moved down rather than cut at the top.
    int top = kBaselineRow - slot->bitmap_top;
    if (top < 0)
        top = 0;
    int left = slot->bitmap_left;
    if (left < 0)
        left = 0;
    if (left + int(bm.width) > 8)
        left = 8 - int(bm.width) < 0 ? 0 : 8 - int(bm.width);
    for (unsigned r = 0; r < bm.rows; r++) {
        int row = top + int(r);
        if (row < 0 || row > 15)
            continue;
        for (unsigned q = 0; q < bm.width; q++) {
            int column = left + int(q);
            if (column > 7)
                continue;
            if (bm.buffer[r * bm.pitch + q / 8] & (0x80 >> (q % 8)))
                cell[row] |= static_cast<unsigned char>(0x80 >> column);
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_fixedfont TTF OUT\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "gen_fixedfont: %s: cannot open the face\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, 13);
    unsigned char font[4096];
    for (unsigned c = 0; c < 256; c++)
        render_char(face, c, font + c * 16);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(font, 1, sizeof font, f) != sizeof font || std::fclose(f) != 0) {
        std::fprintf(stderr, "gen_fixedfont: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}

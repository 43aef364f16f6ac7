// magtool font: the reader's 8x16 bitmap font (fixed.fnt) rendered from a
// TrueType face: 256 Latin-1 characters, 16 row bytes each, the most
// significant bit the leftmost column.
#include "tools/magtool/magtool.h"
#include "tools/magtool/makers.h"

#include "fsys/mx_fsys.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

static int run_font(int argc, char** argv);

static const MagtoolCommand kFontCommand = {
    "font",
    "TTF OUT.fnt [--size PIXELS]",
    "render the 8x16 bitmap font (fixed.fnt) from a TrueType face",
    "Renders the 256 Latin-1 characters of the TrueType face TTF without\n"
    "antialiasing at PIXELS pixels per em (default 13) into the reader's bitmap\n"
    "font: 4096 bytes, 16 per character in code order, one byte per row from the\n"
    "top, the most significant bit the leftmost column. The baseline lies under\n"
    "row 11 (twelve rows above it, four below), as the reader draws the cells;\n"
    "a glyph taller than that is moved down, one wider than 8 columns is cut.\n"
    "Codes 0-31 and 127-159 stay blank. A monospaced face (DejaVu Sans Mono,\n"
    "Liberation Mono) fits the 8-column cell best. Put the result at\n"
    "DATA/fonts/fixed.fnt.",
    run_font,
};
static MagtoolRegistrar registrar(kFontCommand);

static const int kBaselineRow = 12;   // rows 0..11 above the baseline, 12..15 below

static void render_char(FT_Face face, unsigned code, unsigned char* cell)
{
    // Cleared before the first return, so a skipped or failed character is a blank cell.
    memset(cell, 0, 16);
    if (code < 32 || (code >= 127 && code < 160))
        return;
    // Index 0 means the face lacks the character; it stays blank instead of showing the face's box
    // for missing glyphs.
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (!glyph || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        return;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Tall accented capitals are moved down rather than cut at the top.
    int top = kBaselineRow - slot->bitmap_top;
    // bitmap_top counts rows from the baseline up: 9 puts the first row at 12 - 9 = 3, while 14
    // would give -2 and is set to 0, which moves the glyph down two rows.
    if (top < 0)
        top = 0;
    int left = slot->bitmap_left;
    if (left < 0)
        left = 0;
    // Shifts a glyph left while that makes it fit: left 3 with width 6 becomes 2. A width of 10
    // starts at column 0 and loses its last two columns.
    if (left + int(bm.width) > 8)
        left = 8 - int(bm.width) < 0 ? 0 : 8 - int(bm.width);
    for (unsigned r = 0; r < bm.rows; r++) {
        int row = top + int(r);
        // Rows that fall below the cell are dropped, so nothing reaches the next character's
        // bytes.
        if (row < 0 || row > 15)
            continue;
        for (unsigned q = 0; q < bm.width; q++) {
            int column = left + int(q);
            if (column > 7)
                continue;
            // The mono bitmap packs eight pixels to a byte, top bit first, and its rows lie pitch
            // bytes apart: q = 9 is bit 0x40 of the row's second byte.
            if (bm.buffer[r * bm.pitch + q / 8] & (0x80 >> (q % 8)))
                cell[row] |= (unsigned char)(0x80 >> column);
        }
    }
}

// Returns false before touching font, and true once all 256 cells are filled. The size is passed
// on as given; run_font keeps it within 4 to 64.
bool font_render(const char* ttf, int size, unsigned char font[4096])
{
    // The face may lie anywhere, but a FIFO or a device there never blocks.
    ResourceData file;
    if (!resource_read_named(ttf, &file)) {
        fprintf(stderr, "magtool font: %s: %s\n", ttf, resource_refusal());
        return false;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        resource_data_free(&file);
        return false;
    }
    // FreeType keeps reading file.bytes while the face is open, so the data is freed only after
    // FT_Done_Face.
    if (FT_New_Memory_Face(library, file.bytes, (FT_Long)file.size, 0, &face)) {
        fprintf(stderr, "magtool font: %s: cannot open as a TrueType face\n", ttf);
        FT_Done_FreeType(library);
        resource_data_free(&file);
        return false;
    }
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size);
    for (unsigned c = 0; c < 256; c++)
        render_char(face, c, font + c * 16);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    resource_data_free(&file);
    return true;
}

static int run_font(int argc, char** argv)
{
    const char* ttf = nullptr;
    const char* out = nullptr;
    int size = 13;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--size")) {
            char* end = nullptr;
            if (i + 1 >= argc || (size = (int)strtol(argv[++i], &end, 10)) < 4 || size > 64 || *end)
                return magtool_usage_error(kFontCommand);
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return magtool_usage_error(kFontCommand);
        } else if (!ttf) {
            // A lone "-" passes the option test above and counts as a plain file name.
            ttf = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return magtool_usage_error(kFontCommand);
        }
    }
    if (!ttf || !out)
        return magtool_usage_error(kFontCommand);
    unsigned char font[4096];
    // Rendered before the output is opened, so a bad face leaves an existing file as it was.
    if (!font_render(ttf, size, font))
        return 1;
    FILE* f = fopen(out, "wb");
    bool ok = f && fwrite(font, 1, sizeof font, f) == sizeof font;
    // Buffered bytes may fail only at the close, so its result counts too; it stands first in the
    // condition to run even after a short write.
    if (f)
        ok = fclose(f) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "magtool font: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}

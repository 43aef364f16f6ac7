// Test support: a temporary working directory, archive and picture writers,
// and a small issue the reader can open (every DATA/... name as a plain file
// beside an empty data.rs).
#pragma once

#include "support/archive.h"
#include "support/files.h"
#include "support/picture_fixtures.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace small_issue {

using support::TempDir;

inline void write_file(const std::string& name, const void* data, size_t size)
{
    if (!support::write_file(name, data, size))
        abort();
}

inline void write_text(const std::string& name, const std::string& text)
{
    write_file(name, text.data(), text.size());
}

inline std::vector<unsigned char> read_file(const std::string& name)
{
    return support::read_bytes(name);
}

using support::file_exists;

using fixtures::put32;

// data.rs with stored (uncompressed) entries.
struct ArchiveEntry {
    std::string name;
    std::vector<unsigned char> data;
};

inline void write_archive(const std::vector<ArchiveEntry>& entries)
{
    std::string out;
    for (const auto& e : entries)
        out += support::archive_stored(e.name, e.data);
    write_file("data.rs", out.data(), out.size());
}

using support::write_png;
using support::write_png_fill;

// A JPEG of one colour (the search panel).
inline void write_jpeg_fill(const std::string& name, int w, int h, uint32_t colour)
{
    std::vector<uint8_t> samples;
    for (int i = 0; i < w * h; i++)
        samples.insert(samples.end(), {(uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour});
    if (!fixtures::make_jpg(name, w, h, 3, samples))
        abort();
}

// An 8-bit GIF of palette indexes: LZW with a clear code before the code
// table would grow past 9 bits, so every pixel is a literal.
inline void write_gif8(const std::string& name, int w, int h, const std::vector<uint8_t>& index)
{
    std::vector<uint8_t> out = support::literal_gif(w, h, index);
    write_file(name, out.data(), out.size());
}

// A 24-bit BMP of one colour (the window icon).
inline void write_bmp(const std::string& name, int w, int h, uint32_t colour)
{
    std::vector<uint8_t> out = fixtures::make_bmp(w, h, 24, std::vector<uint32_t>((size_t)w * h, colour));
    write_file(name, out.data(), out.size());
}

// keydefs.cfg from up to 24 scan codes.
inline void write_keydefs(const std::vector<int>& codes)
{
    std::vector<unsigned char> out;
    for (int c : codes)
        put32(out, (uint32_t)c);
    write_file("keydefs.cfg", out.data(), out.size());
}

// setup.cfg from its fields in file order:
// simd mmx full mouse fade dbl soft quality msx tune vram dx bpp
inline void write_setup(const std::vector<int>& fields)
{
    std::vector<unsigned char> out;
    for (int v : fields)
        put32(out, (uint32_t)v);
    write_file("setup.cfg", out.data(), out.size());
}

// Colours of the small issue's pictures, distinct so a frame shows which
// picture it came from.
enum : uint32_t {
    COVER_COLOUR = 0x204080,
    SECOND_COLOUR = 0x802040,
    PANEL_COLOUR = 0x30A050,
    END_COLOUR = 0x605040,
    GLOBE_COLOUR = 0xC0C0C0,
    CURSOR_COLOUR = 0xFFFF00
};

// The whole issue in the current directory: an empty data.rs, one panel
// without buttons (band rows 40 to 440), an index article with one link,
// the covers, an empty font list, plasma of plasmaWidth × 480 with value
// (x + y) % 256, a 4×4 cursor with a black (transparent) corner.
inline void write_small_issue(int plasmaWidth = 640)
{
    write_file("data.rs", "", 0);
    write_png_fill("panel.png", 640, 480, PANEL_COLOUR);
    write_text("panels.txt", "DATA/panels/main.txt\n");
    write_text("main.txt", "DATA/panels/panel.png\n40\n440\n16\n0\n0\n0\n0\n");
    write_text("index.art",
               "<#TITLE#>Index<#END#>\nHello reader\n"
               "<#LINK:ART:DATA/arts/other.art#>another article<#ENDL#>\n");
    write_text("other.art", "Other article\n");
    write_text("fonts.txt", "");
    std::vector<unsigned char> font(4096, 0);
    for (int c = 0; c < 256; c++)
        for (int r = 2; r < 14; r++)
            font[c * 16 + r] = (c == ' ') ? 0 : 0x7E;
    write_file("fixed.fnt", font.data(), font.size());
    write_png_fill("cov.png", 640, 480, COVER_COLOUR);
    write_png_fill("tamsel.png", 640, 480, SECOND_COLOUR);
    write_png_fill("cov2.png", 640, 480, END_COLOUR);
    write_png_fill("text.png", 640, 480, GLOBE_COLOUR);
    std::vector<uint32_t> cursor(16, CURSOR_COLOUR);
    cursor[15] = 0;
    write_png("cursor.png", 4, 4, cursor);
    write_bmp("icon.bmp", 32, 32, 0x00FF00);
    std::vector<uint8_t> plasma((size_t)plasmaWidth * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < plasmaWidth; x++)
            plasma[(size_t)y * plasmaWidth + x] = (uint8_t)((x + y) % 256);
    write_gif8("plasma.gif", plasmaWidth, 480, plasma);
    write_text("msx.txt", "DATA/msx/none.xm\n");
    write_text("search.txt", "100 32 110 60\n");
    write_text("search.lst", "DATA/arts/index.art\nDATA/arts/other.art\n");
    write_jpeg_fill("search.jpg", 320, 80, 0x101060);
}

// A panel with a button mask: the left quarter of the bottom band is a
// button with the given action code.
inline void write_panel_with_button(int action)
{
    std::vector<uint8_t> mask((size_t)640 * 480, 0);
    for (int y = 440; y < 480; y++)
        for (int x = 0; x < 160; x++)
            mask[(size_t)y * 640 + x] = 7;
    write_gif8("mask.gif", 640, 480, mask);
    write_png_fill("button.png", 160, 40, 0xFFFFFF);
    write_text("main.txt", "DATA/panels/panel.png\n40\n440\n16\n0\n0\n1\nDATA/panels/mask.gif\n1\n"
                           "DATA/panels/button.png\n0\n440\n7\n" +
                               std::to_string(action) + "\n0\n");
}

// ---- The same issue unpacked ----------------------------------------------

// Where each file of the small issue lives in a tree, by the DATA name the
// reader asks for.
inline const std::pair<const char*, const char*> kTreeNames[] = {
    {"panel.png", "DATA/panels/panel.png"},   {"panels.txt", "DATA/configs/panels.txt"},
    {"main.txt", "DATA/panels/main.txt"},     {"index.art", "DATA/arts/index.art"},
    {"other.art", "DATA/arts/other.art"},     {"fonts.txt", "DATA/configs/fonts.txt"},
    {"fixed.fnt", "DATA/fonts/fixed.fnt"},    {"cov.png", "DATA/panels/cov.png"},
    {"tamsel.png", "DATA/Panels/TAMSEL.PNG"}, {"cov2.png", "DATA/panels/cov2.png"},
    {"text.png", "DATA/panels/text.png"},     {"cursor.png", "DATA/panels/cursor.png"},
    {"icon.bmp", "DATA/panels/icon.bmp"},     {"plasma.gif", "DATA/panels/plasma.gif"},
    {"msx.txt", "DATA/configs/msx.txt"},      {"search.txt", "DATA/configs/search.txt"},
    {"search.lst", "DATA/configs/search.lst"}, {"search.jpg", "DATA/panels/search.jpg"},
    {"keydefs.cfg", "DATA/configs/keydefs.cfg"}, {"setup.cfg", "DATA/configs/setup.cfg"},
};

inline void write_issue_files()
{
    write_small_issue();
    write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});   // a window
    write_keydefs({1, 28, 0, 72, 81, 80, 73});                       // quit: Escape
}

// The small issue moved into a DATA/ tree (one name in another case), with
// no data.rs and nothing left beside it.
inline void write_tree_issue()
{
    write_issue_files();
    unlink("data.rs");
    for (const auto& [plain, tree] : kTreeNames) {
        std::string path = tree;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        ASSERT_EQ(rename(plain, tree), 0) << plain;
    }
}

}  // namespace small_issue

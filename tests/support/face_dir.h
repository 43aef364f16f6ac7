// Test support: real DejaVu faces in a temporary working directory, three
// of them inside a data.rs built here, the rest as plain files beside it; an
// engine per test.
#pragma once

#include "base/misc.h"
#include "support/archive.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "text/ttfengine.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace text_test {

static const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";

using support::FatalStop;
using support::trapped_fatal_message;

// Glyph index of a character in a DejaVu file, straight from FreeType.
inline unsigned face_glyph_index(const std::string& file, unsigned code)
{
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Face(library, file.c_str(), 0, &face);
    unsigned index = FT_Get_Char_Index(face, code);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return index;
}

// DejaVu Sans with its character map directory rewritten: every subtable
// announced as (platform, encoding), or none at all (and no glyph names in
// 'post', from which FreeType would make up a Unicode map).
inline std::string sans_with_cmaps(int platform, int encoding, bool none)
{
    std::string font = support::read_text(std::string(kDejaVu) + "DejaVuSans.ttf");
    auto u16 = [&](size_t at) { return (unsigned)(unsigned char)font[at] << 8 | (unsigned char)font[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    auto put16 = [&](size_t at, unsigned v) { font[at] = (char)(v >> 8); font[at + 1] = (char)v; };
    unsigned tables = u16(4);
    for (unsigned t = 0; t < tables; t++) {
        size_t record = 12 + 16 * t;
        if (none && font.compare(record, 4, "post") == 0)
            put16(u32(record + 8), 3);
        if (font.compare(record, 4, "cmap") != 0)
            continue;
        size_t cmap = u32(record + 8);
        unsigned subtables = u16(cmap + 2);
        if (none)
            put16(cmap + 2, 0);
        for (unsigned s = 0; s < subtables; s++) {
            put16(cmap + 4 + 8 * s, (unsigned)platform);
            put16(cmap + 6 + 8 * s, (unsigned)encoding);
        }
    }
    return font;
}

class FaceDir : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir() = new support::TempDir("text_faces");
        std::string archive;
        for (const auto& [name, file] : {std::pair<const char*, const char*>{"DATA/fonts/sans.ttf", "DejaVuSans.ttf"},
                                         {"DATA/fonts/mono.ttf", "DejaVuSansMono.ttf"},
                                         {"DATA/fonts/serif.ttf", "DejaVuSerif.ttf"}})
            archive += support::archive_stored(name, support::read_text(std::string(kDejaVu) + file));
        support::put_file("data.rs", archive);
    }
    static void TearDownTestSuite()
    {
        resource_close();
        delete dir();
        dir() = nullptr;
    }
    static support::TempDir*& dir()
    {
        static support::TempDir* d = nullptr;
        return d;
    }
    // A plain DejaVu file in the working directory under another name (a
    // copy: the reader follows no link out of the issue).
    static void link_face(const std::string& dejavuFile, const std::string& name)
    {
        std::string target = std::string(kDejaVu) + dejavuFile;
        unlink(name.c_str());
        std::error_code error;
        if (!std::filesystem::copy_file(target, name, error))
            abort();
    }

protected:
    void SetUp() override { ttf_engine_init(&engine); }
    void TearDown() override
    {
        for (GlyphSet* set : sets)
            ttf_glyph_set_free(set);
        ttf_engine_done(&engine);
    }
    GlyphSet* preload(const char* spec, int width, int height, int bold = 0, int italic = 0,
                      int underline = 0)
    {
        GlyphSet* set = ttf_glyphs_preload(&engine, spec, width, height, bold, italic, underline);
        if (set)
            sets.push_back(set);
        return set;
    }
    void add_standard_faces()
    {
        ttf_font_pool_add(&engine, "DATA/fonts/sans.ttf");
        ttf_font_pool_add(&engine, "DATA/fonts/mono.ttf");
        ttf_font_pool_add(&engine, "DATA/fonts/serif.ttf");
    }

    TtfEngine engine = {};
    std::vector<GlyphSet*> sets;
};

// Pixel j of row R (top-down) of character c in a plane.
inline int plane_bit(const GlyphSet* set, const unsigned char* plane, int c, int j, int row)
{
    return (plane[(size_t)row * set->atlas_width + set->offset[c] + j / 8] >> (j % 8)) & 1;
}

} // namespace text_test

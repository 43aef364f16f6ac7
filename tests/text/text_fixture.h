// Real DejaVu faces in a temporary working directory: three of them inside a
// data.rs built here, the rest as plain files beside it; an engine per test.
#pragma once

#include "app/misc.h"
#include "support/fatal.h"
#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "text/ttfengine.h"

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

using FatalStop = support::FatalStop;

// Runs body with fatal stops trapped; returns the stop's message ("" if none).
template <typename Body> std::string fatal_message(Body body)
{
    std::string text = support::trapped_fatal_text(body);
    // "\a\n PROGRAM: -- ERROR: at unit line : message " -> "message"
    size_t colon = text.find(" : ");
    // Text without the separator, the empty string included, is returned unchanged. Otherwise the
    // 3 skips the separator itself.
    if (colon != std::string::npos) {
        text = text.substr(colon + 3);
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    return text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_bytes(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The lowest byte comes first, whatever the host's byte order: 1638 gives the bytes 66 06 00 00 in
// hex.
inline std::string le32(unsigned value)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[i] = (char)(value >> (8 * i));
    return s;
}

// Builds one archive record: a 270 byte header (4 + 257 + 4 + 4 + 1) and then the data unchanged,
// which is why both size fields hold the same number. The name must stay under 257 characters to
// keep a zero after it.
inline std::string stored_entry(const std::string& name, const std::string& data)
{
    std::string field(257, '\0');
    memcpy(&field[0], name.data(), name.size());
    return le32(1638) + field + le32((unsigned)data.size()) + le32((unsigned)data.size()) +
           std::string(1, '\0') + data;
}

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

class FaceDir : public ::testing::Test {
public:
    // Runs once per suite. The old directory is noted before chdir so that the tear-down can
    // return to it, and the tests can then use relative names.
    static void SetUpTestSuite()
    {
        char name[] = "/tmp/text_faces_XXXXXX";
        dir() = mkdtemp(name);
        char cwd[4096];
        previous() = getcwd(cwd, sizeof cwd) ? cwd : ".";
        std::string archive =
            stored_entry("DATA/fonts/sans.ttf", read_bytes(std::string(kDejaVu) + "DejaVuSans.ttf")) +
            stored_entry("DATA/fonts/mono.ttf", read_bytes(std::string(kDejaVu) + "DejaVuSansMono.ttf")) +
            stored_entry("DATA/fonts/serif.ttf", read_bytes(std::string(kDejaVu) + "DejaVuSerif.ttf"));
        write_bytes(dir() + "/data.rs", archive);
        if (chdir(dir().c_str()) != 0)
            abort();
    }
    static void TearDownTestSuite()
    {
        // Comes first, while the directory holding data.rs still exists. The process then leaves
        // that directory before it is deleted.
        resource_close();
        if (chdir(previous().c_str()) != 0)
            abort();
        std::string command = "rm -rf '" + dir() + "'";
        if (system(command.c_str()) != 0)
            abort();
    }
    // A static inside a function gives the header one shared string without a definition in some
    // source file.
    static std::string& dir()
    {
        static std::string d;
        return d;
    }
    static std::string& previous()
    {
        static std::string p;
        return p;
    }
    // A plain DejaVu file in the working directory under another name.
    static void link_face(const std::string& dejavuFile, const std::string& name)
    {
        std::string target = std::string(kDejaVu) + dejavuFile;
        // symlink fails on a name that exists, so an older link goes first. There may be none,
        // hence the ignored result.
        unlink(name.c_str());
        if (symlink(target.c_str(), name.c_str()) != 0)
            abort();
    }

protected:
    void SetUp() override { ttf_engine_init(&engine); }
    void TearDown() override
    {
        // The sets go before the engine they were built with.
        for (GlyphSet* set : sets)
            glyph_set_free(set);
        ttf_engine_done(&engine);
    }
    // The fixture owns the returned set and frees it in TearDown, so a test must not free it
    // itself. A null result is passed on but not recorded.
    GlyphSet* preload(const char* spec, int width, int height, int bold = 0, int italic = 0,
                      int underline = 0)
    {
        GlyphSet* set = glyphs_preload(&engine, spec, width, height, bold, italic, underline);
        if (set)
            sets.push_back(set);
        return set;
    }
    // The order matters to tests that index the pool: the sans face becomes fontPool[0].
    void add_standard_faces()
    {
        font_pool_add(&engine, "DATA/fonts/sans.ttf");
        font_pool_add(&engine, "DATA/fonts/mono.ttf");
        font_pool_add(&engine, "DATA/fonts/serif.ttf");
    }

    TtfEngine engine = {};
    std::vector<GlyphSet*> sets;
};

// Pixel j of row R (top-down) of character c in a plane.
inline int plane_bit(const GlyphSet* set, const unsigned char* plane, int c, int j, int row)
{
    // atlas_width counts bytes per row, and the lowest bit is the leftmost pixel: j = 10 is bit 2
    // of the glyph's second byte.
    return (plane[(size_t)row * set->atlas_width + set->offset[c] + j / 8] >> (j % 8)) & 1;
}

} // namespace text_test

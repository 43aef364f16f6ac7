// Text of UTF-8 issues: shaped with HarfBuzz, drawn with glyphs of any face
// of the pool, laid out as an independent engine (pango-view) lays out the
// same text, and kept in a cache of bounded size.
#include "support/case_name.h"
#include "support/script_lines.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "gfx/pngload.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/ttfshape.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using script_lines::Ink;
using script_lines::ink_of;
using script_lines::kFonts;
using script_lines::kLines;
using script_lines::ScriptLine;

// The TempDir member enters its directory before SetUp runs and leaves it after TearDown, so the
// relative names used in between all lie inside it. The fixture owns the sets and the engine; a
// test frees only its own images.
class Shaping : public ::testing::Test {
protected:
    support::TempDir dir{"shaping"};
    TtfEngine engine{};
    std::vector<GlyphSet*> sets;

    void SetUp() override
    {
        if (!script_lines::missing_face().empty())
            GTEST_SKIP() << script_lines::missing_face() << " missing (scripts/packages.d/lang.txt)";
        support::put_file("data.rs", "");
        ASSERT_TRUE(script_lines::copy_faces());
        // Comes before any set is loaded: a set loaded under UTF-8 has the shaping these tests
        // use, one loaded under Latin-1 has none.
        textenc_set(TEXTENC_UTF8);
        ttf_engine_init(&engine);
        // The order matters: a character the chosen face lacks is taken from the next face in the
        // pool that has it.
        for (const script_lines::FontFile& font : kFonts)
            ttf_font_pool_add(&engine, font.name);
    }
    void TearDown() override
    {
        // The sets go first, while the engine they were loaded from is still there.
        for (GlyphSet* set : sets)
            ttf_glyph_set_free(set);
        // TearDown also runs after a skip or a failed assertion in SetUp, when the engine may
        // still be all zero from its initialiser.
        if (engine.engine)
            ttf_engine_done(&engine);
        resource_close();   // the archive of this folder is not the next test's
        textenc_set(TEXTENC_LATIN1);
    }

    // The set is remembered for TearDown, so callers must not free it.
    GlyphSet* set_of(const char* face, int points = 18)
    {
        GlyphSet* set = ttf_glyphs_preload(&engine, face, points, points, 0, 0, 0);
        EXPECT_NE(set, nullptr);
        sets.push_back(set);
        return set;
    }

    // The text drawn white on black, baseline 60, from x = 20.
    std::vector<uint32_t> drawn(GlyphSet* set, const char* text, Pix* pix)
    {
        // Every pixel is cleared, so two drawings can be compared whole. The result is a copy that
        // outlives pix_free, which is left to the caller.
        pix_alloc(pix, 1200, 90);
        memset(pix->pixels, 0, (size_t)pix->width * pix->height * 4);
        ttf_draw_text(&engine, text, 20, 60, 0xFFFFFF, set, pix, 0, 1);
        return std::vector<uint32_t>(pix->pixels, pix->pixels + (size_t)pix->width * pix->height);
    }
};

class ScriptLines : public Shaping, public ::testing::WithParamInterface<ScriptLine> {};

TEST_P(ScriptLines, InkWidthIsPangosAndNoGlyphIsMissing)
{
    const ScriptLine& line = GetParam();
    GlyphSet* set = set_of(line.face);
    // Glyph index 0 is the font's own "no such glyph" entry, so a zero means the face does not
    // cover the line.
    for (const TtfShapedGlyph& glyph : ttf_shape(set->shaping, line.text))
        EXPECT_NE(glyph.glyph, 0u) << "a missing glyph in " << line.text;

    Pix ours{};
    drawn(set, line.text, &ours);
    Ink our = ink_of(ours, 0);
    pix_free(&ours);

    // The skip waits until here because the glyph check above needs no outside tool, and ours is
    // already freed.
    if (!script_lines::have_pango_view())
        GTEST_SKIP() << "pango-view missing (pango1.0-tools)";
    // A point is 1/72 inch, so 18 * 96 / 72 = 24 pixels.
    int theirs = script_lines::pango_ink_width(line, 24);   // 18 points at 96 dpi
    ASSERT_GT(theirs, 0);
    // The allowance is 3 percent plus 2 pixels: against a width of 200 the ink may be off by up to
    // 8.
    EXPECT_NEAR(our.width(), theirs, theirs * 0.03 + 2) << line.text;
    printf("%s: ink %d px, pango-view %d px\n", line.what, our.width(), theirs);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptLines, ::testing::ValuesIn(kLines), support::case_name<ScriptLine>);

TEST_F(Shaping, ACharacterTheFaceLacksComesFromTheNextFaceThatHasIt)
{
    Pix fallback{}, own{};
    // DejaVu Sans has no kanji: IPA Gothic, later in the pool, draws it.
    std::vector<uint32_t> a = drawn(set_of("DATA/fonts/DejaVuSans.ttf"), "日本", &fallback);
    std::vector<uint32_t> b = drawn(set_of("DATA/fonts/ipag.ttf"), "日本", &own);
    // Without this, two blank drawings would pass as equal below.
    EXPECT_GT(ink_of(fallback, 0).width(), 20);
    EXPECT_EQ(a, b);
    pix_free(&fallback);
    pix_free(&own);
}

TEST_F(Shaping, ACharacterNoFaceHasIsTheReplacementCharacter)
{
    GlyphSet* set = set_of("DATA/fonts/DejaVuSans.ttf");
    Pix missing{}, replacement{};
    // U+E000 is a private-use code no face of the pool maps.
    std::vector<uint32_t> a = drawn(set, "a\xEE\x80\x80z", &missing);
    // EF BF BD is U+FFFD. The z after it shows that the text also goes on at the same place.
    std::vector<uint32_t> b = drawn(set, "a\xEF\xBF\xBDz", &replacement);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ttf_pool_has_char(&engine, 0xE000), 0);
    // U+65E5 is the first kanji of the test above: the question goes to the whole pool, not to the
    // face of the set.
    EXPECT_EQ(ttf_pool_has_char(&engine, 0x65E5), 1);
    pix_free(&missing);
    pix_free(&replacement);
}

TEST_F(Shaping, TheLatin1PageIsTheSetOfALatin1Issue)
{
    GlyphSet* utf8 = set_of("DATA/fonts/DejaVuSans.ttf", 14);
    // Switched between the two loads, so only the second set is a Latin-1 one.
    textenc_set(TEXTENC_LATIN1);
    GlyphSet* latin1 = set_of("DATA/fonts/DejaVuSans.ttf", 14);
    ASSERT_EQ(latin1->shaping, nullptr);
    // These stop the test on a difference, since the comparisons below read the same number of
    // bytes from both atlases.
    ASSERT_EQ(utf8->atlas_width, latin1->atlas_width);
    ASSERT_EQ(utf8->atlas_height, latin1->atlas_height);
    size_t bytes = (size_t)latin1->atlas_width * latin1->atlas_height;
    EXPECT_EQ(memcmp(utf8->solid, latin1->solid, bytes), 0);
    EXPECT_EQ(memcmp(utf8->half, latin1->half, bytes), 0);
    EXPECT_EQ(memcmp(utf8->advance, latin1->advance, sizeof utf8->advance), 0);
    EXPECT_EQ(memcmp(utf8->top, latin1->top, sizeof utf8->top), 0);
}

TEST_F(Shaping, SpacingNeverSeparatesAMarkFromItsLetter)
{
    // e with a combining acute is one character; Devanagari conjuncts too.
    GlyphSet* set = set_of("DATA/fonts/NotoSans-Regular.ttf");
    EXPECT_EQ(ttf_text_units(set, "e\xCC\x81"), 1);
    GlyphSet* hindi = set_of("DATA/fonts/NotoSansDevanagari-Regular.ttf");
    // The word has six code points, so fewer than six units means that at least two were joined.
    EXPECT_LT(ttf_text_units(hindi, "नमस्ते"), 6);
    Pix tight{}, spaced{};
    std::vector<uint32_t> a = drawn(set, "e\xCC\x81", &tight);
    // Spacing belongs to the engine and not to the set, so the same set can be drawn with and
    // without it. A gap put between code points would move the accent and change the picture.
    engine.letter_spacing = 9;
    std::vector<uint32_t> b = drawn(set, "e\xCC\x81", &spaced);
    engine.letter_spacing = 0;
    EXPECT_EQ(a, b);
    pix_free(&tight);
    pix_free(&spaced);
}

TEST_F(Shaping, TheGlyphCacheKeepsToItsLimitAndDrawsTheSame)
{
    GlyphSet* set = set_of("DATA/fonts/ipag.ttf", 24);
    // 16384 bytes, set before the first drawing so that the cache has to give up pages during it.
    ttf_shaping_set_limit(set->shaping, 16 << 10);
    // Kanji from all over the face: many pages of glyphs.
    std::string text;
    // Steps of 97 over 20736 codes give 214 characters.
    for (unsigned code = 0x4E00; code < 0x9F00; code += 97) {
        // Codes in this range take three bytes in UTF-8: 4E00 becomes E4 B8 80. The final 0 ends
        // the string for the append.
        char bytes[4] = {(char)(0xE0 | code >> 12), (char)(0x80 | ((code >> 6) & 0x3F)), (char)(0x80 | (code & 0x3F)), 0};
        text += bytes;
    }
    Pix first{}, again{};
    std::vector<uint32_t> a = drawn(set, text.c_str(), &first);
    TtfShapingFigures figures = ttf_shaping_figures(set->shaping);
    // Proves that the limit was reached; otherwise the next check would say nothing about
    // eviction.
    EXPECT_GT(figures.evictedPages, 0);
    EXPECT_LE(figures.glyphBytes, figures.limit);
    // The same text once pages have been dropped: a glyph made anew must look as it did the first
    // time.
    std::vector<uint32_t> b = drawn(set, text.c_str(), &again);
    EXPECT_EQ(a, b);
    pix_free(&first);
    pix_free(&again);
}

}  // namespace

// A short article in each script of a UTF-8 issue, laid out and drawn by the
// article unit as the reader shows it: no glyph is missing, and the line's
// ink is as wide as pango-view (an independent layout engine) draws the same
// text at the same face and pixel size.
#include "support/art_fixture.h"
#include "support/case_name.h"
#include "support/script_lines.h"

#include "fsys/mx_fsys.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/ttfshape.h"

using namespace arttest;
using script_lines::ScriptLine;

namespace {

class ScriptArticles : public ArtTest, public ::testing::WithParamInterface<ScriptLine> {
protected:
    TtfEngine* engine = nullptr;
    Pix view = {};

    void SetUp() override
    {
        ArtTest::SetUp();
        if (!script_lines::missing_face().empty())
            GTEST_SKIP() << script_lines::missing_face() << " missing (scripts/packages.d/lang.txt)";
        if (!script_lines::have_pango_view())
            GTEST_SKIP() << "pango-view missing (pango1.0-tools)";
        ASSERT_TRUE(script_lines::copy_faces());
        textenc_set(TEXTENC_UTF8);
        engine = new TtfEngine();
        ttf_engine_init(engine);
        for (const script_lines::FontFile& font : script_lines::kFonts)
            ttf_font_pool_add(engine, font.name);
        art_use_fonts(engine, font);
    }
    void TearDown() override
    {
        if (view.block)
            pix_free(&view);
        ArtTest::TearDown();   // frees the articles' glyph sets before the engine
        if (engine) {
            ttf_engine_done(engine);
            delete engine;
        }
        resource_close();
        textenc_set(TEXTENC_LATIN1);
    }
};

TEST_P(ScriptArticles, InkWidthIsPangosAndNoGlyphIsMissing)
{
    const ScriptLine& line = GetParam();
    // A title line in another face, as articles have, then the line itself
    // at 18 points (24 pixels).
    Art* art = load(std::string("<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:10:10#><#TITLE#>t<#END#>\n") +
                    "<#FACENAME:" + line.face + "#><#SIZE:18:18#><#COLOR:FFFFFF#>" + line.text + "\n");
    int runs = 0;
    for (const ArtLine* l = art->lines; l; l = l->next)
        for (const TextRun* run = l->runs; run; run = run->next) {
            ASSERT_NE(run->face, nullptr) << run->text;
            for (const TtfShapedGlyph& glyph : ttf_shape(run->face->shaping, run->text))
                EXPECT_NE(glyph.glyph, 0u) << "a missing glyph in " << run->text;
            runs++;
        }
    EXPECT_GT(runs, 0);

    pix_alloc(&view, 640, 120);
    memset(view.pixels, 0, (size_t)view.width * view.height * 4);
    art_set_view(art, &view);
    art_render(art, 0, ART_HOVER_KEEP, ART_LEFT_DRAW, ART_RIGHT_SKIP);
    script_lines::Ink ours = script_lines::ink_of(view, 0);
    int theirs = script_lines::pango_ink_width(line, 24);
    ASSERT_GT(theirs, 0);
    EXPECT_GT(ours.left, -1) << "nothing drawn";
    EXPECT_NEAR(ours.width(), theirs, theirs * 0.03 + 2) << line.text;
    printf("%s article: ink %d px, pango-view %d px\n", line.what, ours.width(), theirs);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptArticles, ::testing::ValuesIn(script_lines::kLines),
                         support::case_name<ScriptLine>);

}  // namespace

// Layout with TrueType faces (DejaVu through the archive layer): runs are
// measured with ttf_measure, each face, size and style is prepared once, and
// underline changes make record copies that share the glyph planes.
#include "support/art_fixture.h"

#include "text/ttfengine.h"

#include <filesystem>
#include <sys/stat.h>

using namespace arttest;

namespace {

const char kSans[] = "DATA/fonts/DejaVuSans.ttf";
const char kMono[] = "DATA/fonts/DejaVuSansMono.ttf";

class TtfLayout : public ArtTest {
protected:
    TtfEngine* engine = nullptr;

    void SetUp() override
    {
        ArtTest::SetUp();
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"}) {
            std::string source = std::string("/usr/share/fonts/truetype/dejavu/") + file;
            struct stat info;
            if (stat(source.c_str(), &info) != 0)
                GTEST_SKIP() << source << " missing";
            // A copy: the reader follows no link out of the issue.
            ASSERT_TRUE(std::filesystem::copy_file(source, file));
        }
        engine = new TtfEngine();
        ttf_engine_init(engine);
        ttf_font_pool_add(engine, kSans);
        ttf_font_pool_add(engine, kMono);
        art_use_fonts(engine, font);
    }

    void TearDown() override
    {
        ArtTest::TearDown();   // frees the articles (and their glyph sets) first
        if (engine) {
            ttf_engine_done(engine);
            delete engine;
        }
    }

    // Natural width and height of text in a fresh set of the face.
    std::pair<int, int> measured(const char* face, int w, int h, const char* text)
    {
        GlyphSet* set = ttf_glyphs_preload(engine, face, w, h, 0, 0, 0);
        EXPECT_NE(set, nullptr);
        engine->letter_spacing = 0;
        engine->space_extra = 0;
        TtfExtent extent = ttf_measure(engine, text, set);
        ttf_glyph_set_free(set);
        return {extent.width, extent.height};
    }

    int prepared_faces(const Art* art)
    {
        int n = 0;
        for (const FontCacheEntry* e = art->fontCache; e; e = e->next)
            n += !e->owned;
        return n;
    }
};

// A face whose grey mask cannot be read stops the load, and the stop leaves
// nothing of the face behind (the sanitizer build sees a leak).
TEST_F(TtfLayout, AFaceThatStopsItsPreloadLeavesNothingBehind)
{
    EXPECT_EQ(load_error(std::string("<#FACENAME:") + kSans + ":MSK:zz#>a\n"), "Bad vals !");
    EXPECT_EQ(prepared_faces(arts.back()), 0);
}

TEST_F(TtfLayout, RunsAreMeasuredWithTheirFace)
{
    Art* art = load("<#FACENAME:data/FONTS/dejavusans.ttf#><#SIZE:12:14#>Hello, world\n"
                    "<#FACENAME:" + std::string(kMono) + "#>mono<#FACENAME::FIXED#>fix\n");
    auto hello = measured(kSans, 12, 14, "Hello, world");
    auto mono = measured(kMono, 12, 14, "mono");
    std::vector<ArtLine*> lines = oldest_first(art->lines);
    ASSERT_EQ(lines.size(), 3u);
    const TextRun* run = lines[0]->runs;
    EXPECT_EQ(run->width, hello.first);
    EXPECT_EQ(run->height, hello.second);
    EXPECT_EQ(lines[0]->height, hello.second);
    EXPECT_EQ(run->y, hello.second);
    ASSERT_NE(run->face, nullptr);
    EXPECT_EQ(run->face->char_height, 14);
    // The mono run and the bitmap run share a baseline at the taller one's bottom.
    const TextRun* m = lines[1]->runs;
    const TextRun* fixed = m->next;
    EXPECT_EQ(m->width, mono.first);
    EXPECT_EQ(fixed->face, nullptr);
    EXPECT_EQ(fixed->x, mono.first);
    EXPECT_EQ(fixed->width, 24);
    EXPECT_EQ(lines[1]->height, std::max(mono.second, 16));
    EXPECT_EQ(m->y, lines[1]->y + lines[1]->height);
    EXPECT_EQ(fixed->y, m->y);
    // The second line starts at the first one's bottom.
    EXPECT_EQ(lines[1]->y, hello.second);
}

TEST_F(TtfLayout, EachFaceSizeAndStyleIsPreparedOnce)
{
    std::string face = std::string("<#FACENAME:") + kSans + "#>";
    Art* art = load(face + "a\n" + face + "b\n<#FACENAME:" + kMono + "#>c\n" + face +
                    "<#BOLD#>d<#NBOLD#>e<#SIZE:20:20#>f<#SIZE:8:16#>g\n");
    std::vector<ArtLine*> lines = oldest_first(art->lines);
    const TextRun* a = lines[0]->runs;
    const TextRun* b = lines[1]->runs;
    const TextRun* d = lines[3]->runs;
    EXPECT_EQ(a->face, b->face);
    EXPECT_EQ(d->next->face, a->face);            // bold off again: the first set
    EXPECT_EQ(d->next->next->next->face, a->face);  // back to 8 x 16
    EXPECT_EQ(d->face->bold, 1);
    // Sans 8x16, Mono 8x16, Sans bold, Sans 20x20.
    EXPECT_EQ(prepared_faces(art), 4);
}

TEST_F(TtfLayout, UnderlineTogglesMakeCopiesSharingThePlanes)
{
    std::string face = std::string("<#FACENAME:") + kSans + "#>";
    Art* art = load(face + "<#UNDERLINE#>u<#NUNDERLINE#>p<#UNDERLINE#>v\n");
    const TextRun* u = oldest_first(art->lines)[0]->runs;
    const TextRun* p = u->next;
    const TextRun* v = p->next;
    EXPECT_EQ(u->face->underline, 1);
    EXPECT_EQ(p->face->underline, 0);
    EXPECT_EQ(v->face->underline, 1);
    EXPECT_NE(u->face, p->face);
    EXPECT_EQ(u->face->solid, p->face->solid);   // one rendering
    EXPECT_EQ(u->face->half, p->face->half);
    EXPECT_EQ(prepared_faces(art), 1);
    // The plain copy is found first when underline comes back: a second copy.
    int owned = 0;
    for (const FontCacheEntry* e = art->fontCache; e; e = e->next)
        owned += e->owned;
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(v->face->solid, u->face->solid);
}

TEST_F(TtfLayout, TrueTypeLinkRegionsUseTheCharacterHeight)
{
    Art* art = load(std::string("<#FACENAME:") + kSans + "#><#SIZE:10:18#><#LINK:ART:x#>link\n");
    ASSERT_EQ(art->linksTable.count, 1);
    const TextRun* run = oldest_first(art->lines)[0]->runs;
    EXPECT_EQ(art->linksTable.entries[0].height, 18);
    EXPECT_EQ(art->linksTable.entries[0].y, run->y - 18);
    EXPECT_EQ(art->linksTable.entries[0].width, run->width);
}

TEST_F(TtfLayout, TitleTakesTheFaceOfItsLine)
{
    Art* art = load(std::string("<#FACENAME:") + kSans + "#><#TITLE#>Caption<#END#>\n");
    ASSERT_NE(art->titleFace, nullptr);
    Pix target = {};
    pix_alloc(&target, 200, 30);
    art_draw_caption(art, 0, 20, &target);
    int drawn = 0;
    for (int i = 0; i < 200 * 30; i++)
        drawn += target.pixels[i] != 0;
    EXPECT_GT(drawn, 20);
    pix_free(&target);
}

TEST_F(TtfLayout, JustifiedTrueTypeRunsDrawToTheLimit)
{
    Art* art = load(std::string("<#FACENAME:") + kSans + "#><#JUSTIFY1#><#JLIMIT:300#>a b c\n");
    const TextRun* run = oldest_first(art->lines)[0]->runs;
    auto natural = measured(kSans, 8, 16, "a b c");
    float slack = 300.0f - natural.first;
    EXPECT_EQ(run->width, natural.first + (int)slack);
    EXPECT_FLOAT_EQ(run->spaceExtra, slack / 2);
    // Measured with the run's own extras, the text ends within a pixel of the limit.
    engine->letter_spacing = 0;
    engine->space_extra = run->spaceExtra;
    EXPECT_NEAR(ttf_measure(engine, run->text, run->face).width, 300, 1);
}

}  // namespace

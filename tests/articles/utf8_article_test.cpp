// Articles of a UTF-8 issue: bad bytes become U+FFFD, a long line is never
// cut inside a character, bitmap-font text draws the Latin-1 characters it
// has, and the export is UTF-8.
#include "support/art_fixture.h"

#include "articles/art_local.h"
#include "text/textenc.h"
#include "text/ttfengine.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace arttest;

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

class Utf8Article : public ArtTest {
protected:
    void SetUp() override
    {
        ArtTest::SetUp();
        textenc_set(TEXTENC_UTF8);
    }
    void TearDown() override
    {
        textenc_set(TEXTENC_LATIN1);
        ArtTest::TearDown();
    }

    std::vector<std::string> run_texts(const Art* art)
    {
        std::vector<std::string> texts;
        for (const ArtLine* line : oldest_first(art->lines))
            for (const TextRun* run = line->runs; run; run = run->next)
                texts.push_back(run->text);
        return texts;
    }
};

TEST_F(Utf8Article, BadBytesBecomeReplacementCharacters)
{
    struct {
        std::string source;
        std::string text;
    } cases[] = {
        {"caf\xE9\n", "caf" + kFffd},
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA\n", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
        {"a<#BOLD#>\x80\x80z\n", "a|" + kFffd + kFffd + "z"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts = run_texts(load(c.source));
        std::string joined;
        for (const std::string& t : texts)
            joined += (joined.empty() ? "" : "|") + t;
        EXPECT_EQ(joined, c.text) << c.source;
    }
}

TEST_F(Utf8Article, LongLinesBreakBetweenCharacters)
{
    // 4094 bytes of ASCII put the first byte of the two-byte character at the
    // end of the line reader's 4095-byte piece.
    std::string source = std::string(4094, 'a') + "\xC5\x81" + "b\n";
    std::vector<std::string> texts = run_texts(load(source));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::string(4094, 'a'));
    EXPECT_EQ(texts[1], "\xC5\x81" "b");
}

TEST_F(Utf8Article, ReplacementsThatOutgrowTheLineContinueOnTheNext)
{
    // 2000 bad bytes become 6000 bytes of U+FFFD: nothing is lost.
    std::string source = std::string(2000, '\xFF') + "\n";
    std::string all;
    for (const std::string& t : run_texts(load(source)))
        all += t;
    std::string expected;
    for (int i = 0; i < 2000; i++)
        expected += kFffd;
    EXPECT_EQ(all, expected);
}

TEST_F(Utf8Article, BitmapTextDrawsLatin1CharactersAndMarksTheRest)
{
    char latin1[ART_TEXT_SIZE];
    EXPECT_STREQ(art_bitmap_text("caf\xC3\xA9 \xE6\x97\xA5", latin1), "caf\xE9 ?");
    textenc_set(TEXTENC_LATIN1);
    EXPECT_STREQ(art_bitmap_text("caf\xC3\xA9", latin1), "caf\xC3\xA9");
}

TEST_F(Utf8Article, ExportIsUtf8)
{
    Art* art = load("<#TITLE#>\xC5\x81\xC3\xB3\x64\xC5\xBA<#END#>\nx\xE9y\n");
    int number = art_export_text(art);
    ASSERT_GE(number, 0);
    EXPECT_EQ(read_text("fil_" + std::to_string(number) + ".txt"),
              "\xC5\x81\xC3\xB3\x64\xC5\xBA\nx" + kFffd + "y\n");
}

}  // namespace

namespace {

// Justified lines of a UTF-8 issue break at their limit where the Unicode
// line-breaking rules allow: a real Japanese face, 16 pixels an ideograph.
class Utf8Wrap : public Utf8Article {
protected:
    TtfEngine* engine = nullptr;

    void SetUp() override
    {
        Utf8Article::SetUp();
        for (const char* path : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            struct stat info;
            if (stat(path, &info) != 0)
                GTEST_SKIP() << path << " missing";
            // A copy: the reader follows no link out of the issue.
            ASSERT_TRUE(std::filesystem::copy_file(path, strrchr(path, '/') + 1));
        }
        engine = new TtfEngine();
        ttf_engine_init(engine);
        ttf_font_pool_add(engine, "DATA/fonts/ipag.ttf");
        ttf_font_pool_add(engine, "DATA/fonts/DejaVuSans.ttf");
        art_use_fonts(engine, font);
    }
    void TearDown() override
    {
        Utf8Article::TearDown();
        if (engine) {
            ttf_engine_done(engine);
            delete engine;
        }
    }

    // The lines' texts, '|' between lines.
    std::string lines_of(const Art* art)
    {
        std::string out;
        for (const ArtLine* line : oldest_first(art->lines)) {
            std::string text;
            for (const TextRun* run = line->runs; run; run = run->next)
                text += run->text;
            if (!text.empty())
                out += (out.empty() ? "" : "|") + text;
        }
        return out;
    }
};

TEST_F(Utf8Wrap, JustifiedLinesBreakWhereTheRulesAllow)
{
    struct {
        const char* source;
        const char* lines;
    } cases[] = {
        {"<#FACENAME:DATA/fonts/ipag.ttf#><#SIZE:12:12#><#JUSTIFY2#><#JLIMIT:48#>日本語は、とても\n", "日本語|は、と|ても"},
        // No break before the full stop: the second line keeps 本。 together.
        {"<#FACENAME:DATA/fonts/ipag.ttf#><#SIZE:12:12#><#JUSTIFY2#><#JLIMIT:32#>日本。語\n", "日|本。|語"},
        // Unjustified text is never broken, as in every issue.
        {"<#FACENAME:DATA/fonts/ipag.ttf#><#SIZE:12:12#><#JLIMIT:32#>日本。語\n", "日本。語"},
        // A break after a soft hyphen shows a hyphen; a no-break space holds.
        {"<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:12:12#><#JUSTIFY1#><#JLIMIT:70#>co\xC2\xADoperate\n",
         "co\xC2\xAD-|operate"},
        {"<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:12:12#><#JUSTIFY1#><#JLIMIT:70#>go 10\xC2\xA0km\n",
         "go|10\xC2\xA0km"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(load(c.source)), c.lines) << c.source;
}

TEST_F(Utf8Wrap, EveryBrokenLineIsStretchedToTheLimit)
{
    Art* art = load("<#FACENAME:DATA/fonts/ipag.ttf#><#SIZE:12:12#><#JUSTIFY2#><#JLIMIT:100#>日本語の文章は単語の間に空白を置かずに書きます\n");
    int lines = 0;
    for (const ArtLine* line : oldest_first(art->lines)) {
        if (!line->runs)
            continue;
        lines++;
        EXPECT_EQ(line->width, 100);
        EXPECT_EQ(line->x, 0);
    }
    EXPECT_GE(lines, 3);
}

}  // namespace

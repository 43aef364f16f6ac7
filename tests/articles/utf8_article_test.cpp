// Articles of a UTF-8 issue: bad bytes become U+FFFD, a long line is never
// cut inside a character, bitmap-font text draws the Latin-1 characters it
// has, and the export is UTF-8.
#include "support/art_fixture.h"

#include "articles/art_local.h"
#include "text/textenc.h"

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

// Line-break opportunities of UTF-8 text: the Unicode rules for ideographs
// and their punctuation, no-break and soft hyphen, and Thai word boundaries.
#include "support/case_name.h"

#include "text/linebreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BreakCase {
    const char* what;
    const char* text;
    const char* lines;    // the text cut at every opportunity, '|' between
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failed case by its name
// instead of its raw bytes.
void PrintTo(const BreakCase& c, std::ostream* out)
{
    *out << c.what;
}

const BreakCase kCases[] = {
    {"latin words", "two words here", "two |words |here"},
    {"between ideographs", "日本語", "日|本|語"},
    {"after ideographic punctuation, never before it", "私は、食べる。次", "私|は、|食|べ|る。|次"},
    {"no break before closing brackets", "「日本」語", "「日|本」|語"},
    {"no-break space holds", "100\xC2\xA0km away", "100\xC2\xA0km |away"},
    {"after a soft hyphen", "co\xC2\xADoperate", "co\xC2\xAD|operate"},
    {"thai between words", "ฉันกินกระจกได้", "ฉัน|กิน|กระจก|ได้"},
    {"thai beside latin", "ok ไปไหน", "ok |ไป|ไหน"},
};

class LineBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, FallWhereTheRulesSay)
{
    const BreakCase& c = GetParam();
    std::string text = c.text;
    std::string cut;
    size_t from = 0;
    // Each opportunity is the byte offset where the next line would begin: for "two words here", 4
    // and 10 give "two |words |".
    for (size_t at : linebreak_opportunities(text.data(), text.size())) {
        cut += text.substr(from, at - from) + "|";
        from = at;
    }
    // The rest after the last cut. An offset at the very end of the text would leave one '|' too
    // many and fail the comparison.
    cut += text.substr(from);
    EXPECT_EQ(cut, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBreaks, ::testing::ValuesIn(kCases), support::case_name<BreakCase>);

TEST(LineBreaks, BadUtf8HasNoOpportunities)
{
    // FF occurs in no UTF-8 sequence. One such byte withdraws even the break after the space, at
    // offset 2.
    EXPECT_TRUE(linebreak_opportunities("a b\xFF", 4).empty());
    EXPECT_TRUE(linebreak_opportunities("", 0).empty());
}

}  // namespace

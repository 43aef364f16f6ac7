// UTF-8 decoding (every bad sequence one U+FFFD), the clean-up of pieces cut
// inside a character, simple case folding, and the encoding declaration.
#include "text/textenc.h"
#include "text/utf8.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// firstInvalid is a byte offset into bytes, not a character count. When nothing is wrong it equals
// the length of bytes, as in "Orvane" with 6.
struct CleanCase {
    const char* what;
    std::string bytes;
    std::string clean;
    size_t firstInvalid;
};

// U+FFFD in UTF-8. It must stay above kCleanCases, whose strings are built from it at start-up in
// the order the file declares them.
const std::string kFffd = "\xEF\xBF\xBD";

// The number of replacements follows how far a sequence could still have been valid. E6 97 is a
// good start that was cut, so it gives one. ED A0 80 goes wrong at its second byte, so each of the
// three bytes gives its own. In the last row a genuine U+FFFD is valid input and must not be
// reported as an error.
const CleanCase kCleanCases[] = {
    {"ascii", "Orvane", "Orvane", 6},
    {"polish", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81\xC3\xB3\x64\xC5\xBA", 7},
    {"cjk and emoji", "\xE6\x97\xA5\xF0\x9F\x98\x80", "\xE6\x97\xA5\xF0\x9F\x98\x80", 7},
    {"latin1 byte", "caf\xE9!", "caf" + kFffd + "!", 3},
    {"stray continuation", "a\x80z", "a" + kFffd + "z", 1},
    {"overlong slash", "\xC0\xAF", kFffd + kFffd, 0},
    {"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd, 0},
    {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, 0},
    {"past unicode", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, 0},
    {"cut at the end", "ab\xE6\x97", "ab" + kFffd, 2},
    {"cut before ascii", "\xE6\x97z", kFffd + "z", 0},
    {"replacement itself", kFffd, kFffd, 3},
};

// GoogleTest finds this by argument lookup, so it has to sit in the namespace of CleanCase.
// Failures then show the case's name.
void PrintTo(const CleanCase& c, std::ostream* out)
{
    *out << c.what;
}

class Utf8Clean : public ::testing::TestWithParam<CleanCase> {};

TEST_P(Utf8Clean, ReplacesEachBadSequenceOnce)
{
    const CleanCase& c = GetParam();
    EXPECT_EQ(utf8_clean(c.bytes.data(), c.bytes.size()), c.clean);
    EXPECT_EQ(utf8_first_invalid(c.bytes.data(), c.bytes.size()), c.firstInvalid);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Clean, ::testing::ValuesIn(kCleanCases),
                         support::case_name<CleanCase>);

TEST(Utf8, CutTailIsOnlyAnUnfinishedCharacter)
{
    // tail is how many bytes at the end begin a character that more input could finish.
    // "ab\xE6\x97" waits for a third byte and gives 2. In "a\xE6z" the z has already broken the
    // sequence, and a lone 80 or C0 can never become valid, so these give 0.
    struct {
        std::string bytes;
        int tail;
    } cases[] = {
        {"abc", 0}, {"ab\xE6", 1}, {"ab\xE6\x97", 2}, {"ab\xE6\x97\xA5", 0},
        {"\xF0\x9F\x98", 3}, {"a\xE6z", 0}, {"a\x80", 0}, {"a\xC0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_cut_tail(c.bytes.data(), c.bytes.size()), c.tail) << c.bytes;
}

TEST(Utf8, EncodeDecodeRoundTrip)
{
    // The codes cover encodings of one to four bytes, up to 10FFFF, the last code point.
    for (unsigned code : {0x41u, 0xE9u, 0x141u, 0x3B1u, 0x65E5u, 0xFFFDu, 0x1F600u, 0x10FFFFu}) {
        char bytes[UTF8_MAX_BYTES];
        int n = utf8_encode(code, bytes);
        unsigned back = 0;
        // The decoder is given just the n bytes written, so it must manage without a terminator or
        // anything after them.
        EXPECT_EQ(utf8_decode((const unsigned char*)bytes, (size_t)n, &back), n);
        EXPECT_EQ(back, code);
    }
    char bytes[UTF8_MAX_BYTES];
    EXPECT_EQ(utf8_encode(0xD800, bytes), 3);   // a surrogate is written as U+FFFD
    EXPECT_EQ(std::string(bytes, 3), kFffd);
}

TEST(Utf8, SimpleCaseFoldingMatchesScriptsCaseInsensitively)
{
    struct {
        const char* upper;
        const char* lower;
    } cases[] = {
        {"\xC5\x81\xC3\x93\x44\xC5\xB9", "\xC5\x82\xC3\xB3\x64\xC5\xBA"},        // ŁÓDŹ łódź
        {"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91", "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // ΑΘΗΝΑ αθηνα
        {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},  // МОСКВА москва
        {"\xC4\x8C\xC5\x98", "\xC4\x8D\xC5\x99"},                                  // ČŘ čř
        {"\xCE\xA3", "\xCF\x82"},                                                  // Σ and final ς fold alike
    };
    // Both sides are folded, so the test does not depend on which form folding picks. Final sigma
    // needs this, as it is not the usual lower case of capital sigma.
    for (const auto& c : cases)
        EXPECT_EQ(utf8_fold_text(c.upper), utf8_fold_text(c.lower)) << c.upper;
    // Guards against a fold that makes different letters equal.
    EXPECT_NE(utf8_fold_text("\xCE\xB1"), utf8_fold_text("\xCE\xB2"));
}

TEST(Utf8, LengthCountsCharacters)
{
    EXPECT_EQ(utf8_length(""), 0);
    EXPECT_EQ(utf8_length("\xC5\x81\xC3\xB3\x64\xC5\xBA"), 4);
    // The stray byte counts as one character, matching the single U+FFFD that cleaning puts there.
    EXPECT_EQ(utf8_length("a\x80z"), 3);
}

// line is the 1-based line of the fault, or 0 when ok is 1.
struct DeclarationCase {
    const char* what;
    const char* text;
    TextEncoding encoding;
    int ok;
    int line;
};

const DeclarationCase kDeclarations[] = {
    {"utf8", "encoding = utf-8\n", TEXTENC_UTF8, 1, 0},
    {"spaced and upper case", "  Encoding=UTF-8 \r\n", TEXTENC_UTF8, 1, 0},
    {"comment first", "# ours\n\nencoding = utf8\n", TEXTENC_UTF8, 1, 0},
    {"byte order mark", "\xEF\xBB\xBF" "encoding = utf-8\n", TEXTENC_UTF8, 1, 0},
    {"latin1 said", "encoding = latin-1\n", TEXTENC_LATIN1, 1, 0},
    {"empty", "", TEXTENC_LATIN1, 1, 0},
    {"unknown encoding", "encoding = koi8-r\n", TEXTENC_LATIN1, 0, 1},
    {"unknown key", "\nlanguage = pl\n", TEXTENC_LATIN1, 0, 2},
    {"no equals", "utf-8\n", TEXTENC_LATIN1, 0, 1},
};

void PrintTo(const DeclarationCase& c, std::ostream* out)
{
    *out << c.what;
}

class Declaration : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(Declaration, ReadsTheEncoding)
{
    const DeclarationCase& c = GetParam();
    TextencDeclaration d = textenc_parse(c.text);
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.ok, c.ok) << d.message;
    EXPECT_EQ(d.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, Declaration, ::testing::ValuesIn(kDeclarations),
                         support::case_name<DeclarationCase>);

}  // namespace

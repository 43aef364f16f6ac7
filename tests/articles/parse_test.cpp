// Parser and layout with the bitmap font (8 x 16 cells): small articles and
// the lines, runs, rules, pictures and links they become.
#include "support/case_name.h"
#include "support/art_fixture.h"
#include "articles/art_local.h"

#include "articles/parse.h"

#include <map>
#include <random>

using namespace arttest;

namespace {

// One article and what it becomes. The name is used as the test's name, so it may hold only
// letters, digits and underscores and must not occur twice.
struct LayoutCase {
    const char* name;
    const char* source;
    // Each line is "x,y WIDTHxHEIGHT:" and then its runs as [text]@x,baseline/width. L marks a
    // line with a link, J a justified one, #n a run's link id and c a colour other than the
    // default. Lines stand in source order, and the end marker is left out.
    const char* lines;      // dump_lines
    // The lowest row in use plus 20; an article without content therefore has 20.
    int contentHeight;
};

// Must stay in the parameter type's namespace, where GoogleTest looks for it; otherwise a failure
// prints the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    support::print_case(c.name, os);
}

// GOTO with a signed x and a signed zero y stays in the line: "ab" ends at 16, +40 puts "cd" at
// 56, and the line's width 32 leaves out the gap. Any other form starts a new line, as +8:+10 does
// at 16 + 8 = 24, 10, with height 10 + 16 + 20 = 46. At a line end only y survives. After HLINE,
// text starts 24 rows below the top of the line holding it, whether or not text came before the
// rule.
const LayoutCase kLayoutCases[] = {
    {"Empty", "", "", 20},
    {"OneWord", "Hi\n", "0,0 16x16: [Hi]@0,16/16", 36},
    {"NoFinalLineFeed", "Hi", "0,0 16x16: [Hi]@0,16/16", 36},
    {"CrLfLikeLf", "Hi\r\nyo\r\n", "0,0 16x16: [Hi]@0,16/16 | 0,16 16x16: [yo]@0,32/16", 52},
    {"TextAfterCrIgnored", "Hi\rjunk\n", "0,0 16x16: [Hi]@0,16/16", 36},
    {"EmptyLineIsOneSpace", "\nA\n", "0,0 8x16: [ ]@0,16/8 | 0,16 8x16: [A]@0,32/8", 52},
    {"TabOnlyLineMovesDown", "\t\nA\n", "0,16 8x16: [A]@0,32/8", 52},
    {"TabIsEightSpaces", "a\tb\n", "0,0 80x16: [a        b]@0,16/80", 36},
    {"TabInTaggedLine", "<#BOLD#>\ta\n", "0,0 72x16: [        a]@0,16/72", 36},
    {"StyleOnlyLineTakesNoSpace", "<#BOLD#><#ITALIC#><#NBOLD#>\nA\n", "0,0 8x16: [A]@0,16/8", 36},
    {"LessThanIsText", "a<b <c\n", "0,0 48x16: [a<b <c]@0,16/48", 36},
    {"UnknownTagVanishes", "ab<#WHATEVER:1#>cd\n", "0,0 32x16: [ab]@0,16/16 [cd]@16,16/16", 36},
    {"EndOutsideHeaderIsUnknown", "a<#END#>b\n", "0,0 16x16: [a]@0,16/8 [b]@8,16/8", 36},
    {"Colour", "<#COLOR:FF00#>g<#COLOR:0x123456#>h\n",
     "0,0 16x16: [g]@0,16/8 cFF00 [h]@8,16/8 c123456", 36},
    {"TitleThenText", "<#TITLE#>My title<#END#>rest\n", "0,0 32x16: [rest]@0,16/32", 36},
    {"HeaderTextKeepsMarkup", "<#AUTHOR#>a<#b#> < #<#END#>x\n", "0,0 8x16: [x]@0,16/8", 36},
    {"HlineAlone", "<#HLINE#>\nA\n", "0,24 8x16: [A]@0,40/8", 60},
    {"HlineMidLine", "ab<#HLINE#>cd\n", "0,0 16x16: [ab]@0,16/16 | 0,24 16x16: [cd]@0,40/16", 60},
    {"GotoSideways", "ab<#GOTO:+40:0#>cd\n", "0,0 32x16: [ab]@0,16/16 [cd]@56,16/16", 36},
    {"GotoSidewaysPlusZero", "ab<#GOTO:+40:+0#>cd\n", "0,0 32x16: [ab]@0,16/16 [cd]@56,16/16",
     36},
    {"GotoSidewaysBack", "abcd<#GOTO:-16:-0#>x\n", "0,0 40x16: [abcd]@0,16/32 [x]@16,16/8", 36},
    {"GotoAbsoluteNewLine", "ab<#GOTO:40:0#>cd\n",
     "0,0 16x16: [ab]@0,16/16 | 40,0 16x16: [cd]@40,16/16", 36},
    {"GotoRelativeBoth", "ab<#GOTO:+8:+10#>cd\n",
     "0,0 16x16: [ab]@0,16/16 | 24,10 16x16: [cd]@24,26/16", 46},
    {"GotoAtLineEndKeepsOnlyY", "ab<#GOTO:100:50#>\nc\n",
     "0,0 16x16: [ab]@0,16/16 | 0,50 8x16: [c]@0,66/8", 86},
    {"LinkSpansLines", "<#LINK:ART:a.art#>one\ntwo<#ENDL#> three\n",
     "0,0 24x16 L: [one]@0,16/24 #0 | 0,16 72x16 L: [two]@0,32/24 #0 [ three]@24,32/48", 52},
    {"LinksShareIdsByExactText", "<#LINK:a#>x<#LINK:A#>y<#LINK:a#>z<#ENDL#>\n",
     "0,0 24x16 L: [x]@0,16/8 #0 [y]@8,16/8 #1 [z]@16,16/8 #0", 36},
    {"SizeRememberedForBitmap", "<#SIZE:30:40#><#BOLD#>Hi\n", "0,0 16x16: [Hi]@0,16/16", 36},
    {"SizeTwoAccepted", "<#SIZE:2:2#>a\n", "0,0 8x16: [a]@0,16/8", 36},
    {"FixedFaceNeedsNoEngine", "<#FACENAME::FIXED#>a\n", "0,0 8x16: [a]@0,16/8", 36},
};

class Layout : public ArtTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, LinesRunsAndHeight)
{
    const LayoutCase& c = GetParam();
    Art* art = load(c.source);
    EXPECT_EQ(dump_lines(art), c.lines);
    EXPECT_EQ(art->contentHeight, c.contentHeight);
    // The end marker is the newest line, one pixel at the content height.
    ASSERT_NE(art->lines, nullptr);
    EXPECT_EQ(art->lines->y, c.contentHeight);
    EXPECT_EQ(art->lines->width, 1);
    EXPECT_EQ(art->lines->height, 1);
    EXPECT_EQ(art->lines->runs, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bitmap, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rules are written as (x1,y1)-(x2,y2), while FLINE takes both x values first and then both y
// values.
struct RuleCase {
    const char* source;
    const char* rules;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    support::print_case(c.source, os);
}

// A sign makes a value relative to the pen. After "abc" the pen is at 24,0, so +1:-2:+3:-4 gives x
// 25 and 22, y 3 and -4. In the last case the pen is at 16,16: +0:+8 gives 16 and 24, +1 gives 17,
// and the unsigned 5 is taken as it stands. HLINE runs from 0 to the limit, 320 unless JLIMIT
// changes it, 4 rows below the line's top or below the text before it.
const RuleCase kRuleCases[] = {
    {"<#HLINE#>\n", "(0,4)-(320,4)"},
    {"ab<#HLINE#>cd\n", "(0,20)-(320,20)"},
    {"<#JLIMIT:100#><#HLINE#>\n", "(0,4)-(100,4)"},
    {"<#FLINE:1:2:3:4#>\n", "(1,3)-(2,4)"},
    {"abc<#FLINE:+1:-2:+3:-4#>\n", "(25,3)-(22,-4)"},
    {"x\nab<#FLINE:+0:+8:+1:5#>\n", "(16,17)-(24,5)"},
};

class Rules : public ArtTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rules, PlacedAtThePen)
{
    Art* art = load(GetParam().source);
    EXPECT_EQ(dump_rules(art), GetParam().rules);
}

// These cases have no name of their own, and a source text holds characters GoogleTest does not
// allow in one, so the name is made from it.
INSTANTIATE_TEST_SUITE_P(Bitmap, Rules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return support::test_name(info.param.source); });

struct ErrorCase {
    const char* source;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    support::print_case(c.source, os);
}

// The message tells where reading stopped: a field without its closing mark, a field that is no
// number, or a tag never closed. The form matters too: an unclosed GOTO:5:5 stops at the token, an
// unclosed GOTO:+5:0 at the tag. Header tags need their END in the same source line, and a
// carriage return ends that line as well. A font size of 1 is refused; the layout cases show 2
// accepted.
const ErrorCase kErrorCases[] = {
    {"<#TITLE#>no end\n", "Error in <#TITLE#> token !"},
    {"<#TITLE#>end on next line\n<#END#>\n", "Error in <#TITLE#> token !"},
    {"<#AUTHOR#>x<#END#\n", "Error in <#AUTHOR#> token !"},
    {"<#KEYWORDS#>x\r<#END#>\n", "Error in <#KEYWORDS#> token !"},
    {"<#FACENAME:abc\n", "Unexpected end of token !"},
    {"<#PICTURE:a.png\n", "Unexpected end of token !"},
    {"<#LINK:ART:a.art\n", "Unexpected end of token !"},
    {"<#PICLINK:a.png#>\n", "Unexpected end of token !"},
    {"<#PICLINK:a.png:b\n", "Unexpected end of token !"},
    {"<#PICLINK:a.png:b.png:c\n", "Unexpected end of token !"},
    {"<#FLINE:1:2#>\n", "Unexpected end of token !"},
    {"<#FLINE:1:2:3\n", "Unexpected end of token !"},
    {"<#FLINE:1:x:3:4#>\n", "Error inside token !"},
    {"<#FLINE:1:2:3:+#>\n", "Error inside token !"},
    {"<#SIZE:8#>\n", "Unexpected end of token !"},
    {"<#SIZE:q:8#>\n", "Error inside token !"},
    {"<#SIZE:8:q#>\n", "Error inside token !"},
    {"<#SIZE:1:16#>\n", "Fontsize -> Out of range !"},
    {"<#SIZE:8:1#>\n", "Fontsize -> Out of range !"},
    {"<#GOTO:5#>\n", "Unexpected end of token !"},
    {"<#GOTO:z:1#>\n", "Error inside token !"},
    {"<#GOTO:+z:1#>\n", "Error inside token !"},
    {"<#GOTO:1:-#>\n", "Error inside token !"},
    {"<#GOTO:5:5\n", "Unexpected end of token !"},
    {"<#COLOR:zz#>\n", "Error inside token !"},
    {"<#JLIMIT:1#>\n", "JLIMIT -> invalid value !"},
    {"<#JLIMIT:x#>\n", "Error inside token !"},
    {"<#SCROLL:1:1:1:2#>\n", "Unexpected value !"},
    {"<#SCROLL:x:1:1:1#>\n", "Unexpected value !"},
    {"<#SCROLL:1:1\n", "Unexpected value !"},
    {"<#BOLD\n", "Unexpected end of tag !"},
    {"text <#UNKNOWN", "Unexpected end of tag !"},
    {"<#GOTO:+5:0\n", "Unexpected end of tag !"},
};

class Errors : public ArtTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, StopWithTheParserMessage)
{
    std::string unit;
    EXPECT_EQ(load_error(GetParam().source, &unit), GetParam().message);
    // The stop also carries the name of the unit that raised it, which separates the parser's
    // errors from those of layout and picture loading.
    EXPECT_EQ(unit, "parse");
}

INSTANTIATE_TEST_SUITE_P(Bitmap, Errors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return support::test_name(info.param.source); });

TEST_F(ArtTest, MissingFileNamesThePath)
{
    Art* art = new Art();
    arts.push_back(art);
    try {
        art_load(art, "DATA/arts/nothere.art");
        // Reached only when art_load returns; a missing article has to leave it through the
        // exception.
        FAIL() << "no stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(fatal_unit_of(stop.text), "parse");
        std::string m = fatal_message_of(stop.text);
        // Only the beginning and the end of the message are compared, so the directory part of the
        // path may take any form.
        EXPECT_EQ(m.rfind("Cannot open ", 0), 0u) << m;
        EXPECT_NE(m.find("nothere.art file !"), std::string::npos) << m;
    }
}

TEST_F(ArtTest, UnknownFaceStopsInArt)
{
    std::string unit;
    EXPECT_EQ(load_error("<#FACENAME:nosuch.ttf#>x\n", &unit),
              "Specified font FACENAME cannot be preloaded [Not in colection!] !");
    // The parser accepts any face name; the stop comes from the unit that needs the font for the
    // "x".
    EXPECT_EQ(unit, "art");
}

TEST_F(ArtTest, FaceIsResolvedOnlyWhenTextIsLaidOut)
{
    // Selecting a missing face and going back to the bitmap font is harmless.
    Art* art = load("<#FACENAME:nosuch.ttf#><#BOLD#><#FACENAME::FIXED#>ok\n");
    EXPECT_EQ(dump_lines(art), "0,0 16x16: [ok]@0,16/16");
}

TEST_F(ArtTest, TitleCapturesStyleAtTheTag)
{
    Art* art = load("<#COLOR:123#><#AA_OFF#><#TITLE#>A <#b#> title<#END#>\n");
    ASSERT_NE(art->title, nullptr);
    // Markup inside a header is kept as plain text and does not act as a tag.
    EXPECT_STREQ(art->title, "A <#b#> title");
    // The number is hexadecimal even without 0x, and the title keeps the colour and antialias
    // setting in force where its tag stands.
    EXPECT_EQ(art->titleColour, 0x123u);
    EXPECT_EQ(art->titleAntialias, 0);
    // No face was chosen, so the title is left to the bitmap font.
    EXPECT_EQ(art->titleFace, nullptr);
    EXPECT_EQ(art->lines->next, nullptr);  // only the end marker
}

TEST_F(ArtTest, EmptyTitleSetsNothing)
{
    Art* art = load("<#TITLE#><#END#>\n");
    EXPECT_EQ(art->title, nullptr);
    // The initial value lies outside the 24-bit colours, so it cannot be taken for one set by an
    // article.
    EXPECT_EQ(art->titleColour, 0xFFFFFFFFu);
}

TEST_F(ArtTest, AntialiasKeysAreRecognisedByTheirLetters)
{
    Art* art = load("<#AA_OFFextra#>a<#AA_ONxyz#>b\n");
    // The list is newest first with the end marker at its head, so next is the last text line.
    // Runs within a line go from left to right.
    const TextRun* a = art->lines->next->runs;
    EXPECT_EQ(a->antialias, 0);
    EXPECT_EQ(a->next->antialias, 1);
}

TEST_F(ArtTest, ArticleSettings)
{
    // The four SCROLL switches are, in order, lines, pages, column step and page step.
    Art* art = load("<#COLUMNS#><#SCROLL:0:1:0:1#>x\n");
    EXPECT_EQ(art->columns, 1);
    EXPECT_EQ(art->scrollLines, 0);
    EXPECT_EQ(art->scrollPages, 1);
    EXPECT_EQ(art->columnStep, 0);
    EXPECT_EQ(art->pageStep, 1);
    // Only the switch characters count; what lies between is not examined.
    art = load("<#SCROLL:1x0y1z0#>x\n", "u.art");
    // The switches are every second character: "1x0y1z0" gives 1, 0, 1, 0, and x, y and z are
    // passed over.
    EXPECT_EQ(art->scrollLines, 1);
    EXPECT_EQ(art->scrollPages, 0);
    EXPECT_EQ(art->columnStep, 1);
    EXPECT_EQ(art->pageStep, 0);
    art = load("x\n", "v.art");
    EXPECT_EQ(art->columns, 0);
    // Without tags all four switches are on, hence the sum of 4.
    EXPECT_EQ(art->scrollLines + art->scrollPages + art->columnStep + art->pageStep, 4);
}

TEST_F(ArtTest, LongSourceLineIsReadInPieces)
{
    // 5000 characters: a 4095-character line and the 905 that follow.
    Art* art = load(std::string(5000, 'a') + "\n");
    // 4095 characters of 8 pixels make 32760: a line is not wrapped at the page's width. Fourteen
    // characters cover exactly the position and size.
    EXPECT_EQ(dump_lines(art).substr(0, 14), "0,0 32760x16: ");
    const ArtLine* second = art->lines->next;
    EXPECT_EQ(second->y, 16);
    // The remainder, 5000 - 4095 = 905, starts a line of its own 16 rows further down.
    EXPECT_EQ(strlen(second->runs->text), 905u);
}

TEST_F(ArtTest, TabExpansionIsCutAt4095)
{
    // 600 tabs would become 4800 spaces; the text stops at 4095 and the "x" behind them is lost.
    // The same article with a tag in front has to keep the same limit.
    Art* plain = load(std::string(600, '\t') + "x\n");
    EXPECT_EQ(strlen(plain->lines->next->runs->text), 4095u);
    Art* tagged = load("<#BOLD#>" + std::string(600, '\t') + "x\n", "u.art");
    EXPECT_EQ(strlen(tagged->lines->next->runs->text), 4095u);
}

// ---- Pictures ----------------------------------------------------------------------

TEST_F(ArtTest, PicturesAtThePenAndCachedOnce)
{
    write_png_fill("a.png", 10, 30, 0x00FF00);
    Art* art = load("ab<#PICTURE:DATA/pics/a.png#>c\n<#PICTURE:data/pics/A.PNG#>\n"
                    "<#PICTURE:DATA/pics/a.png#>\n");
    // The picture list is newest first; turned round, the indices below follow the source.
    std::vector<ArtPicture*> pics = oldest_first(art->pictures);
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_EQ(pics[0]->x, 16);
    EXPECT_EQ(pics[0]->y, 0);
    EXPECT_EQ(pics[1]->x, 0);
    // The first line is 16 rows high. The two picture lines after it add nothing, so the third
    // picture stands at y = 16 too.
    EXPECT_EQ(pics[1]->y, 16);
    EXPECT_EQ(pics[0]->isLink, 0);
    EXPECT_EQ(pics[0]->linkId, -1);
    // One cache entry (names compared without case) serves all three.
    EXPECT_EQ(oldest_first(art->pictureCache).size(), 1u);
    // Equal pointers show one set of pixels shared by the pictures, which is why a picture cannot
    // free its own.
    EXPECT_EQ(pics[0]->basePix, pics[2]->basePix);
    EXPECT_EQ(pics[1]->basePix, pics[2]->basePix);
    // A picture line with no text takes no space; the lowest picture sets the height.
    EXPECT_EQ(art->contentHeight, 16 + 30 + 20);
}

TEST_F(ArtTest, PicLinkFields)
{
    write_png_fill("a.png", 10, 10, 0x00FF00);
    write_png_fill("b.png", 10, 50, 0x0000FF);
    Art* art = load("<#PICLINK:a.png:x.art#>\n");
    ASSERT_NE(art->pictures, nullptr);
    // With two fields the second is the target, so there is no hover picture.
    EXPECT_EQ(art->pictures->hasHover, 0);
    EXPECT_EQ(art->pictures->alterPix, nullptr);
    EXPECT_EQ(art->pictures->isLink, 1);
    EXPECT_STREQ(art->linkTargets->text, "x.art");

    art = load("x<#PICLINK:a.png:b.png:ART:y.art:ALT:Why#>\n", "u.art");
    const ArtPicture* pic = art->pictures;
    // The "x" before it moves the pen by one 8-pixel cell.
    EXPECT_EQ(pic->x, 8);
    EXPECT_EQ(pic->hasHover, 1);
    EXPECT_EQ(pic->alterPix->height, 50);
    // Once picture and hover picture are taken, the rest is one target, colons included.
    EXPECT_STREQ(art->linkTargets->text, "ART:y.art:ALT:Why");
    // The taller hover picture reaches further down.
    EXPECT_EQ(art->contentHeight, 50 + 20);
}

TEST_F(ArtTest, TwoFieldPicLinkWithPrefixIsReadAsThree)
{
    // "a.png:ART:x.art" is picture a.png, hover picture "ART", target "x.art":
    // the hover picture cannot be loaded.
    write_png_fill("a.png", 10, 10, 0x00FF00);
    std::string unit;
    // Any message will do here, because the failure comes from loading the picture; the unit only
    // has to be something other than the parser.
    EXPECT_NE(load_error("<#PICLINK:a.png:ART:x.art#>\n", &unit), "");
    EXPECT_NE(unit, "parse");
}

// ---- Justification -----------------------------------------------------------------

struct JustifyCase {
    const char* name;
    const char* source;
    const char* lines;
    // One value per run for the first three runs of the line; entries left out of a case are zero.
    float letterExtra[3];
    float spaceExtra[3];
};

void PrintTo(const JustifyCase& c, std::ostream* os)
{
    support::print_case(c.name, os);
}

// Mode 1 widens spaces: "abc defghi" is 80 wide, so a limit of 90 gives its one space 10, while a
// single missing pixel is not shared out. Mode 2 widens the gaps between letters: "abcde" is 40
// wide, and 55 - 40 = 15 over 4 gaps is 3.75; a lone letter takes it all, 20 - 8 = 12. In the
// carry case 64 - 40 = 24 goes to "c d", as "ab" has no space. The mode lasts into the next source
// line: 320 - 16 = 304.
const JustifyCase kJustifyCases[] = {
    // Natural width 300 ("ab cd" ... ) ends 10 before a limit of 310.
    {"Mode1OneSpace", "<#JLIMIT:90#><#JUSTIFY1#>abc defghi\n",
     "0,0 90x16 J: [abc defghi]@0,16/90", {0}, {10}},
    {"Mode1EndsExactlyOneBefore", "<#JLIMIT:81#><#JUSTIFY1#>abc defghi\n",
     "0,0 80x16 J: [abc defghi]@0,16/80", {0}, {0}},
    {"Mode1ReachingLimitUnchanged", "<#JLIMIT:80#><#JUSTIFY1#>abc defghi\n",
     "0,0 80x16 J: [abc defghi]@0,16/80", {0}, {0}},
    {"Mode2OneCharacter", "<#JLIMIT:20#><#JUSTIFY2#>a\n", "0,0 20x16 J: [a]@0,16/20", {12}, {0}},
    {"Mode2Gaps", "<#JLIMIT:55#><#JUSTIFY2#>abcde\n", "0,0 55x16 J: [abcde]@0,16/55", {3.75f},
     {0}},
    // A run without spaces passes its share on to the next run.
    {"Mode1Carry", "<#JLIMIT:64#><#JUSTIFY1#>ab<#BOLD#>c d\n",
     "0,0 64x16 J: [ab]@0,16/16 [c d]@16,16/48", {0, 0}, {0, 24}},
    // Only the last streak of non-zero runs is stretched.
    {"LastStreakOnly", "<#JLIMIT:100#><#JUSTIFY1#>a b<#ENDJ#>cc<#JUSTIFY1#>d e\n",
     "0,0 100x16 J: [a b]@0,16/24 [cc]@24,16/16 [d e]@40,16/60", {0, 0, 0}, {0, 0, 36}},
    {"StreakEndingInPlainRunUnchanged", "<#JUSTIFY1#>a b<#ENDJ#>cc\n",
     "0,0 40x16 J: [a b]@0,16/24 [cc]@24,16/16", {0, 0}, {0, 0}},
    // A sideways gap inside the streak closes up (and its share is lost).
    {"GapCloses", "<#JLIMIT:100#><#JUSTIFY2#>ab<#GOTO:+20:0#>cd\n",
     "0,0 100x16 J: [ab]@0,16/30 [cd]@30,16/30", {14.769231f, 14.769231f}, {0, 0}},
    {"PlainLineMode", "<#JUSTIFY2#>\nab\n", "0,0 320x16 J: [ab]@0,16/320", {304}, {0}},
};

class Justify : public ArtTest, public ::testing::WithParamInterface<JustifyCase> {};

TEST_P(Justify, StretchesTheLastStreak)
{
    const JustifyCase& c = GetParam();
    Art* art = load(c.source);
    EXPECT_EQ(dump_lines(art), c.lines);
    int i = 0;
    // Runs after the third are not compared, so a longer case would need larger arrays.
    for (const TextRun* run = art->lines->next->runs; run && i < 3; run = run->next, i++) {
        // Compares within a few units in the last place, so a rounded decimal such as 14.769231f
        // can stand for a quotient.
        EXPECT_FLOAT_EQ(run->letterExtra, c.letterExtra[i]) << "run " << i;
        EXPECT_FLOAT_EQ(run->spaceExtra, c.spaceExtra[i]) << "run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmap, Justify, ::testing::ValuesIn(kJustifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- LinksTable --------------------------------------------------------------------

TEST_F(ArtTest, LinksTableRegionsSortedByYThenX)
{
    write_png_fill("a.png", 10, 20, 0x00FF00);
    // The source order differs from the order on the page: the last line jumps back up to y = 2,
    // so its link is the first in the table although its id is the highest.
    Art* art = load("<#GOTO:50:10#><#PICLINK:a.png:a.png:ART:p#>\n"
                    "<#GOTO:0:10#><#LINK:ART:t#>xy<#ENDL#>\n"
                    "<#GOTO:0:2#>ab<#LINK:ART:u#>cd\n");
    const LinksTable& t = art->linksTable;
    // ASSERT, because the entries below are read by index.
    ASSERT_EQ(t.count, 3);
    // The run "cd" at baseline 18 spans 6 .. 18; "xy" has baseline 26.
    EXPECT_EQ(t.entries[0].y, 6);
    EXPECT_EQ(t.entries[0].x, 16);
    EXPECT_EQ(t.entries[0].width, 16);
    EXPECT_EQ(t.entries[0].height, 12);
    EXPECT_EQ(t.entries[1].y, 10);   // picture at (50, 10)
    EXPECT_EQ(t.entries[1].x, 50);
    EXPECT_EQ(t.entries[1].width, 10);
    EXPECT_EQ(t.entries[1].height, 20);
    // The line "xy" starts at 10, its baseline is 26, and 26 - 12 = 14.
    EXPECT_EQ(t.entries[2].y, 14);
    // The argument is a place in the sorted table, the result an id given by first use. The
    // picture's target has id 0 and "ART:t" has 1, and they stand at places 1 and 2.
    EXPECT_EQ(art_link_id_at(art, 1), 0);
    EXPECT_EQ(art_link_id_at(art, 2), 1);
    EXPECT_EQ(art_link_id_at(art, 0), 2);
    // A place outside the table, after its end or negative, gives -1.
    EXPECT_EQ(art_link_id_at(art, 3), -1);
    EXPECT_EQ(art_link_id_at(art, -1), -1);
}

// Ids follow first use, equal texts share one (letter case counts), the
// target list stays newest first, and a hover by id finds its text; the same
// after the Art is freed and loaded again.
TEST_F(ArtTest, LinkIdsFollowFirstUse)
{
    // The fixed seed repeats the same targets in each run, so a failure can be reproduced.
    std::mt19937 random(9);
    const char* const stems[] = {"ART:a", "art:A", "ART:a:ALT:x", "PAN:1", "MSX:2", ""};
    std::string text;
    std::vector<std::string> uses;
    for (int i = 0; i < 3000; i++) {
        // Six stems with 400 numbers allow at most 2400 texts, so 3000 uses are certain to repeat
        // some. "ART:a" and "art:A" differ only in case and must get separate ids.
        std::string target = std::string(stems[random() % 6]) + std::to_string(random() % 400);
        uses.push_back(target);
        text += "<#LINK:" + target + "#>x<#ENDL#>" + (i % 3 == 0 ? "\n" : "");
    }
    text += "\n";
    Art* art = load(text);
    // The second round works on the article loaded again at the end of the first, and ids must
    // start from 0 once more.
    for (int round = 0; round < 2; round++) {
        std::map<std::string, int> literal;
        std::vector<std::string> newestFirst;
        // Rebuilds the expected ids apart from the reader: a new text gets the number of texts
        // known so far, a repeated one changes nothing and is not listed again.
        for (const std::string& use : uses)
            if (literal.emplace(use, (int)literal.size()).second)
                newestFirst.insert(newestFirst.begin(), use);
        std::vector<std::string> listed;
        for (const LinkTarget* t = art->linkTargets; t; t = t->next) {
            listed.push_back(t->text);
            ASSERT_EQ(t->linkId, literal[t->text]) << t->text;
        }
        // Comparing the whole lists also finds targets that are missing, surplus or listed twice.
        EXPECT_EQ(listed, newestFirst);
        for (const auto& entry : literal) {
            art_hover_link(art, entry.second);
            ASSERT_STREQ(art_hovered_target(art), entry.first.c_str());
            ASSERT_EQ(art_link_id(art, entry.first.c_str()), entry.second);
        }
        // One past the highest id: no target has it, so the hover must name none.
        art_hover_link(art, (int)literal.size());
        EXPECT_EQ(art_hovered_target(art), nullptr);
        // art_free empties the Art but leaves the structure itself in place, so the same one can
        // be loaded again.
        art_free(art);
        art_load(art, "DATA/arts/t.art");
    }
}

TEST_F(ArtTest, LinksTableTextBeforePictureAtEqualY)
{
    write_png_fill("a.png", 10, 20, 0x00FF00);
    // The text's baseline is 22, so its region starts at y = 10 as the picture does.
    Art* same = load("<#GOTO:40:10#><#PICLINK:a.png:p#>\n<#GOTO:0:6#><#LINK:t#>x\n");
    ASSERT_EQ(same->linksTable.count, 2);
    EXPECT_EQ(same->linksTable.entries[0].y, 10);
    // The x values tell the two entries apart: the text stands at 0, the picture at 40.
    EXPECT_EQ(same->linksTable.entries[0].x, 0);
    EXPECT_EQ(same->linksTable.entries[1].x, 40);
}

TEST_F(ArtTest, LinksTableHolds8190Regions)
{
    std::string text;
    // All these links share one target and one id, yet each piece of linked text takes a region of
    // its own: the limit counts regions, not targets.
    for (int i = 0; i < 8190; i++)
        text += "<#LINK:x#>a\n";
    EXPECT_EQ(load(text)->linksTable.count, 8190);
    std::string unit;
    // The 8191st region stops the load with a message; it is not dropped.
    EXPECT_EQ(load_error(text + "<#LINK:x#>a\n", &unit), "LinksTable overload !");
    EXPECT_EQ(unit, "art");
}

TEST_F(ArtTest, FreeEmptiesEverything)
{
    write_png_fill("a.png", 4, 4, 0xFF);
    // Fills the title, the picture cache, the link targets and the lists of lines, pictures and
    // rules, so the null pointers below come from art_free and not from an article that had none.
    Art* art = load("<#TITLE#>t<#END#><#LINK:a#>x<#PICLINK:a.png:a#><#HLINE#>\n");
    art_free(art);
    // The Art itself is still valid after art_free, and its fields may be read.
    EXPECT_EQ(art->title, nullptr);
    EXPECT_EQ(art->lines, nullptr);
    EXPECT_EQ(art->pictures, nullptr);
    EXPECT_EQ(art->pictureCache, nullptr);
    EXPECT_EQ(art->linkTargets, nullptr);
    EXPECT_EQ(art->rules, nullptr);
    EXPECT_EQ(art->fontCache, nullptr);
}

}  // namespace

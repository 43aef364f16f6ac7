// The place the reader keeps in resume.cfg: the file's text read and
// written, and the running magazine that writes it when the article changes
// and at its end, and opens it at the next start (or the front page when the
// place is gone or the file is not a place).
#include "shell/resume.h"

#include "support/case_name.h"
#include "support/view_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using namespace view_harness;

// An x that falls on a link's text. Paired with line_row(2) it clicks the index's first link, the
// one to other.art.
const int kLinkX = 16 + 10;

// The exact text resume_format must give: four lines in this order, each with its line end,
// view[0] before view[1] on the scroll line.
const char kPlace[] = "article DATA/arts/other.art\nscroll 400 -100000000\nlink 2\npanel 1\n";

// Reading goes into a second, zeroed struct, so the values compared at the end can only have come
// from the text.
TEST(ResumeFile, AFormattedPlaceReadsBack)
{
    ResumePlace place = {};
    strcpy(place.article, "DATA/arts/other.art");
    place.view[0] = 400;
    place.view[1] = -100000000;
    place.selection = 2;
    place.panel = 1;
    std::string text = resume_format(place);
    EXPECT_EQ(text, kPlace);
    ResumePlace read = {};
    ASSERT_EQ(resume_parse(text.data(), text.size(), &read), 1);
    EXPECT_STREQ(read.article, "DATA/arts/other.art");
    EXPECT_EQ(read.view[0], 400);
    EXPECT_EQ(read.view[1], -100000000);
    EXPECT_EQ(read.selection, 2);
    EXPECT_EQ(read.panel, 1);
}

// One text for resume_parse and the result it must return.
struct Text {
    const char* what;
    const char* text;
    int place;   // 1: a place, 0: not one
};
// GoogleTest finds this overload by the argument's type and prints the case's words in a failure
// message instead of the struct's raw bytes.
void PrintTo(const Text& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

// A refused row spoils the four-line form in one way, so a failure points at one rule. The limits
// are tested next to their edge: 2147483648 is one more than a 32-bit int holds, and link -1
// (nothing selected) passes where -2 does not.
const Text kTexts[] = {
    {"the lines in another order", "panel 0\nlink 0\nscroll 16 0\narticle DATA/arts/a b.art\n", 1},
    {"negative scroll numbers", "article A\nscroll -5 -7\nlink 0\npanel 0\n", 1},
    {"empty", "", 0},
    {"no line end at the end", "article A\nscroll 0 0\nlink 0\npanel 0", 0},
    {"a line missing", "article A\nscroll 0 0\nlink 0\n", 0},
    {"a line twice", "article A\nscroll 0 0\nlink 0\npanel 0\npanel 0\n", 0},
    {"an unknown line", "article A\nscroll 0 0\nlink 0\npanel 0\npage 3\n", 0},
    {"an empty line", "article A\n\nscroll 0 0\nlink 0\npanel 0\n", 0},
    {"carriage returns", "article A\r\nscroll 0 0\r\nlink 0\r\npanel 0\r\n", 0},
    {"an empty article name", "article \nscroll 0 0\nlink 0\npanel 0\n", 0},
    {"a control character in the name", "article A\tB\nscroll 0 0\nlink 0\npanel 0\n", 0},
    {"one scroll number", "article A\nscroll 0\nlink 0\npanel 0\n", 0},
    {"three scroll numbers", "article A\nscroll 0 0 0\nlink 0\npanel 0\n", 0},
    {"two spaces", "article A\nscroll 0  0\nlink 0\npanel 0\n", 0},
    {"a letter in a number", "article A\nscroll 1x 0\nlink 0\npanel 0\n", 0},
    {"a lone minus", "article A\nscroll - 0\nlink 0\npanel 0\n", 0},
    {"past the int range", "article A\nscroll 2147483648 0\nlink 0\npanel 0\n", 0},
    {"no link selected", "article A\nscroll 0 0\nlink -1\npanel 0\n", 1},
    {"a negative link", "article A\nscroll 0 0\nlink -2\npanel 0\n", 0},
    {"a negative panel", "article A\nscroll 0 0\nlink 0\npanel -1\n", 0},
    {"a zero byte", "article A\nscroll 0 0\nlink 0\npanel 0\0\n", 0},
};

class ResumeText : public ::testing::TestWithParam<Text> {};

TEST_P(ResumeText, IsAPlaceOnlyWhenWhole)
{
    const Text& c = GetParam();
    size_t size = strlen(c.text);
    // strlen stops at the zero byte inside this row, giving 35; the 2 more take in the zero and
    // the line end after it. Without them the text would be refused only for its missing line end,
    // and the zero byte would go untested. The row is found by its words, so both places must
    // change together.
    if (!strcmp(c.what, "a zero byte"))
        size += 2;
    ResumePlace place = {};
    // A marker to show that a refused text leaves the caller's struct alone.
    strcpy(place.article, "unchanged");
    EXPECT_EQ(resume_parse(c.text, size, &place), c.place);
    if (!c.place) {
        EXPECT_STREQ(place.article, "unchanged") << "a text that is not a place changes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ResumeText, ::testing::ValuesIn(kTexts), support::case_name<Text>);

// RESUME_NAME_SIZE letters leave no room for the terminating zero, so this is the shortest name
// that must be refused.
TEST(ResumeFile, ANameAsLongAsTheBufferIsRefused)
{
    std::string text = "article " + std::string(RESUME_NAME_SIZE, 'a') + "\nscroll 0 0\nlink 0\npanel 0\n";
    ResumePlace place;
    EXPECT_EQ(resume_parse(text.data(), text.size(), &place), 0);
}

// ---- The running magazine ------------------------------------------------------

// The index: 60 numbered lines (three pages of 25 in the band of 400 rows),
// links to other.art on lines 2, 7 ... 57; other.art 80 lines (links back
// on 1, 30 and 35).
class Resume : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        std::vector<std::pair<int, std::string>> links;
        for (int i = 2; i < 60; i += 5)
            links.push_back({i, "ART:DATA/arts/other.art"});
        write_text("index.art", numbered_article(60, links));
        write_text("other.art", numbered_article(80, {{1, "ART:DATA/arts/index.art"}, {30, "ART:DATA/arts/index.art"},
                                                      {35, "ART:DATA/arts/index.art"}}));
        // The first switch opens the kept place at the start, the second writes it;
        // FromTheStart... below turns off only the first.
        magazine_set_resume(1, 1);
    }
    void TearDown() override
    {
        ReaderTest::TearDown();
        // The switches outlive the fixture, so they go back to off for the tests that run next in
        // the same process.
        magazine_set_resume(0, 0);
    }

    std::string kept() { return support::read_text("resume.cfg"); }
};

TEST_F(Resume, ThePlaceIsKeptAtEachArticleAndAtTheEndAndOpenedNextTime)
{
    start();
    click(kLinkX, line_row(2));
    ASSERT_STREQ(magazine.article_name, "DATA/arts/other.art");
    EXPECT_EQ(kept(), "article DATA/arts/other.art\nscroll 0 0\nlink 0\npanel 0\n")
        << "written when the article changed";
    // A page of 400 rows and a line of 16 make 416, which is no page stop: a place rounded to
    // whole pages would show up here.
    hold(SLOT_PAGE_DOWN);
    hold(SLOT_LINE_DOWN);
    ASSERT_EQ(scroll(), 416);
    sleep_pointer();
    key(SLOT_NEXT_LINK);
    int selection = magazine.link_selection;
    // Above 0, so that the selection found after the next start cannot be mistaken for the default
    // one.
    ASSERT_GT(selection, 0);
    stop();
    EXPECT_EQ(kept(), "article DATA/arts/other.art\nscroll 416 0\nlink " + std::to_string(selection) +
                          "\npanel 0\n");

    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/other.art");
    EXPECT_EQ(scroll(), 416) << "the page as line scrolling left it";
    EXPECT_EQ(magazine.link_selection, selection);
    EXPECT_STREQ(magazine.saying, "Continue reading");
    // The front page is put behind the resumed article, which gives the back key somewhere to go
    // although no link was followed in this run.
    ASSERT_EQ(magazine.stack_depth, 1);
    tap(SLOT_BACK);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art") << "back goes to the front page";
    EXPECT_EQ(scroll(), 0);
    EXPECT_EQ(kept(), "article DATA/arts/index.art\nscroll 0 0\nlink 0\npanel 0\n");
}

TEST_F(Resume, TheFrontPageKeepsItsOwnPageToo)
{
    start();
    hold(SLOT_PAGE_DOWN);
    ASSERT_EQ(scroll(), 400);
    stop();
    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
    EXPECT_EQ(scroll(), 400);
    EXPECT_EQ(magazine.stack_depth, 0) << "nothing lies behind the front page";
    EXPECT_STREQ(magazine.saying, "Continue reading");
    // Back from 400 to 0. The file from the earlier run must now be overwritten with the top, or
    // the next start would return to the old page.
    hold(SLOT_PAGE_UP);
    stop();
    EXPECT_EQ(kept(), "article DATA/arts/index.art\nscroll 0 0\nlink 0\npanel 0\n");
    start();
    EXPECT_STREQ(magazine.saying, "") << "at the top of the front page there is nothing to continue";
}

TEST_F(Resume, TheTopOfTheFrontPageLeavesNoFile)
{
    start();
    stop();
    struct stat info;
    // lstat looks at the name itself, so even a dangling link there would count as a file left
    // behind.
    EXPECT_NE(lstat("resume.cfg", &info), 0);
}

TEST_F(Resume, BothColumnsOfATwoColumnArticleComeBack)
{
    write_text("other.art", numbered_article(200, {}, "<#COLUMNS#><#SCROLL:1:1:0:1#>"));
    start();
    click(kLinkX, line_row(2));
    ASSERT_STREQ(magazine.article_name, "DATA/arts/other.art");
    hold(SLOT_PAGE_DOWN);
    hold(SLOT_LINE_DOWN);
    int view[2];
    art_get_scroll(magazine.article, view);
    // The right column's position is held negated, so -view[1] is the row it starts from. It must
    // lie below the left column's; in the file written further down, 16 and -16 give the same row
    // for both and the place is refused.
    ASSERT_GT(-view[1], view[0]) << "the right column goes on below the left";
    stop();
    start();
    int again[2];
    art_get_scroll(magazine.article, again);
    EXPECT_EQ(again[0], view[0]);
    EXPECT_EQ(again[1], view[1]);
    stop();

    // A right column that repeats the left one is no place.
    write_text("resume.cfg", "article DATA/arts/other.art\nscroll 16 -16\nlink 0\npanel 0\n");
    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
}

TEST_F(Resume, TheOtherPanelIsOpenedWithItsPage)
{
    write_text("panels.txt", "DATA/panels/main.txt\nDATA/panels/second.txt\n");
    // The second panel's band is 200 rows: other page stops.
    write_text("second.txt", "DATA/panels/panel.png\n40\n240\n16\n0\n0\n0\n0\n");
    // 600 is three pages of this panel's 200-row band but lies between the stops 400 and 800 of
    // the first panel's.
    write_text("resume.cfg", "article DATA/arts/other.art\nscroll 600 -100000000\nlink 0\npanel 1\n");
    start();
    EXPECT_EQ(magazine.current_panel_index, 1);
    EXPECT_EQ(magazine.current_panel, magazine.panels[1]);
    EXPECT_STREQ(magazine.article_name, "DATA/arts/other.art");
    EXPECT_EQ(scroll(), 600);
}

TEST_F(Resume, FromTheStartTheFileIsReadNotButWrittenAtTheEnd)
{
    write_text("resume.cfg", "article DATA/arts/other.art\nscroll 400 0\nlink 0\npanel 0\n");
    // Replaces the setting made in SetUp, and has to come before start(), which is when the file
    // would be read.
    magazine_set_resume(0, 1);
    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
    EXPECT_EQ(scroll(), 0);
    hold(SLOT_PAGE_DOWN);
    stop();
    EXPECT_EQ(kept(), "article DATA/arts/index.art\nscroll 400 0\nlink 0\npanel 0\n");
}

struct Gone {
    const char* what;
    const char* file;
};
void PrintTo(const Gone& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

// The first five are well-formed texts that fail only against the issue itself: other.art, for
// instance, has 80 lines of 16 rows, 1280 in all, so scroll 100000 is past its end. The last two
// already fail as text.
const Gone kGone[] = {
    {"an article the issue lost", "article DATA/arts/gone.art\nscroll 0 0\nlink 0\npanel 0\n"},
    {"an article that does not parse", "article DATA/arts/broken.art\nscroll 0 0\nlink 0\npanel 0\n"},
    {"a page past the end", "article DATA/arts/other.art\nscroll 100000 -100000000\nlink 0\npanel 0\n"},
    {"a page before the start", "article DATA/arts/other.art\nscroll -16 -100000000\nlink 0\npanel 0\n"},
    {"a panel the issue lost", "article DATA/arts/other.art\nscroll 0 0\nlink 0\npanel 3\n"},
    {"a damaged file", "article DATA/arts/other.art\nscr\x01ll 0 0\n"},
    {"a file of other bytes", "\x89PNG\r\n\x1a\n"},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one Resume has.
class ResumeGone : public Resume, public ::testing::WithParamInterface<Gone> {};

TEST_P(ResumeGone, StartsAtTheFrontPageSayingNothing)
{
    // The tag is never closed, so this article exists but cannot be parsed.
    write_text("broken.art", "text <#COLOR:FF0000 left open\n");
    write_text("resume.cfg", GetParam().file);
    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
    EXPECT_EQ(scroll(), 0);
    EXPECT_EQ(magazine.stack_depth, 0);
    // Panel, scroll and stack are all checked because a refused place must not be applied in part.
    EXPECT_EQ(magazine.current_panel_index, 0);
    EXPECT_STREQ(magazine.saying, "");
}

INSTANTIATE_TEST_SUITE_P(Places, ResumeGone, ::testing::ValuesIn(kGone), support::case_name<Gone>);

TEST_F(Resume, APlantedLinkIsNotReadAndIsReplacedNotFollowed)
{
    // A valid place, so following the link would visibly open other.art at 400.
    write_text("elsewhere.txt", "article DATA/arts/other.art\nscroll 400 0\nlink 0\npanel 0\n");
    ASSERT_EQ(symlink("elsewhere.txt", "resume.cfg"), 0);
    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art") << "a link at the name is no place";
    // Leaves the top of the front page, so that there is a place to write at the end.
    hold(SLOT_PAGE_DOWN);
    stop();
    struct stat info;
    ASSERT_EQ(lstat("resume.cfg", &info), 0);
    // The link itself has given way to a regular file, and the text it pointed to is unchanged.
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(support::read_text("elsewhere.txt"), "article DATA/arts/other.art\nscroll 400 0\nlink 0\npanel 0\n");
}

TEST_F(Resume, APipeAtTheNameDoesNotHoldTheStart)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so start()
    // returning at all is half of the test.
    ASSERT_EQ(mkfifo("resume.cfg", 0600), 0);
    start();
    EXPECT_STREQ(magazine.article_name, "DATA/arts/index.art");
}

}  // namespace

// The article view with the bitmap font: page stops (against a direct
// reading of the procedure), scroll moves in one and two columns, the scroll
// fraction, hover and drawing, the caption and link selection.
#include "support/case_name.h"
#include "support/art_fixture.h"
#include "articles/art_local.h"

#include <algorithm>
#include <map>
#include <random>

using namespace arttest;

namespace {

// The page-stop procedure read literally: every step a pass over all lines.
std::vector<int> literal_page_stops(const Art* art, int V)
{
    // The list order is kept, but the result does not depend on it: the steps below take minimums
    // and maximums over all lines.
    std::vector<const ArtLine*> lines;
    for (const ArtLine* l = art->lines; l; l = l->next)
        lines.push_back(l);
    // A line is marked once it has fitted whole on some page, and from then on it no longer asks
    // for another stop.
    std::vector<char> placed(lines.size(), 0);
    // Takes a negated position and moves it back to the top of the earliest-starting line that
    // this position cuts. For position 63 and a line at 48 to 64, top is -15 and the bottom edge
    // is 1, so m becomes 15 and -63 turns into -48. A position that cuts no line comes back
    // unchanged.
    auto align_top = [&](int off) {
        int m = 0;
        for (const ArtLine* l : lines) {
            int top = l->y + off;
            if (top < 0 && top + l->height > 0)
                m = std::max(m, -top);
        }
        return off + m;
    };
    std::vector<int> stops;
    int s = 0;
    for (;;) {
        stops.push_back(s);
        // A list that reaches this length counts as an overload and is replaced by {-1}. This also
        // ends the loop when a line taller than V keeps sending s back to the same top.
        if (stops.size() == ART_MAX_PAGE_STOPS)
            return {-1};
        for (size_t i = 0; i < lines.size(); i++) {
            int top = lines[i]->y - s, bottom = lines[i]->y + lines[i]->height - s;
            if (!placed[i] && top >= 0 && bottom <= V)
                placed[i] = 1;
        }
        // Finds the smallest bottom edge beyond the view among the lines not yet placed, which is
        // the next line to be shown whole. With ten 16-pixel lines, s = 0 and V = 50, the lines at
        // 0, 16 and 32 are placed and the line at 48 gives m = 64.
        int m = 0;
        bool found = false;
        for (size_t i = 0; i < lines.size(); i++) {
            int bottom = lines[i]->y + lines[i]->height - s;
            if (!placed[i] && bottom > V && (!found || bottom < m)) {
                m = bottom;
                found = true;
            }
        }
        if (!found)
            return stops;
        // The last pixel row of that line becomes the trial top, so the line itself is cut there
        // and align_top pulls the page back to its start: 0 + 64 - 1 = 63, then 48. When a taller
        // line is cut at the same row, its earlier top wins.
        int t = s + m - 1;
        s = -align_top(-t);
    }
}

// Fixture for the view tests. It owns one pixel buffer that attach replaces and TearDown frees, so
// a test should render only the article it attached last.
class View : public ArtTest {
protected:
    Pix pix = {};

    void TearDown() override
    {
        if (pix.block)
            pix_free(&pix);
        ArtTest::TearDown();
    }

    // Replaces the buffer, so the pixels of the previous view are gone afterwards. art_set_view
    // computes the page stops for the new height, and a test that needs other stops attaches again
    // with another height.
    void attach(Art* art, int height, int width = 640)
    {
        if (pix.block)
            pix_free(&pix);
        pix_alloc(&pix, width, height);
        art_set_view(art, &pix);
    }

    // Ten bitmap lines "a" at y = 0, 16, ... 144; end marker at 180.
    Art* ten_lines(bool columns = false)
    {
        std::string text = columns ? "<#COLUMNS#>" : "";
        for (int i = 0; i < 10; i++)
            text += "a\n";
        return load(text);
    }

    // The width is also the row stride, and there is no bounds check: x and y have to lie inside
    // the attached view.
    uint32_t at(int x, int y) const { return pix.pixels[y * pix.width + x]; }

    // Rendering leaves the background as it is, so a test that draws twice has to clear in between
    // or it would read pixels of the earlier drawing.
    void clear() { memset(pix.pixels, 0, sizeof(uint32_t) * (size_t)pix.width * (size_t)pix.height); }
};

// A view of 50 holds three whole lines (48 pixels), so the stops are 48 apart. In a view of 300
// everything fits, end marker included. In a view of 16 each line is a page and the end marker at
// 180 needs one more stop.
TEST_F(View, PageStopsNeverStartInsideALine)
{
    Art* art = ten_lines();
    attach(art, 50);
    EXPECT_EQ(dump_stops(art), "0 48 96 144");
    attach(art, 300);
    EXPECT_EQ(dump_stops(art), "0");
    attach(art, 16);
    EXPECT_EQ(dump_stops(art), "0 16 32 48 64 80 96 112 128 144 180");
}

TEST_F(View, PageStopsFollowTheTallestCutLine)
{
    // Lines 0..300, 300..600, 600..900: the issue's three-page article.
    Art* art = load("");
    // Each line exactly fills the view of 300, which shows that a bottom edge equal to the view
    // height still fits.
    art_add_line(art, make_line(0, 0, 10, 300));
    art_add_line(art, make_line(0, 300, 10, 300));
    art_add_line(art, make_line(0, 600, 10, 300));
    attach(art, 300);
    EXPECT_EQ(dump_stops(art), "0 300 600");
    // A short line overlapping a tall one: the page starts at the tall line's top.
    Art* overlap = load("", "u.art");
    // The lines cover 40 to 90 and 60 to 70. Neither fits in 65 rows from 0, and the smaller
    // bottom edge, 70, gives the trial top 69. Both lines are cut there, and the taller one starts
    // earlier, so the stop is 40 and not 60.
    art_add_line(overlap, make_line(0, 40, 10, 50));
    art_add_line(overlap, make_line(0, 60, 10, 10));
    attach(overlap, 65);
    EXPECT_EQ(dump_stops(overlap), "0 40");
}

TEST_F(View, PageStopsMatchTheLiteralProcedure)
{
    // The fixed seed makes every run use the same articles, so a trial number in a failure message
    // can be reproduced.
    std::mt19937 random(5);
    for (int trial = 0; trial < 300; trial++) {
        Art* art = load("", ("r" + std::to_string(trial) + ".art").c_str());
        int V = 20 + (int)(random() % 300);
        int count = 1 + (int)(random() % 120);
        int spread = 1 + (int)(random() % 4000);
        for (int i = 0; i < count; i++) {
            // Heights run from 1 to V, so any line can be shown whole. A taller one would stop the
            // stop list from advancing and end in the fatal overload instead of a comparison.
            int h = 1 + (int)(random() % (unsigned)V);
            art_add_line(art, make_line(0, (int)(random() % (unsigned)spread), 8, h));
        }
        attach(art, V);
        std::vector<int> mine(art->pageStops, art->pageStops + art->pageStopCount);
        ASSERT_EQ(mine, literal_page_stops(art, V)) << "trial " << trial << " V " << V;
        art_free(art);
    }
}

TEST_F(View, LineTallerThanTheViewOverloadsTheStops)
{
    // The text line is 16 pixels high and the view 10. The trial top is 0 + 16 - 1 = 15, which
    // cuts the line and goes back to 0, so the stops never advance and the limit on their number
    // is hit.
    Art* art = load("a\n");
    Pix small = {};
    pix_alloc(&small, 640, 10);
    try {
        art_set_view(art, &small);
        // Reached only if art_set_view returns normally. ADD_FAILURE records the failure without
        // leaving the test, so the buffer is still freed below.
        ADD_FAILURE() << "no stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(fatal_message_of(stop.text), "Max lines overload !");
        EXPECT_EQ(fatal_unit_of(stop.text), "art");
    }
    pix_free(&small);
}

TEST_F(View, StopsAreRecomputedOnlyWhenTheHeightChanges)
{
    Art* art = ten_lines();
    attach(art, 50);
    art->pageStops[1] = 12345;  // survives a view of the same height
    Pix other = {};
    pix_alloc(&other, 320, 50);
    // The width differs but the height is the same, so the altered stop has to survive while the
    // view itself is exchanged.
    art_set_view(art, &other);
    EXPECT_EQ(art->pageStops[1], 12345);
    EXPECT_EQ(art->view->width, 320);
    pix_free(&other);
    // A view of 60 still holds just three 16-pixel lines, so the right list is the same as for 50.
    // Seeing 48 again instead of 12345 proves that the list was computed anew.
    attach(art, 60);
    EXPECT_EQ(dump_stops(art), "0 48 96 144");
}

// ---- Scroll moves ----------------------------------------------------------------

enum Move { HOME, END, PAGE_DOWN, PAGE_UP, LINE_DOWN, LINE_UP };

// Lets the tables and loops below name a sequence of moves as plain values.
void apply(Art* art, Move m)
{
    switch (m) {
    case HOME: art_home(art); break;
    case END: art_end(art); break;
    case PAGE_DOWN: art_page_down(art); break;
    case PAGE_UP: art_page_up(art); break;
    case LINE_DOWN: art_line_down(art); break;
    case LINE_UP: art_line_up(art); break;
    }
}

// One row of the scroll table: the moves are applied in order from startScroll, and only the final
// position is compared.
struct MoveCase {
    const char* name;
    int columns;
    int switches[4];    // scrollLines, scrollPages, columnStep, pageStep
    int startScroll;
    std::vector<Move> moves;
    int scroll;
    // The offset is the negated article position at the top of the right column: -96 shows the
    // article from 96 on. One-column rows expect 0, the value the test starts with, because their
    // moves leave it alone.
    int right;          // expected rightColumnOffset (two columns)
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints the
// parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    support::print_case(c.name, os);
}

const int ALL[4] = {1, 1, 1, 1};
const int NO_R = ART_NO_RIGHT_COLUMN;

// Stops 0 48 96 144 (ten 16-pixel lines, view 50).
const MoveCase kMoveCases[] = {
    {"Home", 0, {1, 1, 1, 1}, 96, {HOME}, 0, 0},
    {"End", 0, {1, 1, 1, 1}, 0, {END}, 144, 0},
    {"PageDown", 0, {1, 1, 1, 1}, 0, {PAGE_DOWN}, 48, 0},
    {"PageDownFromInsidePage", 0, {1, 1, 1, 1}, 50, {PAGE_DOWN}, 96, 0},
    {"PageDownPastEnd", 0, {1, 1, 1, 1}, 0, {PAGE_DOWN, PAGE_DOWN, PAGE_DOWN, PAGE_DOWN}, 144, 0},
    {"PageUp", 0, {1, 1, 1, 1}, 144, {PAGE_UP}, 96, 0},
    {"PageUpFromInsidePage", 0, {1, 1, 1, 1}, 100, {PAGE_UP}, 48, 0},
    {"PageUpAtTop", 0, {1, 1, 1, 1}, 0, {PAGE_UP}, 0, 0},
    {"PagesNeedTheirSwitch", 0, {1, 0, 1, 1}, 48, {PAGE_DOWN, PAGE_UP}, 48, 0},
    {"LineDown", 0, {1, 1, 1, 1}, 0, {LINE_DOWN}, 16, 0},
    {"LineDownAlignsToALineTop", 0, {1, 1, 1, 1}, 5, {LINE_DOWN}, 16, 0},
    {"LineDownStopsAtLastStop", 0, {1, 1, 1, 1}, 144, {LINE_DOWN}, 144, 0},
    {"LineUp", 0, {1, 1, 1, 1}, 48, {LINE_UP}, 32, 0},
    {"LineUpAtTop", 0, {1, 1, 1, 1}, 0, {LINE_UP}, 0, 0},
    {"LinesNeedTheirSwitch", 0, {0, 1, 1, 1}, 48, {LINE_DOWN, LINE_UP}, 48, 0},
    {"HomeAndEndNeedNoSwitch", 0, {0, 0, 0, 0}, 48, {END}, 144, 0},

    {"TwoHome", 1, {1, 1, 1, 1}, 96, {HOME}, 0, -48},
    {"TwoEnd", 1, {1, 1, 1, 1}, 0, {END}, 96, -144},
    {"TwoColumnStep", 1, {1, 1, 1, 0}, 0, {PAGE_DOWN}, 48, -96},
    {"TwoColumnStepTwice", 1, {1, 1, 1, 0}, 0, {PAGE_DOWN, PAGE_DOWN}, 96, -144},
    {"TwoColumnStepToEnd", 1, {1, 1, 1, 0}, 0, {PAGE_DOWN, PAGE_DOWN, PAGE_DOWN}, 96, -144},
    {"TwoColumnStepWinsOverPageStep", 1, {1, 1, 1, 1}, 0, {PAGE_DOWN}, 48, -96},
    {"TwoPageStep", 1, {1, 1, 0, 1}, 0, {PAGE_DOWN}, 96, -144},
    {"TwoPageStepToEnd", 1, {1, 1, 0, 1}, 48, {PAGE_DOWN}, 96, -144},
    {"TwoPageUpColumnStep", 1, {1, 1, 1, 0}, 96, {PAGE_UP}, 48, -96},
    {"TwoPageUpPageStep", 1, {1, 1, 0, 1}, 144, {PAGE_UP}, 48, -96},
    {"TwoPageUpPageStepNearTop", 1, {1, 1, 0, 1}, 96, {PAGE_UP}, 0, -48},
    {"TwoPageUpAtTop", 1, {1, 1, 1, 0}, 0, {PAGE_UP}, 0, -48},
    {"TwoPagesNeedASwitch", 1, {1, 1, 0, 0}, 48, {PAGE_DOWN, PAGE_UP}, 48, 0},
    {"TwoPagesIgnoreScrollPages", 1, {1, 0, 1, 0}, 0, {PAGE_DOWN}, 48, -96},
    // The right column continues at the top of the line the left column cuts.
    {"TwoLineDown", 1, {1, 1, 1, 1}, 0, {LINE_DOWN}, 16, -64},
    {"TwoLineDownStopsAtSecondLastStop", 1, {1, 1, 1, 1}, 96, {LINE_DOWN}, 96, -144},
    {"TwoLineUp", 1, {1, 1, 1, 1}, 48, {LINE_UP}, 32, -80},
};

// Runs each table row on a ten-line article with stops 0, 48, 96 and 144. In two columns the right
// one shows the stop after the left one, so the left column ends at 96, the second-last stop. From
// 0 a column step leads to 48 and -96, a page step moves two stops to 96 and -144.
class Moves : public View, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, ScrollAndRightColumn)
{
    const MoveCase& c = GetParam();
    Art* art = ten_lines(c.columns);
    attach(art, 50);
    // The expected numbers of the table hold only for these stops, so the test ends here if they
    // differ.
    ASSERT_EQ(dump_stops(art), "0 48 96 144");
    // The switches are written after loading, so each row decides them whatever the article's own
    // settings are.
    art->scrollLines = c.switches[0];
    art->scrollPages = c.switches[1];
    art->columnStep = c.switches[2];
    art->pageStep = c.switches[3];
    int start[2] = {c.startScroll, 0};
    art_set_scroll(art, start);
    for (Move m : c.moves)
        apply(art, m);
    int view[2];
    art_get_scroll(art, view);
    EXPECT_EQ(view[0], c.scroll);
    // After a line step the right column need not start at a stop. With the left column at 16 its
    // lower edge is at 66, which cuts the line at 64 to 80, so the right column starts at 64 and
    // the offset is -64.
    EXPECT_EQ(view[1], c.right);
}

// The row's name becomes part of the test name, so it has to be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bitmap, Moves, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(View, IssueExampleTwoColumnsThreeStops)
{
    Art* art = load("<#COLUMNS#>");
    art_add_line(art, make_line(0, 0, 10, 300));
    art_add_line(art, make_line(0, 300, 10, 300));
    art_add_line(art, make_line(0, 600, 10, 300));
    attach(art, 300);
    // With the page step off, page down moves by one column: home shows 0 and 300, the first step
    // 300 and 600. The second step changes nothing because the last stop is already in the right
    // column.
    art->pageStep = 0;
    art_home(art);
    art_page_down(art);
    EXPECT_EQ(art->scroll, 300);
    EXPECT_EQ(art->rightColumnOffset, -600);
    art_page_down(art);
    EXPECT_EQ(art->scroll, 300);
    EXPECT_EQ(art->rightColumnOffset, -600);
    // Page step only: straight to the end.
    art->columnStep = 0;
    art->pageStep = 1;
    art_home(art);
    art_page_down(art);
    // Two stops on from 0 would put the left column at 600. That stop belongs to the right column,
    // so the left one is held at 300.
    EXPECT_EQ(art->scroll, 300);
    EXPECT_EQ(art->rightColumnOffset, -600);
}

TEST_F(View, ShortArticleHasOneStop)
{
    // The same checks run in one and in two columns. With a single stop there is nowhere to
    // scroll, and in two columns no second stop to put on the right, so the offset is the
    // no-column value, after home as well.
    for (int columns = 0; columns < 2; columns++) {
        Art* art = load(columns ? "<#COLUMNS#>a\n" : "a\n", columns ? "c.art" : "o.art");
        attach(art, 300);
        EXPECT_EQ(art->pageStopCount, 1);
        for (Move m : {PAGE_DOWN, LINE_DOWN, PAGE_UP, LINE_UP, END}) {
            apply(art, m);
            EXPECT_EQ(art->scroll, 0);
        }
        if (columns) {
            EXPECT_EQ(art->rightColumnOffset, NO_R);
            art_home(art);
            EXPECT_EQ(art->rightColumnOffset, NO_R);
        }
        // The only stop is 0, so dividing the scroll by the last stop would be 0 / 0. The expected
        // answer is 1, as at the end of an article.
        EXPECT_FLOAT_EQ(art_scroll_fraction(art), 1.0f);
    }
}

TEST_F(View, ScrollFraction)
{
    Art* art = ten_lines();
    attach(art, 50);
    // The fraction is the scroll divided by the last stop, 144 here, and a scroll of 500 beyond it
    // is held at 1.
    struct { int s; float f; } oneColumn[] = {{0, 0}, {48, 48.0f / 144}, {140, 140.0f / 144}, {144, 1}, {500, 1}};
    for (auto c : oneColumn) {
        art->scroll = c.s;
        EXPECT_FLOAT_EQ(art_scroll_fraction(art), c.f) << c.s;
    }
    Art* two = ten_lines(true);
    attach(two, 50);
    // In two columns the left one ends at the second-last stop, so the divisor is 96 and a scroll
    // of 48 is already half way.
    struct { int s; float f; } twoColumns[] = {{0, 0}, {48, 0.5f}, {96, 1}};
    for (auto c : twoColumns) {
        two->scroll = c.s;
        EXPECT_FLOAT_EQ(art_scroll_fraction(two), c.f) << c.s;
    }
    // The loop left the scroll at 96, where the fraction was 1. The changed content height alone
    // brings it to 0.
    two->contentHeight = 1;
    EXPECT_FLOAT_EQ(art_scroll_fraction(two), 0.0f);
}

TEST_F(View, FirstRenderGoesHomeUnlessAPositionWasSet)
{
    Art* art = ten_lines(true);
    attach(art, 50);
    // Writing the field directly does not count as setting a position, so the first render still
    // goes home. The second article uses art_set_scroll, and its position is kept.
    art->scroll = 96;
    // The three flags after the x offset switch on hit-testing, drawing the left column and
    // drawing the right column. Going home does not depend on them: it happens here with all three
    // off.
    art_render(art, 0, 0, 0, 0);
    EXPECT_EQ(art->scroll, 0);
    EXPECT_EQ(art->rightColumnOffset, -48);
    Art* restored = ten_lines(true);
    attach(restored, 50);
    int view[2] = {48, -96};
    art_set_scroll(restored, view);
    art_render(restored, 0, 0, 0, 0);
    EXPECT_EQ(restored->scroll, 48);
    EXPECT_EQ(restored->rightColumnOffset, -96);
}

// ---- Hover --------------------------------------------------------------------------

struct HoverCase {
    // The pointer is given in view coordinates, so both the start x0 and the scroll shift what
    // lies under it.
    int x0, scroll, px, py;
    int id;
};

// "x0_0_scroll_16_at_5_10": where the article starts, its scroll and the pointer.
std::string hover_name(const HoverCase& c)
{
    // GoogleTest allows no minus sign in a test name, so the values in the table have to stay
    // non-negative.
    return "x0_" + std::to_string(c.x0) + "_scroll_" + std::to_string(c.scroll) + "_at_" + std::to_string(c.px) +
           "_" + std::to_string(c.py);
}

void PrintTo(const HoverCase& c, std::ostream* os)
{
    *os << hover_name(c);
}

// "ab" (link 0) at x 0..16 on baseline 16, " cd " plain, "ef" (link 1) at x 48..64;
// "gh" (link 0) on baseline 32.
const HoverCase kHoverCases[] = {
    {0, 0, 0, 4, 0},   {0, 0, 16, 16, 0},  {0, 0, 0, 3, -1},   {0, 0, 0, 17, -1},
    {0, 0, 17, 10, -1}, {0, 0, 30, 10, -1}, {0, 0, 48, 10, 1},  {0, 0, 64, 16, 1},
    {0, 0, 65, 16, -1}, {0, 0, 5, 30, 0},   {100, 0, 100, 4, 0}, {100, 0, 99, 4, -1},
    // Scrolled by one line: the first line is cut by the top edge and ignored.
    {0, 16, 5, 10, 0},  {0, 16, 50, 10, -1},
};

// The table probes the edges of the hit region, which reaches from 12 pixels above the baseline
// down to the baseline, both included: on baseline 16, rows 4 and 16 hit while 3 and 17 miss. The
// left and right edges count as well.
class Hover : public View, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(Hover, LinkUnderThePointer)
{
    const HoverCase& c = GetParam();
    // Both ART:a links get the same id because their targets are equal, so "gh" on the second line
    // is link 0 again.
    Art* art = load("<#LINK:ART:a#>ab<#ENDL#> cd <#LINK:ART:b:ALT:Bee#>ef\n<#LINK:ART:a#>gh\n");
    attach(art, 100);
    int view[2] = {c.scroll, 0};
    art_set_scroll(art, view);
    art_set_pointer(art, c.px, c.py);
    // Only hit-testing is switched on: the hovered link is found without drawing either column.
    art_render(art, c.x0, 1, 0, 0);
    EXPECT_EQ(art->hoveredLinkId, c.id);
    if (c.id == -1)
        EXPECT_EQ(art_hovered_target(art), nullptr);
    else
        EXPECT_STREQ(art_hovered_target(art), c.id == 0 ? "ART:a" : "ART:b:ALT:Bee");
}

INSTANTIATE_TEST_SUITE_P(Bitmap, Hover, ::testing::ValuesIn(kHoverCases),
                         [](const auto& info) { return hover_name(info.param); });

TEST_F(View, HoverOffDoesNotTouchTheHoveredLink)
{
    Art* art = load("<#LINK:x#>ab\n");
    attach(art, 100);
    // The hover is set by id while the pointer lies far from the link, so a render that did
    // hit-test would reset it to -1.
    art_hover_link(art, 0);
    art_set_pointer(art, 500, 90);
    art_render(art, 0, 0, 1, 1);
    EXPECT_EQ(art->hoveredLinkId, 0);
    art_clear_hover(art);
    EXPECT_EQ(art->hoveredLinkId, -1);
    EXPECT_EQ(art_hovered_target(art), nullptr);
    art_hover_link(art, 7);   // no such link
    EXPECT_EQ(art->hoveredLinkId, -1);
}

TEST_F(View, PictureLinkEdgesIncluded)
{
    write_png_fill("a.png", 10, 20, 0x00FF00);
    Art* art = load("<#GOTO:30:40#><#PICLINK:a.png:a.png:ART:p:ALT:P#>\n");
    attach(art, 100);
    // The picture is 10 by 20 pixels at 30, 40. Its hit region includes the far edges 40 and 60,
    // one pixel beyond the last drawn column and row.
    struct { int px, py, id; } cases[] = {
        {30, 40, 0}, {40, 60, 0}, {29, 40, -1}, {41, 50, -1}, {35, 61, -1}, {35, 39, -1}};
    for (auto c : cases) {
        art_set_pointer(art, c.px, c.py);
        art_render(art, 0, 1, 0, 0);
        EXPECT_EQ(art->hoveredLinkId, c.id) << c.px << "," << c.py;
    }
}

TEST_F(View, RightColumnIsHitTestedAfterTheLeft)
{
    Art* art = load("<#COLUMNS#><#LINK:L#>left\n<#GOTO:0:48#><#LINK:R#>right\n");
    attach(art, 40);
    EXPECT_EQ(dump_stops(art), "0 48");
    art_render(art, 0, 0, 0, 0);   // home: right column at 48
    // The right column starts at x 320, so 325 is five pixels into it. Its top shows article row
    // 48, which puts the second link under row 10 of the view.
    art_set_pointer(art, 325, 10);
    art_render(art, 0, 1, 0, 0);
    EXPECT_STREQ(art_hovered_target(art), "R");
    art_set_pointer(art, 5, 10);
    art_render(art, 0, 1, 0, 0);
    EXPECT_STREQ(art_hovered_target(art), "L");
}

// ---- Drawing ------------------------------------------------------------------------

TEST_F(View, HoveredLinkIsRedEverywhereAndCutLinesAreNotDrawn)
{
    // The first and the third line link to the same target and so share an id. Hovering either one
    // colours both, as far as they are in view.
    Art* art = load("<#LINK:x#>ab<#ENDL#>cd\n<#COLOR:FF#>ef\n<#LINK:x#>gh\n");
    attach(art, 40);   // the third line (32 .. 48) does not fit
    art_set_pointer(art, 20, 30);  // on "ef": no link
    art_render(art, 0, 1, 1, 1);
    EXPECT_EQ(at(0, 8), 0xFFFFFFu);
    EXPECT_EQ(at(16, 8), 0xFFFFFFu);
    EXPECT_EQ(at(0, 24), 0xFFu);
    EXPECT_EQ(at(0, 36), 0u);
    clear();
    art_set_pointer(art, 2, 10);
    art_render(art, 0, 1, 1, 1);
    EXPECT_EQ(at(0, 8), 0xFF0000u);   // the hovered link
    EXPECT_EQ(at(16, 8), 0xFFFFFFu);  // the plain run beside it
    // Scroll so that the third line shows: it shares the link and is red too.
    int view[2] = {16, 0};
    // From 16 on, the third line lies at rows 16 to 32 of the view and fits, while the first line
    // is above the top edge.
    art_set_scroll(art, view);
    clear();
    art_set_pointer(art, 2, 28);
    art_render(art, 0, 1, 1, 1);
    EXPECT_EQ(art->hoveredLinkId, 0);
    EXPECT_EQ(at(0, 28), 0xFF0000u);
    EXPECT_EQ(at(0, 2), 0u);          // the first line is cut by the top edge
}

// The text line under a point of the view is named by its source line; a
// selection of source lines is drawn inverted over those lines' boxes.
TEST_F(View, TextLinesAreFoundByRowAndSelectedLinesAreInverted)
{
    // Source lines: 1 "a", 2 "bc", 3 empty (a line of one space), 4 "d".
    Art* art = load("a\n<#COLOR:FF#>bc\n\nd\n");
    attach(art, 80);
    art_render(art, 0, 1, 1, 1);
    struct { int x, y, line; } table[] = {
        {2, 8, 1}, {300, 8, 1}, {2, 16, 2}, {2, 31, 2}, {2, 40, 3}, {2, 50, 4}, {2, 70, 0}, {2, -1, 0},
    };
    for (const auto& c : table)
        EXPECT_EQ(art_source_line_at(art, 0, c.x, c.y), c.line) << c.x << "," << c.y;
    EXPECT_EQ(art_source_line_at(art, 10, 2, 8), 1) << "any offset: the row counts";
    std::vector<uint32_t> before(pix.pixels, pix.pixels + 640 * 80);
    art_select_lines(art, 4, 2);
    clear();
    art_render(art, 0, 1, 1, 1);
    int changedOutside = 0, invertedInside = 0, inside = 0;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 640; x++) {
            // Lines 2, 3 and 4: 16, 8 and 8 pixels wide, 16 high, from y 16.
            bool selected = y >= 16 && y < 64 && x < (y < 32 ? 16 : 8);
            // The top byte is masked off because only the colour is compared. XOR with FFFFFF
            // gives the inverted colour.
            uint32_t now = at(x, y) & 0xFFFFFF, was = before[(size_t)y * 640 + x] & 0xFFFFFF;
            if (selected) {
                inside++;
                invertedInside += now == (was ^ 0xFFFFFFu);
            } else {
                changedOutside += now != was;
            }
        }
    EXPECT_EQ(invertedInside, inside);
    EXPECT_EQ(changedOutside, 0);
    art_select_lines(art, 0, 0);
    clear();
    art_render(art, 0, 1, 1, 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), pix.pixels, [](uint32_t a, uint32_t b) {
        return (a & 0xFFFFFF) == (b & 0xFFFFFF);
    })) << "nothing selected: drawn as before";
}

// The link at a point is found as the hover detection finds it, without
// moving the pointer or the hover.
TEST_F(View, TheLinkAtAPointLeavesThePointerAndTheHover)
{
    Art* art = load("<#LINK:x#>ab<#ENDL#>cd\n");
    attach(art, 40);
    // The pointer rests on the plain "cd", so the hover is -1 and any change made by the queries
    // below would be noticed.
    art_set_pointer(art, 20, 8);
    art_render(art, 0, 1, 0, 0);
    ASSERT_EQ(art->hoveredLinkId, -1);
    EXPECT_EQ(art_link_at(art, 0, 2, 8), 0);
    EXPECT_EQ(art_link_at(art, 0, 20, 8), -1);
    // Drawn from x 16 on, the link covers 16 to 32, and the point at 2 lies left of it.
    EXPECT_EQ(art_link_at(art, 16, 2, 8), -1) << "at another offset the link lies elsewhere";
    EXPECT_EQ(art->pointerX, 20);
    EXPECT_EQ(art->pointerY, 8);
    EXPECT_EQ(art->hoveredLinkId, -1);
}

TEST_F(View, TheRightColumnsLinesAreFoundThere)
{
    Art* art = ten_lines(true);
    attach(art, 80);
    art_render(art, 0, 0, 1, 1);   // home: the right column goes on at line 6
    EXPECT_EQ(art_source_line_at(art, 0, 10, 8), 1);
    EXPECT_EQ(art_source_line_at(art, 0, 330, 8), 6);
    EXPECT_EQ(art_source_line_at(art, 0, 330, 72), 10);
}

TEST_F(View, PicturesAreClippedAndShowTheirHoverPicture)
{
    write_png_fill("a.png", 10, 30, 0x00FF00);
    write_png_fill("b.png", 10, 30, 0x0000FF);
    write_png_fill("k.png", 4, 4, 0x000000);
    Art* art = load("<#PICLINK:a.png:b.png:go#><#GOTO:+20:0#><#PICLINK:a.png:b.png:go#>\n"
                    "<#GOTO:50:20#><#PICTURE:k.png#>\n" + std::string(4, '\n'));
    attach(art, 100);
    // The scroll cuts the top ten rows off both 30-pixel pictures. Unlike a cut text line, a cut
    // picture is still drawn, with its remaining rows at 0 to 19.
    int view[2] = {10, 0};
    art_set_scroll(art, view);
    // A background that is not black is needed here: on black, a transparent black picture could
    // not be told from one that was drawn.
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 640; x++)
            pix.pixels[y * 640 + x] = 0x123456;
    art_set_pointer(art, 500, 99);
    art_render(art, 0, 1, 1, 1);
    EXPECT_EQ(at(0, 0), 0x00FF00u);    // row 10 of the picture
    EXPECT_EQ(at(0, 19), 0x00FF00u);
    EXPECT_EQ(at(0, 20), 0x123456u);
    EXPECT_EQ(at(50, 10), 0x123456u);  // black pixels of pictures are transparent
    // Hovering the first picture switches the second one too, because the two have the same
    // target.
    art_set_pointer(art, 2, 2);
    art_render(art, 0, 1, 1, 1);
    EXPECT_EQ(at(0, 5), 0x0000FFu);
    EXPECT_EQ(at(20, 5), 0x0000FFu);   // the other picture of the same link
}

TEST_F(View, RulesDrawnAtTheOffset)
{
    Art* art = load("<#COLOR:FF00#><#HLINE#>\n");
    attach(art, 50);
    // The rule moves with the x offset and covers columns 10 to 330, both ends included.
    art_render(art, 10, 0, 1, 1);
    EXPECT_EQ(at(10, 4), 0xFF00u);
    EXPECT_EQ(at(330, 4), 0xFF00u);
    EXPECT_EQ(at(9, 4), 0u);
    EXPECT_EQ(at(331, 4), 0u);
}

TEST_F(View, RightColumnDrawnAt320WithItsOffset)
{
    Art* art = ten_lines(true);
    attach(art, 50);
    // The first render also goes home, which puts article row 48 at the top of the right column
    // for the next call.
    art_render(art, 0, 0, 1, 0);
    EXPECT_EQ(at(320, 8), 0u);           // right column not asked for
    art_render(art, 0, 0, 0, 1);
    EXPECT_EQ(at(320, 8), 0xFFFFFFu);    // line 48 .. 64 of the article
}

TEST_F(View, TwoColumnArticleWithOneStopDrawsNoRightColumn)
{
    Art* art = load("<#COLUMNS#>a\n");
    attach(art, 100);
    // The right column is asked for, but with a single stop its offset is the no-column value, so
    // nothing may appear from x 320 on.
    art_render(art, 0, 0, 1, 1);
    EXPECT_EQ(at(0, 8), 0xFFFFFFu);
    for (int y = 0; y < 100; y++)
        EXPECT_EQ(at(320, y), 0u);
}

// ---- Caption --------------------------------------------------------------------

int drawn_width(const Pix& p)
{
    // The result is one past the rightmost non-zero pixel of any row, so a blank buffer gives 0.
    // For text drawn at x 0 this measures its width, which tells the captions below apart.
    int right = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (p.pixels[y * p.width + x])
                right = std::max(right, x + 1);
    return right;
}

TEST_F(View, CaptionShowsTitleOrLinkCaption)
{
    Pix target = {};
    pix_alloc(&target, 200, 20);
    Art* art = load("<#COLOR:FF#><#TITLE#>Title<#END#>\n");
    art_draw_caption(art, 0, 16, &target);
    EXPECT_EQ(drawn_width(target), 40);
    EXPECT_EQ(target.pixels[8 * 200], 0xFFu);

    // The widths count 8 pixels a character. "Bee" gives 24, and an empty caption falls back to
    // the whole 14-character target, 112. The caption starts after the first :ALT:, so
    // ":ALT:a:ALT:b" shows "a:ALT:b", 7 characters or 56 pixels.
    struct { const char* target; int width; } cases[] = {
        {"ART:x.art:ALT:Bee", 24}, {"ART:x.art:ALT:", 112}, {"ART:x.art", 72}, {":ALT:a:ALT:b", 56}};
    for (auto c : cases) {
        Art* linked = load(std::string("<#LINK:") + c.target + "#>x\n", "l.art");
        art_hover_link(linked, 0);
        // The previous caption may have been wider, and its leftover pixels would spoil the
        // measured width.
        memset(target.pixels, 0, 200 * 20 * 4);
        art_draw_caption(linked, 0, 16, &target);
        EXPECT_EQ(drawn_width(target), c.width) << c.target;
        // No title: drawn in the colour with every bit set.
        EXPECT_EQ(target.pixels[8 * 200], 0xFFFFFFFFu) << c.target;
    }
    Art* none = load("x\n", "n.art");
    memset(target.pixels, 0, 200 * 20 * 4);
    art_draw_caption(none, 0, 16, &target);
    EXPECT_EQ(drawn_width(target), 0);
    Pix empty = {};
    art_draw_caption(art, 0, 16, &empty);   // no pixels: nothing happens
    art_draw_caption(art, 0, 16, nullptr);
    pix_free(&target);
}

TEST(LinkActionText, CutsBeforeTheCaption)
{
    // The text is cut at the first :ALT: that has a caption behind it. With nothing behind it the
    // marker stays in the action, and a text that starts with the marker leaves an empty action.
    struct { const char* source; const char* action; } cases[] = {
        {"ART:a.art:ALT:Caption", "ART:a.art"},
        {"ART:a.art:ALT:", "ART:a.art:ALT:"},
        {"ART:a.art", "ART:a.art"},
        {"", ""},
        {"PAN:1", "PAN:1"},
        {":ALT:x", ""},
        {"A:ALT:b:ALT:c", "A"},
        {"MSX:+PLIST:ALT:Playlist", "MSX:+PLIST"},
    };
    char out[ART_TEXT_SIZE];
    for (auto c : cases) {
        // The filler makes a missing end of string show up, as the comparison would run on into
        // the z characters.
        memset(out, 'z', sizeof out);
        art_link_action_text(c.source, out);
        EXPECT_STREQ(out, c.action) << c.source;
    }
    // Text longer than the buffer is shortened to ART_TEXT_SIZE - 1 characters, which leaves room
    // for the terminating zero.
    std::string huge(6000, 'x');
    art_link_action_text(huge.c_str(), out);
    EXPECT_EQ(strlen(out), (size_t)ART_TEXT_SIZE - 1);
}

// ---- Link selection ------------------------------------------------------------------

TEST_F(View, VisibleLinks)
{
    // Links on lines 1, 3, 5, 7, 9 (y = 0, 32, 64, 96, 128), bitmap regions 12 high.
    std::string text;
    for (int i = 0; i < 10; i++)
        text += i % 2 == 0 ? "<#LINK:L" + std::to_string(i) + "#>a<#ENDL#>\n" : "b\n";
    Art* art = load(text);
    attach(art, 50);
    ASSERT_EQ(art->linksTable.count, 5);
    // A link's region decides, not its line's box. At scroll 4 the first line is cut, but its
    // region from 4 to 16 starts right at the top edge, so link 0 still counts. At 144 the first
    // link is -1 while the last is 4, so a caller has to check the two results separately.
    struct { int s; int first, last; } cases[] = {
        {0, 0, 1}, {48, 2, 2}, {4, 0, 1}, {96, 3, 4}, {144, -1, 4}};
    for (auto c : cases) {
        art->scroll = c.s;
        EXPECT_EQ(art_first_visible_link(art), c.first) << c.s;
        EXPECT_EQ(art_last_visible_link(art), c.last) << c.s;
    }
    art_hover_link_at(art, 3);
    EXPECT_STREQ(art_hovered_target(art), "L6");
    art_hover_link_at(art, 5);   // outside: nothing changes
    EXPECT_STREQ(art_hovered_target(art), "L6");

    Art* two = load("<#COLUMNS#>" + text, "u.art");
    attach(two, 50);
    // Scroll and offset are set by hand: the left column shows 0 to 50 with links 0 and 1, the
    // right one 48 to 98 with link 2.
    two->scroll = 0;
    two->rightColumnOffset = -48;
    EXPECT_EQ(art_last_visible_link(two), 2);   // the right column's last link
    Art* none = load("x\n", "n.art");
    attach(none, 50);
    EXPECT_EQ(art_first_visible_link(none), -1);
    EXPECT_EQ(art_last_visible_link(none), -1);
}

}  // namespace

// ---- Lines in view ------------------------------------------------------------------

// Overlapping lines: the list order decides (the newest line is hit first and
// drawn first, so an older line drawn later covers it).
TEST_F(View, OverlappingLinesKeepTheListOrder)
{
    Art* art = load("<#LINK:old#><#COLOR:FF#>a<#ENDL#>\n"
                    "<#GOTO:0:0#><#LINK:new#><#COLOR:FF00#>b<#ENDL#>\n");
    attach(art, 100);
    art_set_pointer(art, 3, 10);
    art_render(art, 0, 1, 1, 1);
    EXPECT_STREQ(art_hovered_target(art), "new");
    EXPECT_EQ(at(3, 10), 0xFFu);  // the older, blue line drawn last
}

// Drawing and hit-testing through the line index give exactly what a walk
// over every line in list order gives, wherever the view stands.
TEST_F(View, LinesInViewMatchAWalkOverEveryLine)
{
    std::mt19937 random(11);
    Art* art = load("");
    // Registers six targets first, so the ids 0 to 5 given to the runs below all name an existing
    // link.
    for (int i = 0; i < 6; i++)
        art_link_id(art, ("t" + std::to_string(i)).c_str());
    for (int i = 0; i < 400; i++) {
        int height = (int)(random() % 41);  // 0: a line on the bottom edge still shows
        ArtLine* line = make_line((int)(random() % 800) - 100, (int)(random() % 3000), 16, height);
        TextRun* run = new TextRun();
        run->text = new char[3]{'a', 'b', 0};
        run->x = line->x;
        // A run's y is its baseline, which lies on the bottom edge of the line.
        run->y = line->y + height;
        run->width = 16;
        run->height = height;
        // The lowest bit is forced on so that no run is black, which would be invisible on the
        // cleared buffer.
        run->colour = (uint32_t)(random() & 0xFFFFFF) | 1;
        run->isLink = random() % 2;
        run->linkId = run->isLink ? (int)(random() % 6) : -1;
        line->runs = run;
        // The line's flag has to agree with its run, because the reference walk below tests the
        // flag before it looks at the run.
        line->hasLink = run->isLink;
        art_add_line(art, line);
    }
    attach(art, 200);
    std::vector<uint32_t> expected(640 * 200);
    Pix reference = {};
    pix_alloc(&reference, 640, 200);
    for (int trial = 0; trial < 200; trial++) {
        // Positions from -50 to 3049 include views that start above the article and views past its
        // last line.
        int scroll = (int)(random() % 3100) - 50;
        // The three offsets in turn make lines cross the left edge, stand normally and cross the
        // right edge.
        int x0 = trial % 3 == 0 ? -60 : trial % 3 == 1 ? 0 : 500;
        int view[2] = {scroll, 0};
        art_set_scroll(art, view);
        art_set_pointer(art, (int)(random() % 640), (int)(random() % 200));
        clear();
        art_render(art, x0, 1, 1, 1);
        // The reference rule for showing a line: vertically it must fit whole, horizontally it
        // only has to touch the view. The sums use long long so that they cannot overflow.
        auto visible = [&](const ArtLine* l) {
            if (!l->runs)
                return false;  // the end marker
            long long left = (long long)x0 + l->x, top = (long long)l->y - scroll;
            return left + l->width >= 0 && left < 640 && top >= 0 && top + l->height <= 200;
        };
        int id = -1;
        // The first line in list order that is hit decides, so the walk stops there even if an
        // older line lies under the pointer too.
        for (const ArtLine* l = art->lines; l && id == -1; l = l->next)
            if (l->hasLink && visible(l) &&
                bitfont_hit_test(font, art->pointerX, art->pointerY, l->runs->text,
                                 x0 + l->runs->x, l->runs->y - scroll))
                id = l->runs->linkId;
        ASSERT_EQ(art->hoveredLinkId, id) << "trial " << trial;
        memset(reference.pixels, 0, 640 * 200 * 4);
        // Draws in list order, since for overlapping lines the order decides which pixels remain.
        // Every run with the hovered id is red, not just the one under the pointer.
        for (const ArtLine* l = art->lines; l; l = l->next)
            if (visible(l))
                bitfont_draw_text(font, l->runs->text, x0 + l->runs->x, l->runs->y - scroll,
                                  l->runs->isLink && l->runs->linkId == id ? 0xFF0000u
                                                                           : l->runs->colour,
                                  &reference, 0);
        ASSERT_EQ(memcmp(reference.pixels, pix.pixels, 640 * 200 * 4), 0) << "trial " << trial;
    }
    pix_free(&reference);
}

// ---- Values at the edge of int ------------------------------------------------------
//
// Numbers an article may write (JLIMIT, GOTO, FLINE, picture sizes) far beyond
// int: every view step runs on them; the ASan build's UBSan stops at any overflow.

struct Point {
    int x, y;
};

struct EdgeCase {
    const char* name;
    const char* text;
    std::vector<Point> lit;     // drawn at the first page
    std::vector<Point> dark;    // left empty there
    Point pointer;
    int hovered;                // expected hovered link id at the pointer
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    support::print_case(c.name, os);
}

// A huge limit or position may push text out of view but must not disturb what stays near the
// origin. The rule across the whole plane runs along x = y, so 50, 50 and 100, 100 are lit while
// 50, 51 stays empty.
const EdgeCase kEdgeCases[] = {
    {"JustifiedToAHugeLimit", "<#JLIMIT:21111111111#><#JUSTIFY1#>a b\n", {{3, 10}}, {{12, 10}},
     {0, 0}, -1},
    {"LetterGapsToAHugeLimit", "<#JLIMIT:2147483647#><#JUSTIFY2#>abc\n", {{3, 10}}, {{30, 10}},
     {0, 0}, -1},
    {"RuleToAHugeLimit", "<#JLIMIT:21111111111#><#HLINE#>a\n", {{0, 4}, {639, 4}, {3, 18}},
     {{0, 3}}, {0, 0}, -1},
    {"HugeLimitOnALink", "<#LINK:x#><#JLIMIT:21111111111#><#JUSTIFY1#>a b<#ENDL#>\n",
     {{3, 10}}, {}, {3, 10}, 0},
    {"PositionBeyondInt", "<#GOTO:99999999999:99999999999#>far\nnear\n", {}, {{3, 10}}, {0, 0},
     -1},
    {"NegativePositionBeyondInt", "<#GOTO:-99999999999:-99999999999#>x\n<#GOTO:0:0#>a\n",
     {{3, 10}}, {}, {0, 0}, -1},
    {"RelativeStepsBeyondInt",
     "<#GOTO:+2147483647:0#>a<#GOTO:+2147483647:0#>b<#GOTO:-2147483647:0#><#GOTO:-2147483647:0#>c\n",
     {}, {}, {0, 0}, -1},
    {"RuleAcrossTheWholePlane", "<#FLINE:-2147483647:2147483647:-2147483647:2147483647#>\n",
     {{50, 50}, {100, 100}}, {{50, 51}}, {0, 0}, -1},
    {"TallPictureAtTheLimit", "<#GOTO:0:2147483647#><#PICTURE:tall.png#>\n<#GOTO:0:0#>a\n",
     {{3, 10}}, {}, {0, 0}, -1},
    {"PictureLinkBeyondInt",
     "<#GOTO:2147483647:-2147483647#><#PICLINK:tall.png:wide.png:go#>\n<#GOTO:0:0#>a\n",
     {{3, 10}}, {}, {639, 119}, -1},
    {"TwoColumnsFarApart", "<#COLUMNS#>a\n<#GOTO:0:99999999999#>b\n", {{3, 10}}, {}, {0, 0},
     -1},
};

class Edge : public View, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Edge, EveryViewStepStaysInRange)
{
    const EdgeCase& c = GetParam();
    // These are the pictures the table's tags name, each far longer in one direction than the 640
    // by 120 view.
    write_png_fill("tall.png", 2, 300000, 0x00FF00);
    write_png_fill("wide.png", 300000, 2, 0x0000FF);
    Art* art = load(c.text);
    attach(art, 120);
    art_set_pointer(art, c.pointer.x, c.pointer.y);
    art_render(art, 0, 1, 1, 1);
    EXPECT_EQ(art->hoveredLinkId, c.hovered);
    for (const Point& p : c.lit)
        EXPECT_NE(at(p.x, p.y), 0u) << p.x << "," << p.y;
    for (const Point& p : c.dark)
        EXPECT_EQ(at(p.x, p.y), 0u) << p.x << "," << p.y;
    // Every move, query and column offset on the same values.
    for (Move m : {END, LINE_UP, LINE_DOWN, PAGE_UP, PAGE_DOWN, LINE_DOWN, HOME, LINE_UP}) {
        apply(art, m);
        // The offsets -50 and 600 place the article across the left and the right edge of the
        // 640-pixel view after each move.
        art_render(art, -50, 1, 1, 1);
        art_render(art, 600, 1, 1, 1);
        float f = art_scroll_fraction(art);
        // The range check also fails for a NaN, which compares false with everything.
        EXPECT_TRUE(f >= 0 && f <= 1) << f;
        // The results are not compared: the two calls are made so that their sums run on the
        // extreme values.
        art_first_visible_link(art);
        art_last_visible_link(art);
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmap, Edge, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hand-made lines at the very ends of int: the view's own sums must hold.
TEST_F(View, LinesAtTheEndsOfIntAreNeverDrawn)
{
    // The minimum is written as -kMax - 1 because 2147483648 does not fit an int, so its negation
    // could not be written as an int literal.
    const int kMax = 2147483647, kMin = -kMax - 1;
    const struct {
        int x, y, width, height;
    } lines[] = {{kMax, 0, kMax, 16}, {kMin, 0, kMax, 16}, {0, kMax, 8, 16},
                 {0, kMin, 8, kMax}, {kMax, kMax, kMax, 1}};
    for (const auto& l : lines) {
        Art* art = load("");
        ArtLine* line = make_line(l.x, l.y, l.width, l.height);
        // The line claims to hold a link, so that the hover staying at -1 below says something
        // about hit-testing.
        line->hasLink = 1;
        art_add_line(art, line);
        pix_alloc(&pix, 640, 120);
        art->viewPix = pix;
        art->view = &art->viewPix;  // no page stops: the lines cannot be paged
        int view[2] = {kMax, kMin};
        // Setting a position keeps the first render from going home, which would replace these
        // extreme values with ordinary ones.
        art_set_scroll(art, view);
        // Switching to two columns makes the render use the extreme right offset as well as the
        // extreme scroll.
        art->columns = 1;
        art_render(art, 0, 1, 1, 1);
        art_line_down(art);
        art_line_up(art);
        EXPECT_EQ(art->hoveredLinkId, -1);
        for (int i = 0; i < 640 * 120; i++)
            ASSERT_EQ(pix.pixels[i], 0u) << l.x << "," << l.y;
        // attach is not used here, so each round has to free its own buffer before the next one
        // allocates.
        pix_free(&pix);
        art_free(art);
    }
}

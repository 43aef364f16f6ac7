// View commands in the running magazine: scrolling with its permissions,
// page transitions and their timing, the keyboard link selection against the
// pointer, and the transition style key.
#include "support/view_harness.h"

namespace {

using namespace view_harness;

// The x of a column that falls on link text when a link starts its line, so pointer tests pair it
// with line_row to hit a given line.
const int kLinkX = 16 + 10;  // inside the first characters of a line (article x 16)

// 60 lines, three pages (stops 0, 400, 800); a link on every fifth line from
// line 2: LinksTable entries 0-4 on page one, 5-9 on page two, 10-11 on three.
std::string three_pages(const std::string& head = "")
{
    std::vector<std::pair<int, std::string>> links;
    for (int i = 2; i < 60; i += 5)
        links.push_back({i, "ART:DATA/arts/a" + std::to_string(i) + ".art"});
    return numbered_article(60, links, head);
}

std::string target_of_line(int i)
{
    return "ART:DATA/arts/a" + std::to_string(i) + ".art";
}

class View : public view_harness::ReaderTest {};

TEST_F(View, PageDownOnTheLastPageSelectsItsLastLink)
{
    write_text("index.art", three_pages());
    start();
    hold(SLOT_END);
    ASSERT_EQ(scroll(), 800);
    sleep_pointer();
    EXPECT_EQ(magazine.link_selection, 10) << "asleep: the first visible link";
    EXPECT_EQ(key(SLOT_PAGE_DOWN), 1) << "no animation";
    EXPECT_EQ(scroll(), 800);
    EXPECT_EQ(magazine.link_selection, 11);
    EXPECT_EQ(action(), target_of_line(57));
}

TEST_F(View, ScrollSwitchesGateTheMoves)
{
    // Each row runs line down, page down and End in turn on one reader, so every expected scroll
    // builds on the one before. In the last row page down goes from 16 to 400, not 416: it lands
    // on a page stop. End reaches 800 if either of the first two switches is on.
    const struct {
        const char* scroll;
        int afterLineDown, afterPageDown, afterEnd;
    } cases[] = {
        {"<#SCROLL:0:0:0:0#>", 0, 0, 0},
        {"<#SCROLL:1:0:0:0#>", 16, 16, 800},
        {"<#SCROLL:0:1:0:0#>", 0, 400, 800},
        {"<#SCROLL:1:1:1:1#>", 16, 400, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        write_text("index.art", three_pages(c.scroll));
        start();
        hold(SLOT_LINE_DOWN);
        EXPECT_EQ(scroll(), c.afterLineDown);
        key(SLOT_PAGE_DOWN);
        EXPECT_EQ(scroll(), c.afterPageDown);
        int flips = hold(SLOT_END);
        EXPECT_EQ(scroll(), c.afterEnd);
        // Holds for the first row alone, where End is refused as well and the single flip is the
        // plain redraw.
        if (c.afterEnd == c.afterPageDown) {
            EXPECT_EQ(flips, 1) << "a command that moves nothing animates nothing";
        }
        // The next case writes another index.art, which needs a freshly started reader.
        stop();
    }
}

TEST_F(View, SlideStyleDissolvesOnceAfterALineScroll)
{
    write_text("index.art", three_pages());
    start();
    ASSERT_EQ(magazine.transition_style, STYLE_SLIDE);
    hold(SLOT_LINE_DOWN);
    EXPECT_EQ(magazine.line_scrolled, 1);
    // The line scroll left the view at 16, between page stops. This turn dissolves to 400 and
    // clears line_scrolled, so the next turns, from stop to stop, slide again.
    int flips = key(SLOT_PAGE_DOWN);
    EXPECT_EQ(scroll(), 400);
    EXPECT_EQ(flips, 11) << "ten steps of the full fade time, then the closing draw";
    EXPECT_EQ(animation_pictures(flips).size(), 1u) << "a dissolve: one picture all along";
    EXPECT_EQ(magazine.line_scrolled, 0);
    flips = key(SLOT_PAGE_DOWN);
    EXPECT_EQ(scroll(), 800);
    EXPECT_EQ(flips, 11);
    EXPECT_GT(animation_pictures(flips).size(), 5u) << "a slide moves every step";
    flips = key(SLOT_PAGE_UP);
    EXPECT_EQ(scroll(), 400);
    EXPECT_GT(animation_pictures(flips).size(), 5u);
}

TEST_F(View, InstantStyleKeepsTheLineScrollFlag)
{
    write_text("index.art", three_pages());
    start();
    // Two presses lead from slide over wipe to instant, the order checked in
    // TheStyleKeyCyclesThroughFiveStyles.
    tap(SLOT_STYLE);
    tap(SLOT_STYLE);
    ASSERT_EQ(magazine.transition_style, STYLE_INSTANT);
    hold(SLOT_LINE_DOWN);
    EXPECT_EQ(key(SLOT_PAGE_DOWN), 1);
    EXPECT_EQ(scroll(), 400);
    // Unlike the dissolve of the slide style, an instant turn leaves the flag set, and so does the
    // jump home below.
    EXPECT_EQ(magazine.line_scrolled, 1);
    EXPECT_EQ(hold(SLOT_HOME), 1);
    EXPECT_EQ(scroll(), 0);
    EXPECT_EQ(magazine.line_scrolled, 1);
}

TEST_F(View, PageTurnDurations)
{
    const struct {
        const char* head;
        // In both column rows the second value is the negative of a scroll one page beyond the
        // first: 400 with 800, then 800 with 1200. A zero means the second value is not checked.
        int view[2];  // after page down
        // Counts the closing draw: five steps and one make 6 for half the fade time, ten and one
        // make 11 for the full time.
        int flips;
    } cases[] = {
        // One column slid at a time, in half the fade time.
        {"<#COLUMNS#><#SCROLL:1:1:1:0#>", {400, -800}, 6},
        {"<#COLUMNS#><#SCROLL:1:1:0:1#>", {800, -1200}, 11},
        {"<#SCROLL:1:1:0:0#>", {400, 0}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        write_text("index.art", numbered_article(130, {}, c.head));
        start();
        int flips = key(SLOT_PAGE_DOWN);
        int view[2];
        art_get_scroll(magazine.article, view);
        EXPECT_EQ(view[0], c.view[0]);
        if (c.view[1]) {
            EXPECT_EQ(view[1], c.view[1]);
        }
        EXPECT_EQ(flips, c.flips);
        EXPECT_GT(animation_pictures(flips).size(), (size_t)c.flips / 2) << "a slide";
        stop();
    }
}

TEST_F(View, NextLinkStopsAtTheLastVisibleLink)
{
    write_text("index.art", three_pages());
    start();
    sleep_pointer();
    ASSERT_EQ(magazine.link_selection, 0);
    EXPECT_EQ(action(), target_of_line(2));
    const int expected[] = {1, 2, 3, 4, 4, 4};
    for (int selection : expected) {
        key(SLOT_NEXT_LINK);
        EXPECT_EQ(magazine.link_selection, selection);
        EXPECT_EQ(action(), target_of_line(2 + 5 * selection));
    }
    key(SLOT_PREVIOUS_LINK);
    EXPECT_EQ(magazine.link_selection, 3);
    EXPECT_EQ(action(), target_of_line(17));
}

// The broken link counts as two entries, 0 and 1, with the same target. Next therefore skips from
// 0 to 2, while previous steps back to 1, the link's second piece.
TEST_F(View, LinkSelectionPassesALinkBrokenOverLines)
{
    write_text("index.art",
               "text 0\n<#LINK:ART:DATA/arts/x.art#>broken\nlink<#ENDL#>\n"
               "<#LINK:ART:DATA/arts/y.art#>single<#ENDL#>\n");
    start();
    sleep_pointer();
    EXPECT_EQ(action(), "ART:DATA/arts/x.art");
    key(SLOT_NEXT_LINK);
    EXPECT_EQ(magazine.link_selection, 2);
    EXPECT_EQ(action(), "ART:DATA/arts/y.art");
    key(SLOT_PREVIOUS_LINK);
    EXPECT_EQ(magazine.link_selection, 1);
    EXPECT_EQ(action(), "ART:DATA/arts/x.art");
}

TEST_F(View, TheAwakePointerChoosesTheLink)
{
    write_text("index.art", three_pages());
    start();
    point(kLinkX, line_row(7));
    frame();
    EXPECT_EQ(action(), target_of_line(7));
    key(SLOT_NEXT_LINK);
    key(SLOT_NEXT_LINK);
    EXPECT_EQ(magazine.link_selection, 2) << "the selection moves";
    EXPECT_EQ(action(), target_of_line(7)) << "but the pointer's link is shown";
    EXPECT_EQ(magazine.mouse_awake, 1);
    sleep_pointer();
    EXPECT_EQ(magazine.mouse_awake, 0);
    EXPECT_EQ(cursor_hidden, 1);
    EXPECT_EQ(action(), target_of_line(2)) << "asleep: the selection restarts at the top";
    point(600, 460);
    frame();
    EXPECT_EQ(magazine.mouse_awake, 1);
    EXPECT_EQ(cursor_hidden, 0);
    // No link lies under this point, and an awake pointer overrides the keyboard selection, so
    // there is no action at all.
    EXPECT_EQ(action(), "");
}

TEST_F(View, AHeldButtonKeepsThePointerAwake)
{
    write_text("index.art", three_pages());
    start();
    point(600, 460);
    frame();
    mouseState->button_bits = 1;
    for (int i = 0; i < 3; i++) {
        // The clock is the test's own: each round lets a full sleep delay pass, which would put
        // the pointer to sleep if the button were up.
        recorder().now += SLEEP_MS;
        frame();
        EXPECT_EQ(magazine.mouse_awake, 1);
    }
    mouseState->button_bits = 0;
    // This frame lets the reader see the release before the clock moves on, so the delay starts
    // here.
    frame();
    EXPECT_EQ(magazine.mouse_awake, 1) << "the delay counts from the release";
    recorder().now += SLEEP_MS;
    frame();
    EXPECT_EQ(magazine.mouse_awake, 0);
}

TEST_F(View, TheStyleKeyCyclesThroughFiveStyles)
{
    start();
    // Starts after slide, the style a new reader has, and the fifth press comes back to it.
    const TransitionStyle cycle[] = {STYLE_WIPE, STYLE_INSTANT, STYLE_PLASMA, STYLE_FADE, STYLE_SLIDE};
    for (TransitionStyle style : cycle) {
        tap(SLOT_STYLE);
        EXPECT_EQ(magazine.transition_style, style);
    }
}

}  // namespace

// Line scrolling in a real window, timed as a person presses: a press
// shorter than the repeat delay moves one line, a held key or a held
// scrolling button moves one line, then repeats after 0.4 s at 20 lines a
// second. The lines are read off the screenshot (the first line's length).
#include "support/browsing_window.h"

namespace {

using namespace browsing_window;

struct Hold {
    int ms;        // how long the key or button is held
    int lines;     // lines moved
    int slack;     // give or take
};

const Hold kHolds[] = {{50, 1, 0}, {150, 1, 0}, {300, 1, 0}, {1400, 21, 2}};

// The panel has a line-down button (action 6): the left quarter of the
// bottom band.
class ScrollWindow : public BrowsingWindow {
protected:
    void prepare_issue() override { write_panel_with_button(6); }

    // Presses for each hold and checks the lines moved.
    template <class Press>
    void check_holds(Press press)
    {
        int length = wait_first_line(1);
        ASSERT_EQ(length, 1) << "the index starts at its first line";
        for (const Hold& h : kHolds) {
            SCOPED_TRACE(h.ms);
            press(h.ms);
            pause_ms(400);
            int now = first_line_length();
            EXPECT_NEAR(now - length, h.lines, h.slack);
            length = now;
        }
    }
};

TEST_F(ScrollWindow, ALineKeyMovesOneLineThenRepeatsAfterTheDelay)
{
    launch();
    ASSERT_FALSE(window_.empty()) << lastOutput_;
    ASSERT_TRUE(wait_for_magazine());
    check_holds([&](int ms) { key("Down", 600, 470, ms); });
}

TEST_F(ScrollWindow, AHeldScrollingButtonDoesTheSame)
{
    launch();
    ASSERT_FALSE(window_.empty()) << lastOutput_;
    ASSERT_TRUE(wait_for_magazine());
    check_holds([&](int ms) {
        point(40, 460);
        pause_ms(100);
        x("xdotool mousedown 1");
        pause_ms(ms);
        x("xdotool mouseup 1");
        point(600, 470);
    });
}

}  // namespace

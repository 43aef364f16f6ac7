// The reader as a person on today's desktop meets it, in a real window under
// Xvfb: short taps and clicks, typing in the search box, a window scaled to
// a large screen, and an issue named on the command line.
#include "support/browsing_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace browsing_window;

// The small issue's search box: its picture at (100, 32), the query's cells
// from x 110 with the glyph rows around y 55.
class DesktopWindow : public BrowsingWindow {
protected:
    bool search_box_open()
    {
        std::vector<uint32_t> pixels = row(40);
        return pixels.size() == 640 && pixels[300] != kBand;
    }

    int query_cells()
    {
        std::vector<uint32_t> pixels = row(55);
        int cells = 0;
        while (pixels.size() == 640 && 113 + 8 * cells < 420 && pixels[113 + 8 * cells] == 0xFF00u)
            cells++;
        return cells;
    }

    template <class Probe>
    int wait_for(Probe probe, int wanted)
    {
        int seen = -1;
        for (int i = 0; i < 30 && seen != wanted; i++) {
            seen = probe();
            if (seen != wanted)
                pause_ms(100);
        }
        return seen;
    }

    void expect_magazine()
    {
        ASSERT_FALSE(window_.empty()) << "no reader window appeared; the reader said ["
                                       << output() << "] [" << reader_.errors() << "]";
        ASSERT_TRUE(wait_for_magazine()) << "the reader said [" << output() << "]";
        ASSERT_EQ(wait_first_line(1), 1);
    }
};

TEST_F(DesktopWindow, ATapOfTheLineKeyScrollsAFewLines)
{
    launch("--skip-cover");
    expect_magazine();
    key("Down", 600, 470, 150);
    pause_ms(300);
    int length = first_line_length();
    // 0.15 s at 60 frames a second, a line a frame: about nine lines.
    EXPECT_GE(length, 2) << "the view moved";
    EXPECT_LE(length, 16) << "at most 15 lines";
}

TEST_F(DesktopWindow, TheSearchBoxTypesOnceAPressAndItsQuitKeyClosesIt)
{
    launch("--skip-cover");
    expect_magazine();
    key("F3");
    ASSERT_EQ(wait_for([&] { return (int)search_box_open(); }, 1), 1);
    x("xdotool type abba");   // 12 ms apart: quicker than a frame
    EXPECT_EQ(wait_for([&] { return query_cells(); }, 4), 4);
    key("BackSpace", 600, 470, 50);
    EXPECT_EQ(wait_for([&] { return query_cells(); }, 3), 3) << "a short Backspace deletes one";
    x("import -window " + window_ + " search.png");

    key("Escape");
    EXPECT_EQ(wait_for([&] { return (int)search_box_open(); }, 0), 0);
    EXPECT_TRUE(reader_.still_running());
    key("Next");   // the magazine goes on: page down
    EXPECT_EQ(wait_first_line(26), 26);
}

TEST_F(DesktopWindow, OneClickFollowsALink)
{
    launch("--skip-cover");
    expect_magazine();
    x("xdotool mousemove 20 51 click 1");
    EXPECT_EQ(wait_first_line(kOtherLength), kOtherLength);
}

TEST_F(DesktopWindow, AFullHdScreenGetsADoubleSizeWindowThatMapsThePointer)
{
    launch("--skip-cover", "1920x1080x24", "", 2);
    expect_magazine();
    EXPECT_EQ(x("xdotool getwindowgeometry " + window_ + " | grep Geometry"),
              "  Geometry: 1280x960");
    x("import -window " + window_ + " scaled.png");
    point(20, 51);   // the link, drawn at twice its size
    pause_ms(200);
    EXPECT_EQ(row(51)[19], 0xFF0000u) << "the link under the pointer is hovered";
    x("xdotool click 1");
    EXPECT_EQ(wait_first_line(kOtherLength), kOtherLength);
}

TEST_F(DesktopWindow, AnIssueNamedOnTheCommandLineOpensFromAnotherFolder)
{
    std::string issue = dir_->path();
    for (const std::string& argument : {issue, issue + "/data.rs"}) {
        SCOPED_TRACE(argument);
        TempDir elsewhere("orvane_elsewhere", TempDir::Cwd::Stay);
        launch("--skip-cover '" + argument + "'", "", elsewhere.path());
        expect_magazine();
        stop_reader();
        EXPECT_EQ(run("ls -A '" + elsewhere.path() + "'"), "") << "nothing written where it started";
    }
}

}  // namespace

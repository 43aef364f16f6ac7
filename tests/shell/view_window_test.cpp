// Browsing in a real window: the orvane executable under Xvfb on a small
// issue, driven with xdotool past the launcher and the begin cover; page
// keys, line keys, a click on a link and the right button, each checked on
// a screenshot of the window.
#include "support/browsing_window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace browsing_window;

TEST_F(BrowsingWindow, KeysScrollAndLinksOpenAndGoBack)
{
    launch();
    ASSERT_FALSE(window_.empty()) << "no reader window appeared; the reader said [" << output()
                                   << "]";
    ASSERT_TRUE(wait_for_magazine()) << "the begin cover did not hand over; the reader said ["
                                     << output() << "]";
    EXPECT_EQ(wait_first_line(1), 1);

    key("Next");  // page down: the page starts at line 25
    EXPECT_EQ(wait_first_line(26), 26);
    key("Next");
    EXPECT_EQ(wait_first_line(51), 51);
    key("Prior");
    EXPECT_EQ(wait_first_line(26), 26);
    key("Prior");
    EXPECT_EQ(wait_first_line(1), 1);

    key("Down", 600, 470, 30);  // held: a line every frame
    pause_ms(300);
    int length = first_line_length();
    EXPECT_GT(length, 1) << "the view moved down by lines";
    key("Up", 600, 470, 1500);
    EXPECT_EQ(wait_first_line(1), 1);

    // The link under the pointer turns red; a click opens its article.
    x("xdotool mousemove 20 51");
    pause_ms(300);
    std::vector<uint32_t> pixels = row(51);
    ASSERT_EQ(pixels.size(), 640u);
    EXPECT_EQ(pixels[19], 0xFF0000u) << "hovered link";
    click(20, 51, 1);
    EXPECT_EQ(wait_first_line(kOtherLength), kOtherLength);
    click(300, 470, 3);  // the right button goes back
    EXPECT_EQ(wait_first_line(1), 1);
    // And again, with the keys: Return on the pointer's link, BackSpace back.
    x("xdotool mousemove 20 51");
    pause_ms(200);
    key("Return", 20, 51);
    EXPECT_EQ(wait_first_line(kOtherLength), kOtherLength);
    key("BackSpace", 20, 51);
    EXPECT_EQ(wait_first_line(1), 1);
}

TEST_F(BrowsingWindow, TheWheelScrollsThreeLinesANotch)
{
    launch();
    ASSERT_FALSE(window_.empty()) << "no reader window appeared; the reader said [" << output() << "]";
    ASSERT_TRUE(wait_for_magazine());
    EXPECT_EQ(wait_first_line(1), 1);
    x("xdotool mousemove 300 200 click 5");
    EXPECT_EQ(wait_first_line(4), 4) << "one notch down: three lines";
    x("xdotool click 5 click 5");
    EXPECT_EQ(wait_first_line(10), 10);
    x("xdotool click 4");
    EXPECT_EQ(wait_first_line(7), 7);
}

// The panel with a caption box in its top band and the title in DejaVu Sans.
class CaptionWindow : public BrowsingWindow {
protected:
    static constexpr int kBoxX = 10, kBoxY = 4, kBoxW = 300, kBoxH = 30;
    void prepare_issue() override
    {
        write_text("main.txt", "DATA/panels/panel.png\n40\n440\n16\n0\n1\n10\n4\n300\n30\n0\n0\n");
        run("cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf DejaVuSans.ttf");
        write_text("fonts.txt", "DATA/fonts/DejaVuSans.ttf\n");
        write_text("index.art", std::string("<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:16:16#>"
                                            "<#COLOR:FFFF00#><#TITLE#>") + title() + "<#END#>\n"
                                "<#FACENAME::FIXED#>" + index_article());
    }
    virtual std::string title() const { return "\xC9t\xE9: gypsy \xE7" "a jog"; }

    // Pixels of the top band (rows 0 to 39) that differ from the panel,
    // inside the box and outside it; the lowest row of them.
    struct TopBand {
        int inBox = 0, outside = 0, lowest = -1, rightmost = -1;
    };
    // The window is there and shows the magazine, the pointer away from the caption.
    ::testing::AssertionResult magazine_shown()
    {
        launch();
        if (window_.empty())
            return ::testing::AssertionFailure() << "no reader window appeared; the reader said [" << output() << "]";
        if (!wait_for_magazine())
            return ::testing::AssertionFailure() << "the begin cover did not hand over";
        x("xdotool mousemove 600 470");
        pause_ms(500);
        return ::testing::AssertionSuccess();
    }
    // keep: a name to copy the screenshot to in the build folder, to look at.
    TopBand top_band(const std::string& keep = "")
    {
        x("import -window " + window_ + " shot.png");
        if (!keep.empty())
            run("cp shot.png " ORVANE_BINARY_DIR "/" + keep);
        std::vector<uint32_t> pixels = shot_rows(0, 40);
        TopBand t;
        for (int i = 0; i < (int)pixels.size(); i++) {
            if (pixels[i] == kBand)
                continue;
            int px = i % 640, py = i / 640;
            bool inside = px >= kBoxX && px < kBoxX + kBoxW && py >= kBoxY && py < kBoxY + kBoxH;
            (inside ? t.inBox : t.outside)++;
            t.lowest = std::max(t.lowest, py);
            t.rightmost = std::max(t.rightmost, px);
        }
        return t;
    }
};

TEST_F(CaptionWindow, DescendersAndAccentsStayInsideTheBoxAndTheStyleKeySaysItsName)
{
    ASSERT_TRUE(magazine_shown());
    TopBand t = top_band("caption_window.png");
    EXPECT_GT(t.inBox, 300);
    EXPECT_EQ(t.outside, 0);
    // g, y and j reach the box's last rows, not below them.
    EXPECT_LE(t.lowest, kBoxY + kBoxH - 1);
    EXPECT_GE(t.lowest, kBoxY + kBoxH - 4);

    key("t");
    pause_ms(300);
    TopBand said = top_band("caption_window_said.png");
    EXPECT_EQ(said.outside, 0);
    EXPECT_NE(said.inBox, t.inBox) << "\"Transition: diagonal wipe\" in place of the title";
    // Two seconds after the key; a loaded machine may deliver the key late, so
    // look again for a while before calling the title lost.
    pause_ms(2500);
    int back = top_band().inBox;
    for (int i = 0; i < 30 && back != t.inBox; i++) {
        pause_ms(500);
        back = top_band().inBox;
    }
    EXPECT_EQ(back, t.inBox) << "the title back after two seconds";
}

class LongCaptionWindow : public CaptionWindow {
protected:
    std::string title() const override
    {
        return "A caption far too long for its box, going on and on past the right edge of it";
    }
};

TEST_F(LongCaptionWindow, TextWiderThanTheBoxStopsAtItsEdge)
{
    ASSERT_TRUE(magazine_shown());
    TopBand t = top_band("caption_window_long.png");
    EXPECT_EQ(t.outside, 0);
    EXPECT_GE(t.rightmost, kBoxX + kBoxW - 8) << "the text runs to the edge";
    EXPECT_LE(t.rightmost, kBoxX + kBoxW - 1);
}

}  // namespace

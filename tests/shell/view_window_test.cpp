// Browsing in a real window: the orvane executable under Xvfb on a small
// issue, driven with xdotool past the launcher and the begin cover; page
// keys, line keys, a click on a link and the right button, each checked on
// a screenshot of the window.
#include "shell/small_issue.h"
#include "../support/window.h"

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

using namespace small_issue;

namespace {

using support::pause_ms;
using support::run;

// Line i of the index holds (i % 60) + 1 characters, so the length of the
// first line in the band tells the scroll position; line 0 is a link.
std::string index_article()
{
    std::string text = "<#LINK:ART:DATA/arts/other.art#>L<#ENDL#>\n";
    for (int i = 1; i < 120; i++)
        text += std::string((size_t)(i % 60) + 1, 'x') + "\n";
    return text;
}

const int kOtherLength = 30;
const uint32_t kBand = PANEL_COLOUR;

class BrowsingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) ||
            access("/usr/bin/import", X_OK) || access("/usr/bin/convert", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir;
        write_small_issue();
        write_text("index.art", index_article());
        std::string other;
        for (int i = 0; i < 10; i++)
            other += std::string(kOtherLength, 'o') + "\n";
        write_text("other.art", other);
        write_text("msx.txt", "1\nDATA/msx/none.xm\n");
        write_setup({1, 1, 0, 10000, 200, 1, 0, 1, 0, 0, 1, 0, 32});
        // Escape quits, Enter activates, Up/PageDown/Down/PageUp scroll,
        // BackSpace goes back.
        std::vector<int> keys(24, 0);
        keys[0] = 1;
        keys[1] = 28;
        keys[3] = 72;
        keys[4] = 81;
        keys[5] = 80;
        keys[6] = 73;
        keys[15] = 14;
        keys[11] = 20;   // T: the transition style
        write_keydefs(keys);
        prepare_issue();
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            if (attempt > 0)
                stop_reader();
            start_reader();
        }
    }

    void TearDown() override
    {
        stop_reader();
        delete dir_;
    }

    // Changes to the issue before the reader starts.
    virtual void prepare_issue() {}

    void start_reader()
    {
        reader_.start();
        // The launcher comes first: Return presses its START button, once it
        // is there (pressed again while it stays, on a slow machine).
        int lastPress = -100;
        for (int i = 0; i < 600 && window_.empty(); i++) {
            pause_ms(50);
            window_ = x("xdotool search --name 'Orvane! #5 \\[win32\\]' 2>/dev/null | head -n1");
            if (window_.empty() && i - lastPress >= 20 &&
                !x("xdotool search --name '^Orvane #5$' 2>/dev/null").empty()) {
                key("Return", 20, 20);
                lastPress = i;
            }
        }
    }

    void stop_reader()
    {
        if (reader_.pid > 0 && window_.empty())
            lastOutput_ = output();
        reader_.stop();
        window_.clear();
    }

    std::string x(const std::string& command) { return reader_.x(command); }

    void key(const std::string& name, int atX = 600, int atY = 470, int holdMs = 100)
    {
        x("xdotool mousemove " + std::to_string(atX) + " " + std::to_string(atY));
        x("xdotool keydown " + name);
        pause_ms(holdMs);
        x("xdotool keyup " + name);
    }

    void click(int atX, int atY, int button)
    {
        x("xdotool mousemove " + std::to_string(atX) + " " + std::to_string(atY));
        pause_ms(100);
        x("xdotool mousedown " + std::to_string(button));
        pause_ms(100);
        x("xdotool mouseup " + std::to_string(button));
    }

    // The window's pixels on screen row y.
    std::vector<uint32_t> row(int y)
    {
        x("import -window " + window_ + " shot.png");
        return shot_rows(y, 1);
    }

    // Rows y … y + count - 1 of the last screenshot, left to right, top down.
    std::vector<uint32_t> shot_rows(int y, int count)
    {
        std::string text = run("/usr/bin/convert shot.png -crop 640x" + std::to_string(count) + "+0+" +
                               std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
        std::vector<uint32_t> pixels;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            size_t hash = line.find('#');
            if (line[0] == '#' || hash == std::string::npos)
                continue;
            pixels.push_back((uint32_t)std::stoul(line.substr(hash + 1, 6), nullptr, 16));
        }
        return pixels;
    }

    // Characters of the first line in the band (its glyph rows start at 46).
    int first_line_length()
    {
        std::vector<uint32_t> pixels = row(51);
        int right = -1;
        for (int px = 16; px < (int)pixels.size(); px++)
            if (pixels[px] != kBand)
                right = px;
        return right < 0 ? 0 : (right - 16) / 8 + 1;
    }

    // Polls until the first line has the length (the transitions take time).
    int wait_first_line(int length)
    {
        int seen = -1;
        for (int i = 0; i < 40; i++) {
            seen = first_line_length();
            if (seen == length)
                return seen;
            pause_ms(100);
        }
        return seen;
    }

    bool wait_for_magazine()
    {
        for (int i = 0; i < 60; i++) {
            std::vector<uint32_t> top = row(5);
            if (top.size() == 640 && top[5] == kBand)
                return true;
            pause_ms(500);
        }
        return false;
    }

    std::string output()
    {
        std::string text = reader_.output();
        return text.empty() ? lastOutput_ : text;
    }
    std::string lastOutput_;

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
};

TEST_F(BrowsingWindow, KeysScrollAndLinksOpenAndGoBack)
{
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
    pause_ms(2500);
    EXPECT_EQ(top_band().inBox, t.inBox) << "the title back after two seconds";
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

// Browsing in a real window: the orvane executable under Xvfb on a small
// issue, driven with xdotool past the launcher and the begin cover; page
// keys, line keys, a click on a link and the right button, each checked on
// a screenshot of the window.
#include "shell/browsing_window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

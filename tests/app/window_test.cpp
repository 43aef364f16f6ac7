// The window's size and scale for the desktop SDL reports, in a window and
// full screen.
#include "app/window.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLayout, TheLargestScaleThatFitsTheDesktop)
{
    const struct {
        int fullScreen, requested, desktopW, desktopH;
        WindowLayout want;
    } cases[] = {
        // A window fits the width and 90 % of the height.
        {0, 0, 1024, 768, {640, 480, 1, 0, 0}},
        {0, 0, 1920, 1080, {1280, 960, 2, 0, 0}},
        {0, 0, 1280, 1024, {640, 480, 1, 0, 0}},      // 960 rows are more than 90 % of 1024
        {0, 0, 1280, 1067, {1280, 960, 2, 0, 0}},
        {0, 0, 2560, 1440, {1280, 960, 2, 0, 0}},
        {0, 0, 3840, 2160, {2560, 1920, 4, 0, 0}},
        {0, 0, 7680, 4320, {2560, 1920, 4, 0, 0}},
        {0, 0, 0, 0, {640, 480, 1, 0, 0}},            // the desktop is not known
        {0, 0, 320, 200, {640, 480, 1, 0, 0}},
        {0, 3, 1024, 768, {640, 480, 1, 0, 0}},       // asked for: cut to what fits
        {0, 3, 3840, 2160, {1920, 1440, 3, 0, 0}},
        {0, 3, 0, 0, {1920, 1440, 3, 0, 0}},          // an unknown desktop: as asked
        {0, 1, 1920, 1080, {640, 480, 1, 0, 0}},
        // Full screen keeps the desktop's size and centres the picture.
        {1, 0, 1920, 1080, {1920, 1080, 2, 320, 60}},
        {1, 0, 1024, 768, {1024, 768, 1, 192, 144}},
        {1, 0, 640, 480, {640, 480, 1, 0, 0}},
        {1, 1, 1920, 1080, {1920, 1080, 1, 640, 300}},
        {1, 4, 1920, 1080, {1920, 1080, 2, 320, 60}},  // at most what fits
        {1, 0, 3840, 2160, {3840, 2160, 4, 640, 120}},
        {1, 0, 0, 0, {640, 480, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        WindowLayout got = window_layout(c.fullScreen, c.requested, c.desktopW, c.desktopH);
        SCOPED_TRACE(testing::Message() << (c.fullScreen ? "full screen " : "window ") << c.desktopW
                                        << "x" << c.desktopH << " scale " << c.requested);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_EQ(got.scale, c.want.scale);
        EXPECT_EQ(got.offsetX, c.want.offsetX);
        EXPECT_EQ(got.offsetY, c.want.offsetY);
    }
}

}  // namespace

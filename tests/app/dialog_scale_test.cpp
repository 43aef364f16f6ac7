// The dialogs at a whole scale: at scale 1 they are the pictures they have
// always been (pinned by their checksums), at scale N the window is N times
// the size, its picture the scale-1 picture with every pixel an N × N block,
// and a click lands on the control drawn under it. The launcher, the setup
// dialog and the stop dialog, on SDL's dummy driver with injected events.
#include "app/setup_dialog.h"
#include "app/stop_dialog.h"

#include "app/main.h"
#include "fsys/mx_fsys.h"
#include "support/dialog_support.h"

#include <gtest/gtest.h>

using namespace dialog_support;
using namespace small_issue;

namespace {

// The video surface as 0x00RRGGBB rows.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

Shot take_shot()
{
    Shot shot;
    SDL_Surface* s = sdl().SDL_GetVideoSurface();
    if (!s)
        return shot;
    shot.width = s->w;
    shot.height = s->h;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            shot.pixels.push_back(screen_rgb(x, y));
    return shot;
}

// Of the first rows (all of them by default).
uint32_t checksum(const Shot& shot, int rows = -1)
{
    size_t count = rows < 0 ? shot.pixels.size() : (size_t)rows * shot.width;
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count && i < shot.pixels.size(); i++)
        for (int b = 0; b < 3; b++)
            hash = (hash ^ ((shot.pixels[i] >> (8 * b)) & 0xFF)) * 16777619u;
    return hash;
}

// How many pixels of the large shot differ from the small one enlarged.
int differences_from_enlarged(const Shot& small, const Shot& large, int scale)
{
    int wrong = 0;
    for (int y = 0; y < large.height; y++)
        for (int x = 0; x < large.width; x++)
            if (large.at(x, y) != small.at(x / scale, y / scale))
                wrong++;
    return wrong;
}

int ruleScale = 1;
int rule(int, int) { return ruleScale; }

// A picture with some structure, so a shifted or stretched copy shows.
void write_launcher_picture()
{
    write_bmp8("launcher.bmp", 300, 280, 0x3366CC, [](int x, int y) {
        return (uint8_t)((x / 7 + y / 5) % 3 == 0 ? 200 : (x * y) % 11 == 0 ? 60 : 1);
    });
}

class ScaledDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = new TempDir;
        write_file("data.rs", "", 0);
        setup_defaults(&engineSetup);
        write_launcher_picture();
        use_script();
        ruleScale = 1;
        dialog_set_scale_rule(rule);
    }
    void TearDown() override
    {
        dialog_set_scale_rule(nullptr);
        resource_close();
        delete dir_;
    }

    // The launcher's and the setup dialog's pictures at the rule's scale;
    // the sequence ends with OK.
    void shoot_both(Shot* launcher, Shot* setup)
    {
        script().clear();
        then([launcher] { *launcher = take_shot(); });
        click(ruleScale * (10 + 137), ruleScale * (200 + 12));
        then([setup] { *setup = take_shot(); });
        click(ruleScale * (du(12) + du(40) / 2), ruleScale * (du(12) + du(14) / 2));
        setup_run_dialogs(&engineSetup.bitsPerPixel);
        EXPECT_TRUE(script_used()) << "a click at scale " << ruleScale << " missed its button";
    }

    Shot shoot_stop()
    {
        Shot stop;
        script().clear();
        then([&stop] { stop = take_shot(); });
        key(SDLK_RETURN);
        stop_dialog_show("HUFF broken !\nDATA/panels/launcher.bmp: its coded data does not decode to its size");
        return stop;
    }

    TempDir* dir_ = nullptr;
    support::SdlRestore sdlAsFound_;
};

TEST_F(ScaledDialogs, AtScaleOneThePicturesAreAsTheyWere)
{
    Shot launcher, setup;
    shoot_both(&launcher, &setup);
    Shot stop = shoot_stop();
    ASSERT_EQ(launcher.width, 300);
    ASSERT_EQ(launcher.height, 280);
    ASSERT_EQ(setup.width, 270);
    // Setup grew a foot of two lines for what Save says (empty until then).
    ASSERT_EQ(setup.height, 369);
    int foot = 0;
    for (int y = 333; y < 369; y++)
        for (int x = 0; x < 270; x++)
            foot += setup.at(x, y) != 0xC0C0C0u;
    EXPECT_EQ(foot, 0) << "the empty foot is the dialog's face";
    ASSERT_EQ(stop.width, 439);
    ASSERT_EQ(stop.height, 94);
    // Recorded from the dialogs as they were before they could be scaled.
    EXPECT_EQ(checksum(launcher), 0x5c1bc1bau);
    EXPECT_EQ(checksum(setup, 333), 0x7ac652ffu);
    EXPECT_EQ(checksum(stop), 0x438f3cb3u);
}

TEST_F(ScaledDialogs, AtScaleNEveryPixelIsAnNByNBlockAndClicksMapBack)
{
    Shot launcher1, setup1;
    shoot_both(&launcher1, &setup1);
    Shot stop1 = shoot_stop();
    for (int scale : {2, 3, 4}) {
        SCOPED_TRACE(scale);
        ruleScale = scale;
        Shot launcher, setup;
        // The clicks at the scaled places of Setup and OK must hit them.
        shoot_both(&launcher, &setup);
        Shot stop = shoot_stop();
        ASSERT_EQ(launcher.width, 300 * scale);
        ASSERT_EQ(launcher.height, 280 * scale);
        ASSERT_EQ(setup.width, setup1.width * scale);
        ASSERT_EQ(setup.height, setup1.height * scale);
        ASSERT_EQ(stop.width, stop1.width * scale);
        EXPECT_EQ(differences_from_enlarged(launcher1, launcher, scale), 0);
        EXPECT_EQ(differences_from_enlarged(setup1, setup, scale), 0);
        EXPECT_EQ(differences_from_enlarged(stop1, stop, scale), 0);
    }
}

TEST_F(ScaledDialogs, APressAtTheEdgeOfAScaledButtonCountsAndJustOutsideDoesNot)
{
    // START is 275 × 25 pixels at (10, 227) at scale 1.
    ruleScale = 3;
    for (int inside : {1, 0}) {
        SCOPED_TRACE(inside);
        int x = inside ? 3 * 10 : 3 * 10 - 1;
        script().clear();
        click(x, 3 * 227 + 30);
        if (!inside)
            key(SDLK_ESCAPE);
        int status = run_child([] { setup_run_dialogs(&engineSetup.bitsPerPixel); }).status;
        EXPECT_EQ(status, inside ? 0 : 666 & 0xFF);
    }
}

}  // namespace

/*
 * Plays the opening and closing covers frame by frame: a test sets fakeNow, draws into a 640 by
 * 480 screen and compares single pixels with values worked out independently. Both covers keep
 * their state in the globals begCover and endCover, which the fixture resets around each test.
 * Frames within a test must stay in order, since loading, playing the tune and finishing carry
 * over from one draw to the next.
 */
#include "ui/begcover.h"
#include "ui/endcover.h"

#include "support/child.h"
#include "support/fatal.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace support;

namespace {

// Truncates each weighted channel before adding, so the sum can be one lower than a blend rounded
// once: channels 1 and 1 at alpha 0.5 give 0 + 0 = 0. The loop stops at bit 24, which leaves the
// top byte zero.
uint32_t blend_reference(uint32_t s, uint32_t d, float alpha)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= (uint32_t)((int)((double)alpha * sc) + (int)((1.0 - (double)alpha) * dc)) << shift;
    }
    return out;
}

struct CoverTest : ::testing::Test {
    support::SdlRestore sdlAsFound_;
    TempCwd cwd;
    Pix screen{};
    void SetUp() override
    {
        use_fake_clock();
        record_ui_calls();
        begCover = BegCover();
        make_pix(&screen, 640, 480, 0x102030);
    }
    // The destroy calls need the pointers still held in the globals, so endCover is replaced only
    // after them.
    void TearDown() override
    {
        begcover_destroy();
        endcover_destroy();
        endCover = EndCover();
        pix_free(&screen);
    }
    void fill(uint32_t colour)
    {
        for (int i = 0; i < 640 * 480; i++)
            screen.pixels[i] = colour;
    }
};

const uint32_t kCover = 0x204060, kSecond = 0xC0A080;

TEST_F(CoverTest, BeginCoverCrossFadesAndFinishesAfterThirteenSeconds)
{
    write_png_fill("cov.png", 4, 4, kCover);
    write_png_fill("tamsel.png", 4, 4, kSecond);
    const uint32_t start = 1000;
    // Times are milliseconds after the first draw. The fade runs from 8000 to 9500, so 8750 gives
    // 750 / 1500 = 0.5. Finishing is strict: 13000 still reports 0, 13001 reports 1.
    struct { uint32_t after; uint32_t shown; int finished; } frames[] = {
        {0, kCover, 0},       // loads, copies the cover
        {5, kCover, 0},       // the second frame asks for the tune
        {7999, kCover, 0},
        {8000, kCover, 0},    // factor 0: the cover alone
        {8750, blend_reference(kSecond, kCover, 0.5f), 0},
        {9499, blend_reference(kSecond, kCover, 1499.0f / 1500), 0},
        {9500, kSecond, 0},
        {13000, kSecond, 0},
        {13001, kSecond, 1},
    };
    for (auto& f : frames) {
        fakeNow = start + f.after;
        begcover_draw(&screen);
        EXPECT_EQ(pixel(screen, 3, 3), f.shown) << f.after;
        EXPECT_EQ(pixel(screen, 4, 4), 0x102030u);
        EXPECT_EQ(begcover_finished(), f.finished) << f.after;
    }
    EXPECT_EQ(begCover.loaded, 0);  // the pictures are freed
    EXPECT_EQ(begCover.cover.pixels, nullptr);
    EXPECT_EQ(begCover.second.pixels, nullptr);
    ASSERT_EQ(uiLog.played.size(), 1u);
    EXPECT_EQ(uiLog.played[0], "DATA/msx/beg.xm");
    // Once finished it draws nothing, ever.
    screen.pixels[0] = 1;
    // Pixel 0 lies inside the 4 by 4 cover, so any further draw would overwrite the 1 stored
    // there.
    fakeNow += 100;
    begcover_draw(&screen);
    EXPECT_EQ(screen.pixels[0], 1u);
    EXPECT_EQ(uiLog.played.size(), 1u);
}

// Texture pixels hold their own index + 1, so every globe pixel names its source.
void write_end_cover(int textureRows)
{
    // The largest value is 640 * 480 = 307200, which fits in 24 bits, so no index is cut when it
    // passes through the picture file.
    std::vector<uint32_t> px((size_t)640 * textureRows);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (uint32_t)i + 1;
    write_png("text.png", 640, textureRows, px);
    write_png_fill("cov2.png", 640, 480, 0x90A0B0);
}

TEST_F(CoverTest, EndCoverFadesInSpinsAndRequestsQuitAfterTwoMinutes)
{
    write_end_cover(480);
    endcover_draw(&screen);  // idle: nothing
    EXPECT_EQ(pixel(screen, 0, 0), 0x102030u);
    EXPECT_EQ(endcover_running(), 0);
    const uint32_t start = 5000;
    fakeNow = start;
    endcover_start();
    EXPECT_EQ(endcover_running(), 1);
    endcover_draw(&screen);
    ASSERT_EQ(endCover.loaded, 1);
    // Rows run from 203 above the centre to 203 below it: 2 * 203 + 1 = 407. Only the middle one
    // reaches the full radius.
    EXPECT_EQ(endCover.row_count, 407);
    EXPECT_EQ(endCover.radius, 203);
    EXPECT_EQ(endCover.half_widths[0], 0);
    EXPECT_EQ(endCover.half_widths[203], 203);
    for (int i = 0; i < endCover.row_count; i++) {
        if (i != 203) {
            EXPECT_LT(endCover.half_widths[i], 203) << "row " << i;
        }
    }

    // The fade mixes with what the target already holds, so the screen is refilled with a known
    // colour first.
    fakeNow = start + 1000;
    fill(0x102030);
    endcover_draw(&screen);
    uint32_t blended = blend_reference(0x90A0B0, 0x102030, 1000.0f / 1500);
    EXPECT_EQ(pixel(screen, 320, 243), blended);  // no globe yet
    EXPECT_EQ(pixel(screen, 0, 0), blended);

    // The globe: centre column 320, top row 40; pixel = texture index + 1.
    auto rowStart = [](int i) { return 640 * (int)((480.0 / 407) * i); };
    // The arcsine scaled by 2/pi runs from 0 to 1, so half a globe row spans up to 320 texture
    // columns. At row 203, j = 202 gives 299; with k = 300 both sides stay within one texture row,
    // at columns 599 and 1.
    auto offset = [](int i, int j) {
        double h = std::trunc(std::sqrt(203.0 * 203 - (203.0 - i) * (203.0 - i)));
        return (int)(320.0 * (std::asin(j / h) * 0.6366197723675814));
    };
    fakeNow = start + 3000;  // k = 300
    endcover_draw(&screen);
    struct { int i, j; } spots[] = {{203, 0}, {203, 202}, {100, 50}, {300, 1}, {1, 19}};
    for (auto& s : spots) {
        EXPECT_EQ(pixel(screen, 320 + s.j, 40 + s.i), (uint32_t)(rowStart(s.i) + 300 + offset(s.i, s.j) + 1))
            << s.i << "," << s.j;
        EXPECT_EQ(pixel(screen, 320 - s.j, 40 + s.i), (uint32_t)(rowStart(s.i) + 300 - offset(s.i, s.j) + 1))
            << s.i << "," << s.j;
    }
    EXPECT_EQ(pixel(screen, 320, 40), 0x90A0B0u);       // row 0 has no pixels
    EXPECT_EQ(pixel(screen, 320 + 203, 243), 0x90A0B0u); // beyond the widest row

    // One full turn every 6.4 s.
    std::vector<uint32_t> first(screen.pixels, screen.pixels + 640 * 480);
    // The texture moves one column every 10 ms, so 6400 ms is its whole width of 640, while 10 ms
    // more must already change the frame.
    fakeNow = start + 3000 + 6400;
    endcover_draw(&screen);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), screen.pixels));
    fakeNow = start + 3010;
    endcover_draw(&screen);
    EXPECT_FALSE(std::equal(first.begin(), first.end(), screen.pixels));

    // The globe fades in over the picture between 1.5 and 2 s.
    fakeNow = start + 1750;
    fill(0x102030);
    endcover_draw(&screen);
    EXPECT_EQ(pixel(screen, 0, 0), blend_reference(0x90A0B0, 0x102030, 1 - 250 * 0.002f));
    // At 1750 ms the texture has moved 175 columns, and the picture's weight is 1 - 250 * 0.002 =
    // 0.5 over the globe's centre pixel.
    uint32_t globe = (uint32_t)(rowStart(203) + 175 + 1);
    EXPECT_EQ(pixel(screen, 320, 243), blend_reference(0x90A0B0, globe, 1 - 250 * 0.002f));

    fakeNow = start + 120000;
    EXPECT_EQ(endcover_draw(&screen), 0);
    EXPECT_EQ(endcover_running(), 1);
    fakeNow = start + 120001;
    EXPECT_EQ(endcover_draw(&screen), 1) << "its time is up";
    EXPECT_EQ(endcover_draw(&screen), 0) << "said once";
    EXPECT_EQ(endcover_running(), 0);
    EXPECT_EQ(endCover.loaded, 0);
    EXPECT_EQ(endCover.half_widths, nullptr);
}

TEST_F(CoverTest, EndCoverTextureMustBe640By480)
{
    write_end_cover(400);
    // Only the texture has the wrong height here; cov2.png keeps its full size, so the message can
    // come only from the texture.
    std::string out = child_stdout([this] {
        endcover_start();
        endcover_draw(&screen);
    });
    EXPECT_EQ(fatal_unit_and_message(out), "endcover : Wrong cover sizes !");
}

}  // namespace

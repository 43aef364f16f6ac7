/*
 * Builds panels from small generated pictures, draws their decorations onto a screen and reads the
 * pixels back. Each source pixel, frame and button has a colour of its own, so a pixel tells which
 * part was drawn and from where, while the sentinel colour marks what was left alone. Animations
 * follow fakeNow, and the caption and scroll answers come from uiLog, so both are set before the
 * draw they affect. Cases that must stop the program run in a child, and the test reads the
 * message from its output.
 */
#include "ui/panel.h"

#include "support/child.h"
#include "support/fatal.h"
#include "support/picture_fixtures.h"
#include "support/ui_harness.h"

#include "gfx/loadreason.h"
#include "gfx/pixload.h"

#include <gtest/gtest.h>

using namespace support;

namespace {

// Pictures of 8 x 10 whose pixel encodes its row and column, so a band's
// source rows can be read back from any of its pixels.
const int kW = 8, kH = 10;
// Red holds the row plus one, blue the column, and green is fixed at 1: (2, 3) gives 0x040102. No
// picture pixel can therefore equal the sentinel or the 0 expected of an empty image.
uint32_t picture_colour(int x, int y) { return 0x010000u * (uint32_t)(y + 1) + 0x100u + (uint32_t)x; }
const uint32_t kSentinel = 0xEEEEEE;

struct PanelTest : ::testing::Test {
    support::SdlRestore sdlAsFound_;
    TempCwd cwd;
    Panel panel{};
    Pix screen{};
    void SetUp() override
    {
        use_fake_clock();
        record_ui_calls();
        std::vector<uint32_t> px;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                px.push_back(picture_colour(x, y));
        write_png("pic.png", kW, kH, px);
        // Mask: columns 0-3 value 1, 4-5 value 2, 6-7 value 3.
        std::vector<uint8_t> mask;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                mask.push_back(x < 4 ? 1 : x < 6 ? 2 : 3);
        write_gif("mask.gif", kW, kH, mask);
        write_png_fill("red.png", 1, 1, 0xFF0000);
        write_png_fill("green.png", 1, 1, 0x00FF00);
        make_pix(&screen, kW, kH, kSentinel);
    }
    // Runs also after tests that have already destroyed the panel or never created it, so
    // panel_destroy has to accept both states.
    void TearDown() override
    {
        panel_destroy(&panel);
        pix_free(&screen);
    }
    // Needed before each draw whose untouched pixels are checked, because the screen otherwise
    // still shows the previous case.
    void clear_screen()
    {
        for (int i = 0; i < screen.width * screen.height; i++)
            screen.pixels[i] = kSentinel;
    }
};

// The first two fields are the rows passed to panel_create, the rest what must come out. The three
// row counts add up to the picture's 10 in every case, and hasBottom can be 1 with no rows below.
struct BandCut {
    int top, bottom;
    int hasTop, hasBottom, topRows, bandRows, bottomRows;
};

TEST_F(PanelTest, BandsAreCutAtTheConfiguredRows)
{
    const BandCut cases[] = {
        {0, 0, 0, 0, 0, 10, 0},     // whole picture is the article band
        {-3, -1, 0, 0, 0, 10, 0},
        {0, 6, 0, 1, 0, 6, 4},      // no top band: rows 0-5, bottom band from row 6
        {3, 7, 1, 1, 3, 4, 3},
        {1, 10, 1, 1, 1, 9, 0},     // bottom at the picture's last row + 1: empty bottom band
    };
    for (const BandCut& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " bottom " << c.bottom);
        panel_create(&panel, "pic.png", c.top, c.bottom, nullptr);
        EXPECT_EQ(panel.has_top, c.hasTop);
        EXPECT_EQ(panel.has_bottom, c.hasBottom);
        EXPECT_EQ(panel.top_band.height, c.topRows);
        EXPECT_EQ(panel.article_band.height, c.bandRows);
        EXPECT_EQ(panel.bottom_band.height, c.bottomRows);
        EXPECT_EQ(panel.article_band.width, kW);
        // The article band's first row is the source row just after the top band: with a cut at 3
        // and 7 it shows source row 3, and its last row, 3 + 4 - 1, is source row 6.
        EXPECT_EQ(pixel(panel.article_band, 2, 0), picture_colour(2, c.topRows));
        ASSERT_EQ(panel.image_a.height, c.bandRows);
        ASSERT_EQ(panel.image_b.height, c.bandRows);
        EXPECT_EQ(pixel(panel.image_a, 5, c.bandRows - 1), picture_colour(5, c.topRows + c.bandRows - 1));
        // image_a starts as a copy of the article rows, image_b starts out black.
        EXPECT_EQ(pixel(panel.image_b, 5, c.bandRows - 1), 0u);
        // The decorations put the bands back where they were cut from and leave the article rows.
        clear_screen();
        // A null article is allowed here because this panel has neither a caption box nor a
        // progress bar.
        panel_draw_decor(&panel, nullptr, &screen, 0, 0, 0, 0);
        for (int y = 0; y < kH; y++) {
            bool inBand = y >= c.topRows && y < c.topRows + c.bandRows;
            EXPECT_EQ(pixel(screen, 3, y), inBand ? kSentinel : picture_colour(3, y)) << "row " << y;
        }
        panel_destroy(&panel);
    }
}

struct FatalCase {
    const char* what;
    int top, bottom;
    const char* picture;
    const char* mask;
    const char* expected;
};

TEST_F(PanelTest, BadPanelsStopWithTheirMessage)
{
    write_gif("small_mask.gif", kW - 1, kH, std::vector<uint8_t>((kW - 1) * kH, 1));
    // The file begins with a valid GIF signature, so the failure comes from what follows it, and
    // the message names the decoder.
    write_text("broken.gif", "GIF89a not really");
    const FatalCase cases[] = {
        {"top = bottom", 4, 4, "pic.png", nullptr, "Internal error !"},
        {"bottom above top", 5, 3, "pic.png", nullptr, "Internal error !"},
        {"top without bottom", 5, 0, "pic.png", nullptr, "Internal error !"},
        {"bottom beyond the picture", 3, 11, "pic.png", nullptr, "Internal error !"},
        {"bottom band only, beyond", 0, 11, "pic.png", nullptr, "Internal error !"},
        {"no picture name", 0, 0, nullptr, nullptr, "Internal error !"},
        {"mask narrower than the picture", 0, 0, "pic.png", "small_mask.gif", "Buttonmask have wrong size !"},
        {"mask not a GIF", 0, 0, "pic.png", "broken.gif", "Pix loader error ![GIF]"},
    };
    for (const FatalCase& c : cases) {
        // A fresh child for each case keeps the stop from ending the test run, and each one starts
        // with an empty Panel.
        std::string out = child_stdout([&] {
            Panel p{};
            panel_create(&p, c.picture, c.top, c.bottom, c.mask);
        });
        EXPECT_EQ(fatal_unit_and_message(out), "panel : " + std::string(c.expected)) << c.what;
    }
}

TEST_F(PanelTest, LaterButtonOfOneMaskValueWinsAndUnmatchedValuesReportNothing)
{
    panel_create(&panel, "pic.png", 0, 0, "mask.gif");
    // Both buttons sit at (1, 1) and share mask value 1, since 0x101 & 0xFF is 1, so the colour of
    // that one pixel tells which of them was drawn.
    panel_add_button(&panel, "red.png", 1, 1, 1, 5);
    panel_add_button(&panel, "green.png", 1, 1, 0x101, 7);  // only the low byte counts
    struct { int x, y, action; uint32_t drawn; } cases[] = {
        {0, 0, 7, 0x00FF00},       // value 1: the later button
        {3, 9, 7, 0x00FF00},
        {4, 0, 0, kSentinel},      // value 2: no button
        {7, 9, 0, kSentinel},      // value 3: no button
        {-1, 0, 0, kSentinel},     // outside the mask
        {0, -1, 0, kSentinel},
        {kW, 0, 0, kSentinel},
        {0, kH, 0, kSentinel},
    };
    // Earlier cases hover over the button and later ones do not, so these also show that a still
    // button disappears as soon as the mouse leaves it. Column 8 and row 10 are the first
    // positions past the mask.
    for (auto& c : cases) {
        panel_set_mouse(&panel, c.x, c.y);
        EXPECT_EQ(panel_hovered_action(&panel), c.action) << c.x << "," << c.y;
        clear_screen();
        panel_draw_decor(&panel, nullptr, &screen, 0, 0, 0, 0);
        EXPECT_EQ(pixel(screen, 1, 1), c.drawn) << c.x << "," << c.y;
    }
}

// The mask is kept as runs: every pixel reads back as the GIF holds it, at
// run edges, in rows of one value, of a value per pixel, at both row ends.
TEST_F(PanelTest, TheMaskReadsEveryPixelAsItsPictureHoldsIt)
{
    // At this width x * 5 stays at or below 180, so row 1 holds 37 different values and every
    // pixel there starts a new run.
    const int w = 37, h = 9;
    std::vector<uint8_t> values;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            values.push_back(y == 0   ? 7                                   // one run
                             : y == 1 ? (uint8_t)(x * 5 % 256)              // a run a pixel
                             : y == 2 ? (uint8_t)(x < 36 ? 0 : 255)          // a last run of one
                             : y == 3 ? (uint8_t)(x == 0 ? 255 : 0)          // a first run of one
                                      : (uint8_t)((x / (y + 1)) % 3 * 40));  // wider runs
    write_gif("many.gif", w, h, values);
    // The panel picture has the mask's size, because panel_create stops on a mask that is
    // narrower.
    write_png_fill("wide.png", w, h, 0x202020);
    panel_create(&panel, "wide.png", 0, 0, "many.gif");
    int differing = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            differing += panel_mask_value(panel.mask, x, y) != values[(size_t)y * w + x];
    EXPECT_EQ(differing, 0);
    // 7 occurs only in row 0, and 5 * 36 = 180 only in the last pixel of row 1, so a lookup that
    // skipped a row or a final run would miss one of them. The absent values below lie next to
    // held ones, such as 6 beside 7.
    for (int v : {0, 7, 40, 80, 255, 5 * 36})
        EXPECT_TRUE(panel_mask_holds(panel.mask, v)) << v;
    for (int v : {1, 6, 41, 254})
        EXPECT_FALSE(panel_mask_holds(panel.mask, v)) << v;
    // Cut at row ends the picture has 73 runs, well under the limit of 37 * 9 / 2 = 166, even with
    // one row that has a run for every pixel.
    EXPECT_LT(panel.mask.runs.size(), (size_t)w * h / 2) << "runs, not pixels";
}

TEST_F(PanelTest, NoMaskNoButtons)
{
    panel_create(&panel, "pic.png", 0, 0, nullptr);
    // (1, 1) lies on mask value 1 in the second half of the test, so the 0 there comes from having
    // no button, not from missing the mask.
    panel_set_mouse(&panel, 1, 1);
    EXPECT_EQ(panel_hovered_action(&panel), 0);
    panel_destroy(&panel);
    panel_create(&panel, "pic.png", 0, 0, "mask.gif");
    panel_set_mouse(&panel, 1, 1);
    EXPECT_EQ(panel_hovered_action(&panel), 0);
}

TEST_F(PanelTest, AnimatedButtonPlaysForwardHoldsAndRewinds)
{
    std::string list;
    for (int i = 0; i < 5; i++) {
        std::string name = "frame" + std::to_string(i) + ".png";
        write_png_fill(name, 1, 1, 0x000100u * (uint32_t)(i + 1));
        // The list uses CRLF line ends and the file an upper-case extension, so loading must cope
        // with both to find the frames.
        list += name + "\r\n";
    }
    write_text("button.ANI", list);
    panel_create(&panel, "pic.png", 0, 0, "mask.gif");
    panel_add_button(&panel, "button.ANI", 5, 5, 2, 4);
    ASSERT_EQ(panel.buttons->animated, 1);
    ASSERT_EQ(panel.buttons->frame_count, 5);
    const int kNothing = -1;
    // A frame lasts 120 ms. Going forward the frame is elapsed / 120, held at 4. After the mouse
    // leaves at 2100, the rows fit 5 - elapsed / 120, also held at 4: 2340 gives 5 - 2 = 3, and
    // 2820 gives -1, where nothing is drawn. The rows depend on each other and must run in this
    // order.
    struct { uint32_t now; int hovered; int frame; } timeline[] = {
        {1000, 1, 0},        // the hover begins
        {1119, 1, 0},
        {1120, 1, 1},
        {2000, 1, 4},        // 1000 / 120 = 8, held at the last frame
        {2100, 0, 4},        // the mouse leaves: the furthest frame first
        {2220, 0, 4},
        {2340, 0, 3},
        {2460, 0, 2},
        {2580, 0, 1},
        {2700, 0, 0},
        {2820, 0, kNothing}, // rewound out of sight
        {9000, 0, kNothing},
    };
    for (auto& step : timeline) {
        fakeNow = step.now;
        // Column 4 has mask value 2, the button's own, and column 0 has value 1, which no button
        // uses here.
        panel_set_mouse(&panel, step.hovered ? 4 : 0, 0);
        clear_screen();
        panel_draw_decor(&panel, nullptr, &screen, 0, 0, 0, 0);
        uint32_t expected = step.frame == kNothing ? kSentinel : 0x000100u * (uint32_t)(step.frame + 1);
        EXPECT_EQ(pixel(screen, 5, 5), expected) << "at " << step.now;
    }
}

TEST_F(PanelTest, AniChainFrameFollowsTheTicksSinceCreation)
{
    // The header gives the frame count, the milliseconds per frame and the position: 4 frames of
    // 100 ms at (2, 3).
    std::string file = "4 100 2 3\n";
    for (int i = 0; i < 4; i++) {
        std::string name = "chain" + std::to_string(i) + ".png";
        write_png_fill(name, 1, 1, 0x010101u * (uint32_t)(i + 1));
        file += name + "\n";
    }
    write_text("chain.txt", file);
    // Starting at 500 tells time since creation from the bare clock: the clock alone would give
    // 500 / 100 % 4 = 1 for the first case, not 0. After 1450 ms the frame is 14 % 4 = 2, and
    // after 1600 it wraps to 16 % 4 = 0.
    fakeNow = 500;
    panel_create(&panel, "pic.png", 0, 0, nullptr);
    panel_add_anichain(&panel, "chain.txt");
    struct { uint32_t after; int frame; } cases[] = {{0, 0}, {99, 0}, {100, 1}, {1450, 2}, {1500, 3}, {1600, 0}};
    for (auto& c : cases) {
        fakeNow = 500 + c.after;
        panel_draw_decor(&panel, nullptr, &screen, 0, 0, 0, 0);
        EXPECT_EQ(pixel(screen, 2, 3), 0x010101u * (uint32_t)(c.frame + 1)) << c.after;
    }
}

// A chain keeps its frames as file bytes and decodes the one it draws: every
// frame drawn (and drawn again after the others) is the picture the file
// loads as, for each decoder, a damaged picture too; the files read at load
// are the ones drawn, whatever the folder holds later.
TEST_F(PanelTest, AniChainFramesDrawAsTheirPicturesLoad)
{
    std::vector<uint32_t> pattern;
    fixtures::Bytes samples;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            pattern.push_back(0x102030u * (uint32_t)(x + 1) ^ 0x0A0B0Cu * (uint32_t)(y + 1));
            samples.insert(samples.end(), {(uint8_t)(40 * x), (uint8_t)(25 * y), (uint8_t)(90 + 10 * x)});
        }
    std::vector<uint8_t> indexes;
    // Seven values over rows of eight pixels shift the pattern by one in each row, so swapped or
    // skipped rows show up.
    for (int i = 0; i < kW * kH; i++)
        indexes.push_back((uint8_t)(i % 7));
    write_png("f0.png", kW, kH, pattern);
    write_gif("f1.gif", kW, kH, indexes);
    fixtures::write_file("f2.bmp", fixtures::make_bmp(kW, kH, 24, pattern));
    ASSERT_TRUE(fixtures::make_jpg("f3.jpg", kW, kH, 3, samples));
    // The file ends inside its image data: the decoder shows the rows there are.
    fixtures::Bytes noise;
    // Shift binds tighter than xor, so this is (i * 37) ^ (i >> 5). The uneven samples give the
    // JPEG plenty of image data, so that cutting the file in half lands inside it.
    for (int i = 0; i < 64 * 64 * 3; i++)
        noise.push_back((uint8_t)(i * 37 ^ i >> 5));
    ASSERT_TRUE(fixtures::make_jpg("whole.jpg", 64, 64, 3, noise));
    std::string whole = read_text("whole.jpg");
    write_text("f4.jpg", whole.substr(0, whole.size() / 2));
    const char* names[] = {"f0.png", "f1.gif", "f2.bmp", "f3.jpg", "f4.jpg"};
    std::vector<Pix> expected(5);
    std::string chain = "5 100 0 0\n";
    for (int i = 0; i < 5; i++) {
        pix_load(names[i], &expected[(size_t)i]);
        chain += std::string(names[i]) + "\n";
    }
    // f4.jpg is the last name loaded above, so the warning read here belongs to it.
    ASSERT_STRNE(load_warning(), "") << "f4.jpg is damaged";
    write_text("chain.txt", chain);
    Pix big{};
    make_pix(&big, 64, 64, kSentinel);
    fakeNow = 1000;
    panel_create(&panel, "pic.png", 0, 0, nullptr);
    panel_add_anichain(&panel, "chain.txt");
    for (const char* name : names)
        write_png_fill(name, 1, 1, 0x123456);   // later files are never read
    // Every frame is drawn once, then 0 and 3 again, for which the clock is set back. Frame 3 is
    // at 1300, that is (1300 - 1000) / 100.
    for (int frame : {0, 1, 2, 3, 4, 0, 3}) {
        fakeNow = 1000 + 100 * (uint32_t)frame;
        // Frames differ in size, so a smaller one would otherwise leave the rest of a larger one
        // on the target.
        for (int i = 0; i < 64 * 64; i++)
            big.pixels[i] = kSentinel;
        panel_draw_decor(&panel, nullptr, &big, 0, 0, 0, 0);
        const Pix& e = expected[(size_t)frame];
        int differing = 0;
        for (int y = 0; y < e.height; y++)
            for (int x = 0; x < e.width; x++)
                differing += pixel(big, x, y) != pixel(e, x, y);
        EXPECT_EQ(differing, 0) << names[frame];
        // For the 8 by 10 frames this looks at (8, 0), just past the right edge. The 64 by 64 one
        // fills the target, so there it compares the first pixel of the last row instead.
        EXPECT_EQ(pixel(big, e.width < 64 ? e.width : 0, e.height < 64 ? 0 : e.height - 1),
                  e.width < 64 ? kSentinel : pixel(e, 0, e.height - 1))
            << names[frame] << ": nothing past the frame";
    }
    for (Pix& e : expected)
        pix_free(&e);
    pix_free(&big);
}

TEST_F(PanelTest, BadAnimationFilesStop)
{
    write_png_fill("f.png", 1, 1, 1);
    // f.png exists and loads, so what stops each case is the chain file itself: no header, three
    // numbers instead of four, no frames, a frame time of zero, or fewer names than the header
    // counts. The null entry stands for no file at all, which has its own message.
    struct { const char* content; const char* expected; } cases[] = {
        {"", "Internal error !"},
        {"4 100 2\nf.png\n", "Internal error !"},
        {"0 100 0 0\n", "Internal error !"},
        {"1 0 0 0\nf.png\n", "Internal error !"},
        {"2 100 0 0\nf.png\n", "Internal error !"},
        {nullptr, "Cannot open AniChain file !"},
    };
    for (auto& c : cases) {
        // Without this the case with no file would find the chain file left by the case before it.
        std::remove("chain.txt");
        if (c.content)
            write_text("chain.txt", c.content);
        std::string out = child_stdout([] {
            Panel p{};
            panel_create(&p, "pic.png", 0, 0, nullptr);
            panel_add_anichain(&p, "chain.txt");
        });
        EXPECT_EQ(fatal_unit_and_message(out), "panel : " + std::string(c.expected))
            << (c.content ? c.content : "(missing)");
    }
    std::string out = child_stdout([] {
        Panel p{};
        panel_create(&p, "pic.png", 0, 0, "mask.gif");
        panel_add_button(&p, "missing.ani", 0, 0, 1, 1);
    });
    EXPECT_EQ(fatal_unit_and_message(out), "panel : Cannot open button animation file !");
}

// Bar picture 8 wide: columns 0-3 the full state, 4-7 the empty state.
struct BarCase {
    int interpolate;
    float fraction, t, from, to;
    int firstColumn;
};

TEST_F(PanelTest, ProgressBarShowsTheWindowOfItsFraction)
{
    std::vector<uint32_t> bar;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++)
            bar.push_back(0x0A0000u + (uint32_t)x);
    write_png("bar.png", 8, 2, bar);
    Pix wide{};
    make_pix(&wide, 20, 20, kSentinel);
    panel_create(&panel, "pic.png", 0, 0, nullptr);
    panel_set_progress_bar(&panel, "bar.png", 11, 17);  // right edge 19, bottom 19: just inside
    Art* art = article_new();
    // The window starts at column trunc(4 * (1 - f)), with f limited to 0 through 1. Interpolated,
    // f is from + (to - from) * t, so 0.2 + 0.6 * 0.5 = 0.5 starts at column 2. Those two rows set
    // the article's fraction to 0 and 1, which would give 4 and 0, so they show that it is
    // ignored.
    const BarCase cases[] = {
        {0, 0.0f, 0, 0, 0, 4},     // f = 0: the right half
        {0, 1.0f, 0, 0, 0, 0},     // f = 1: the left half
        {0, 0.5f, 0, 0, 0, 2},
        {0, 1.7f, 0, 0, 0, 0},     // clamped
        {0, -3.0f, 0, 0, 0, 4},
        {1, 0.0f, 0.5f, 0.2f, 0.8f, 2},  // interpolated: 0.5
        {1, 1.0f, 0.25f, 0.0f, 1.0f, 3}, // trunc(4 * 0.75)
    };
    for (const BarCase& c : cases) {
        uiLog.scrollFraction = c.fraction;
        panel_draw_decor(&panel, art, &wide, c.interpolate, c.t, c.from, c.to);
        for (int y = 0; y < 2; y++)
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(pixel(wide, 11 + i, 17 + y), 0x0A0000u + (uint32_t)(c.firstColumn + i))
                    << "fraction " << c.fraction << " interpolate " << c.interpolate;
        EXPECT_EQ(pixel(wide, 15, 17), kSentinel);  // only half the bar is shown
    }
    article_delete(art);
    pix_free(&wide);

    // The bar is 8 by 2 on a 20 by 20 screen, and an edge at exactly 20 is already refused: 12 + 8
    // and 18 + 2. The draw interpolates, so it needs no article.
    struct { int x, y; } rejected[] = {{12, 0}, {0, 18}, {-1, 0}, {0, -1}, {20, 0}};
    for (auto& r : rejected) {
        std::string out = child_stdout([&] {
            Pix s{};
            make_pix(&s, 20, 20, 0);
            Panel p{};
            panel_create(&p, "pic.png", 0, 0, nullptr);
            panel_set_progress_bar(&p, "bar.png", r.x, r.y);
            panel_draw_decor(&p, nullptr, &s, 1, 0, 0, 0);
        });
        EXPECT_EQ(fatal_unit_and_message(out), "panel : ProgressBar origin has bad values !")
            << r.x << "," << r.y;
    }
}

TEST_F(PanelTest, CaptionIsDrawnFreshEveryFrameKeyedAboveTheFacesDescent)
{
    struct Case {
        int descent;
        const char* note;
        int baseline;
        const char* drawn;   // "" for the article's own caption
        int charWidth;       // of the caption's face
    } cases[] = {
        {0, nullptr, 4, "", 0},
        {1, nullptr, 3, "", 1},
        {1, "Exported to fil_3.txt", 3, "Exported to fil_3.txt", 0},
        {1, "Exported to fil_3.txt", 3, "E...t", 1},
        {1, "Off", 3, "Off", 1},
    };
    for (const Case& c : cases) {
        record_ui_calls();
        uiLog.captionDescent = c.descent;
        uiLog.captionCharWidth = c.charWidth;
        Panel p;
        panel_create(&p, "pic.png", 0, 0, nullptr);
        panel_set_caption_box(&p, 1, 2, 5, 4);
        panel_set_caption_note(&p, c.note);
        Art* art = article_new();
        // Caption pixel (0, 0) lands on the screen at (1, 2), the box's corner, where the test
        // expects the sentinel. The old colour would show there if the image were not cleared
        // before each draw.
        p.caption_image.pixels[0] = 0x777777;  // left over from an earlier frame
        clear_screen();
        panel_draw_decor(&p, art, &screen, 0, 0, 0, 0);
        EXPECT_EQ(uiLog.captionY, c.baseline) << c.descent;
        EXPECT_EQ(uiLog.captionText, c.drawn);
        EXPECT_EQ(pixel(screen, 2, 3), 0x123456u);          // the caption's pixel (1, 1)
        EXPECT_EQ(pixel(screen, 1, 2), kSentinel);          // cleared, so keyed out
        article_delete(art);
        panel_destroy(&p);
    }
}

// A note wider than its box keeps its start and its end around "...", and
// never comes back wider than the box (every character 8 pixels here).
TEST(PanelFitCaption, ShortensTheMiddleOfWhatDoesNotFit)
{
    // A box of 63 holds 63 / 8 = 7 characters; three go to the dots, leaving two at each end. When
    // the remainder is odd the end gets the extra one: 272 / 8 = 34 leaves 31, split 15 and 16. A
    // box too narrow for the dots gets as many of them as fit, and a text that fills its box
    // exactly is left alone.
    const struct {
        const char* text;
        int box;
        const char* fitted;
    } cases[] = {
        {"Music off", 200, "Music off"},
        {"Exactly80p", 80, "Exactly80p"},
        {"Not opened: /etc/passwd is outside the issue", 272, "Not opened: /et...utside the issue"},
        {"Cannot open a-rather-long-article-name.art", 200, "Cannot open...le-name.art"},
        {"abcdefgh", 63, "ab...gh"},
        {"abcdefgh", 20, ".."},
        {"abcdefgh", 0, ""},
        {"", 0, ""},
    };
    auto width = [](const std::string& t) { return 8 * (int)t.size(); };
    for (const auto& c : cases) {
        std::string fitted = panel_fit_caption(c.text, c.box, width);
        EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.box;
        EXPECT_LE(width(fitted), c.box) << c.text;
    }
}

}  // namespace

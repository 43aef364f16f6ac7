#include "ui/panel.h"

#include "articles/art.h"
#include "articles/art_local.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/pictures.h"
#include "support/ui_harness.h"
#include "ui/ui_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace support;

namespace {

const uint32_t kSentinel = 0xEEEEEE;

// A panel whose band is rows top ... top + height - 1 of a width-wide screen,
// with distinct patterns in image_a and image_b.
struct BandTest : ::testing::Test {
    support::SdlRestore sdlAsFound_;
    TempCwd cwd;
    Panel panel{};
    Pix screen{};
    int width = 0, height = 0, top = 0;

    void SetUp() override
    {
        use_fake_clock();
        record_ui_calls();
    }
    void make_band(int w, int topRows, int bandRows, int bottomRows)
    {
        width = w;
        height = bandRows;
        top = topRows;
        int rows = topRows + bandRows + bottomRows;
        std::vector<uint32_t> px;
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < w; x++)
                px.push_back(0x200000u + 0x100u * (uint32_t)y + (uint32_t)(x & 0xFF));
        write_png("band.png", w, rows, px);
        panel_create(&panel, "band.png", topRows, topRows + bandRows, nullptr);
        for (int i = 0; i < w * bandRows; i++) {
            panel.image_a.pixels[i] = 0x400000u + (uint32_t)i;
            panel.image_b.pixels[i] = 0x800000u + (uint32_t)(i * 7 & 0xFFFF);
        }
        make_pix(&screen, w, rows, kSentinel);
    }
    void TearDown() override
    {
        panel_destroy(&panel);
        pix_free(&screen);
    }
    uint32_t band_pixel(int x, int y) const { return pixel(screen, x, top + y); }
    bool outside_band_untouched() const
    {
        for (int y = 0; y < screen.height; y++)
            if (y < top || y >= top + height)
                for (int x = 0; x < width; x++)
                    if (pixel(screen, x, y) != kSentinel)
                        return false;
        return true;
    }
};

TEST_F(BandTest, ArticleGetsTheMouseRelativeToTheBand)
{
    make_band(16, 3, 4, 2);
    Art* art = article_new();
    panel_set_article_x(&panel, 5);
    struct { int mouseY; int x, y; } cases[] = {
        {2, -1, 0},   // above the band
        {3, 9, 0},
        {6, 9, 3},
        {7, 9, 4},    // the row just below still counts as inside
        {8, -1, 4},   // below it
    };
    for (auto& c : cases) {
        record_ui_calls();
        panel_set_mouse(&panel, 9, c.mouseY);
        panel_draw_article(&panel, art, 1, &screen);
        EXPECT_EQ(art->pointerX, c.x) << "mouse y " << c.mouseY;
        EXPECT_EQ(art->pointerY, c.y) << "mouse y " << c.mouseY;
        ASSERT_EQ(uiLog.renders.size(), 1u);
        const RenderCall& r = uiLog.renders[0];
        EXPECT_EQ(r.viewPixels, screen.pixels + 3 * 16);  // the band drawn in place
        EXPECT_EQ(r.viewWidth, 16);
        EXPECT_EQ(r.viewHeight, 4);
        EXPECT_EQ(r.x0, 5);
        EXPECT_EQ(r.detectHover, 1);
        EXPECT_EQ(r.drawRight, 1);
        EXPECT_EQ(band_pixel(4, 2), pixel(panel.article_band, 4, 2));
        EXPECT_TRUE(outside_band_untouched());

        record_ui_calls();
        panel_render_article(&panel, art, 0, 1);
        EXPECT_EQ(art->pointerX, c.x);
        EXPECT_EQ(art->pointerY, c.y);
        ASSERT_EQ(uiLog.renders.size(), 1u);
        EXPECT_EQ(uiLog.renders[0].viewPixels, panel.image_b.pixels);
        EXPECT_EQ(uiLog.renders[0].detectHover, 0);
        EXPECT_EQ(pixel(panel.image_b, 4, 2), pixel(panel.article_band, 4, 2));
    }
    article_delete(art);
}

struct SlideCase {
    int width;
    SlideKind kind;
    int x;
    int fromX, fromRight, toX, toRight;
};

TEST_F(BandTest, SlidesPlaceBothStatesAtHalfway)
{
    const SlideCase cases[] = {
        {640, SLIDE_PAGE_BACK, 0, 320, 1, -320, 1},
        {640, SLIDE_PAGE_FORWARD, 0, -320, 1, 320, 1},
        {640, SLIDE_COLUMN_BACK, 7, 7 + 160, 1, 7 - 320 + 160, 0},
        {640, SLIDE_COLUMN_FORWARD, 7, 7 - 160, 0, 7 + 320 - 160, 1},
        {640, SLIDE_PAGE_BACK, 7, 7 + 320, 1, 7 + 320 - 640, 1},
        {640, SLIDE_PAGE_FORWARD, 7, 7 - 320, 1, 7 + 640 - 320, 1},
        {15, SLIDE_PAGE_BACK, 0, 7, 1, -8, 1},     // h uses W / 2 as an integer: trunc(7 * 0.5) = 3
        {15, SLIDE_COLUMN_BACK, 0, 3, 1, -317, 0},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " width " << c.width);
        make_band(c.width, 2, 3, 1);
        panel_set_article_x(&panel, c.x);
        Art* art = article_new();
        int saved[2] = {11, 22}, from[2] = {100, 5}, to[2] = {200, 6};
        art_set_scroll(art, saved);
        record_ui_calls();
        panel_slide(&panel, art, 0, c.kind, from, to, 0.5f, &screen);
        ASSERT_EQ(uiLog.renders.size(), 2u);
        const RenderCall& f = uiLog.renders[0];
        const RenderCall& t = uiLog.renders[1];
        EXPECT_EQ(f.x0, c.fromX);
        EXPECT_EQ(f.drawRight, c.fromRight);
        EXPECT_EQ(f.scroll, 100);
        EXPECT_EQ(f.rightColumnOffset, 5);
        EXPECT_EQ(t.x0, c.toX);
        EXPECT_EQ(t.drawRight, c.toRight);
        EXPECT_EQ(t.scroll, 200);
        EXPECT_EQ(t.rightColumnOffset, 6);
        EXPECT_EQ(f.viewPixels, screen.pixels + 2 * c.width);
        EXPECT_EQ(art->scroll, 11);  // the view position comes back
        EXPECT_EQ(art->rightColumnOffset, 22);
        EXPECT_EQ(band_pixel(1, 1), pixel(panel.article_band, 1, 1));
        article_delete(art);
        panel_destroy(&panel);
        pix_free(&screen);
    }
}

TEST_F(BandTest, PlasmaShowsImageBBelowTheThreshold)
{
    make_band(16, 2, 5, 1);
    Pix8 map{};
    pix8_alloc(&map, 20, 6);  // larger than the band: its rows are 20 apart
    for (int i = 0; i < 20 * 6; i++)
        map.pixels[i] = (uint8_t)(i * 37);
    Pix a{}, b{};
    make_pix(&a, 16, 5, 0);
    make_pix(&b, 16, 5, 0);
    for (int i = 0; i < 16 * 5; i++) {
        a.pixels[i] = panel.image_a.pixels[i];
        b.pixels[i] = panel.image_b.pixels[i];
    }
    auto expected = [&](int x, int y, float t) {
        return map.pixels[y * 20 + x] < (int)(t * 256) ? pixel(b, x, y) : pixel(a, x, y);
    };
    panel_plasma(&panel, 0.5f, &screen, &map);
    int fromB = 0;
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 16; x++) {
            EXPECT_EQ(band_pixel(x, y), expected(x, y, 0.5f)) << x << "," << y;
            fromB += band_pixel(x, y) == pixel(b, x, y);
        }
    EXPECT_GT(fromB, 0);
    EXPECT_LT(fromB, 80);
    EXPECT_TRUE(outside_band_untouched());
    // The dissolve accumulates in image_a: a rising t equals a fresh threshold.
    panel_plasma(&panel, 0.75f, &screen, &map);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(band_pixel(x, y), expected(x, y, 0.75f)) << x << "," << y;
    pix_free(&a);
    pix_free(&b);

    Pix8 small{};
    pix8_alloc(&small, 15, 6);
    std::string out = child_stdout([&] { panel_plasma(&panel, 0.5f, &screen, &small); });
    EXPECT_EQ(fatal_unit_and_message(out), "panel : Bad plasma !");
    pix8_free(&small);
    pix8_free(&map);
}

uint32_t blend_reference(uint32_t s, uint32_t d, float alpha)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= (uint32_t)((int)((double)alpha * sc) + (int)((1.0 - (double)alpha) * dc)) << shift;
    }
    return out;
}

TEST_F(BandTest, FadeBlendsImageBOverImageA)
{
    make_band(16, 2, 5, 1);
    for (float t : {0.3f, 0.5f, 0.99f}) {
        panel_fade(&panel, t, &screen);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 16; x++)
                EXPECT_EQ(band_pixel(x, y),
                          blend_reference(pixel(panel.image_b, x, y), pixel(panel.image_a, x, y), t))
                    << t << " at " << x << "," << y;
        EXPECT_TRUE(outside_band_untouched());
    }
}

// Wipes worked out by hand. The boundary runs from column x0 on the bottom
// row to x1 on the top one, pos = length (1 - t) from the right (direction 0)
// or length t from the left (1), length = rows - 1 + 1.2 columns, x0 =
// (pos - rows) / 1.2 and x1 = pos / 1.2 cut to integers; each row takes the
// left image up to its boundary column, the right one from there, and bottom
// up each boundary column gets the right image's row folded up into it. In
// the pictures 'L' and 'R' are the left and right image's own pixel at that
// place and a digit k the right image's pixel k columns right and k rows down.
struct WipeCase {
    const char* what;
    int direction;
    float t;
    std::vector<std::string> band;  // one string a row, top first
};

TEST_F(BandTest, WipeShowsTheHandWorkedBoundaryAndFold)
{
    const WipeCase cases[] = {
        // 8 x 4, length 12.6: pos 12.6 (x0 7, x1 10), past the right edge.
        {"from the right at its start", 0, 0.0001f, {"LLLLLLLL", "LLLLLLLL", "LLLLLLLL", "LLLLLLLL"}},
        // pos 9.45: x0 4, x1 7; boundaries 7 6 5 5; the fold of row 3 is
        // overdrawn by row 2's, and row 0's boundary is the last column: no fold.
        {"from the right, a quarter in", 0, 0.25f, {"LLLLLLLR", "LLLLL1RR", "LLLLLRRR", "LLLLLRRR"}},
        // pos 6.3: x0 1, x1 5; boundaries 5 4 3 2, folds of three and two rows.
        {"from the right, halfway", 0, 0.5f, {"LLLLLRRR", "LL21RRRR", "LL1RRRRR", "LLRRRRRR"}},
        // pos 0.00126: x0 -3, x1 0; every boundary at or left of column 0.
        {"from the right at its end", 0, 0.9999f, {"RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR"}},
        // The same halfway geometry with the images swapped.
        {"from the left, halfway", 1, 0.5f, {"LLLLLRRR", "LL21RRRR", "LL1RRRRR", "LLRRRRRR"}},
        // pos 3.15: x0 0, x1 2; boundaries 2 1 1 0; row 1 overdraws row 2's fold.
        {"from the left, a quarter in", 1, 0.25f, {"LLRRRRRR", "LRRRRRRR", "LRRRRRRR", "RRRRRRRR"}},
        // 4 x 6, length 9.8: pos 4.9, x0 0, x1 4; boundaries 4 3 3 2 1 1; the
        // folds stop at the right edge (three rows, not five).
        {"a narrow band, halfway", 0, 0.5f, {"LLLL", "LLLR", "L21R", "L1RR", "LRRR", "LRRR"}},
    };
    for (const WipeCase& c : cases) {
        SCOPED_TRACE(c.what);
        make_band((int)c.band[0].size(), 3, (int)c.band.size(), 2);
        const Pix& left = c.direction == 0 ? panel.image_a : panel.image_b;
        const Pix& right = c.direction == 0 ? panel.image_b : panel.image_a;
        panel_wipe(&panel, c.t, &screen, c.direction);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                char code = c.band[(size_t)y][(size_t)x];
                int k = code >= '1' && code <= '9' ? code - '0' : 0;
                uint32_t expected = code == 'L' ? pixel(left, x, y) : pixel(right, x + k, y + k);
                EXPECT_EQ(band_pixel(x, y), expected) << "column " << x << " row " << y << " '" << code << "'";
            }
        }
        EXPECT_TRUE(outside_band_untouched());
        panel_destroy(&panel);
        pix_free(&screen);
    }
}

TEST_F(BandTest, WipeNearItsEndsShowsOneImageAndFoldsBetween)
{
    make_band(640, 3, 8, 2);
    auto band_equals = [&](const Pix& image) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (band_pixel(x, y) != pixel(image, x, y))
                    return false;
        return true;
    };
    panel_wipe(&panel, 0.0001f, &screen, 0);
    EXPECT_TRUE(band_equals(panel.image_a));
    panel_wipe(&panel, 0.9999f, &screen, 0);
    EXPECT_TRUE(band_equals(panel.image_b));
    // From the left: still the old content at the start, the new one at the end.
    panel_wipe(&panel, 0.0001f, &screen, 1);
    EXPECT_TRUE(band_equals(panel.image_a));
    panel_wipe(&panel, 0.9999f, &screen, 1);
    EXPECT_TRUE(band_equals(panel.image_b));
    // Halfway, the bottom row's boundary column carries the pixels right of the
    // boundary on the rows above it: the fold.
    panel_wipe(&panel, 0.5f, &screen, 0);
    int row = height - 1, x = -1;
    for (int c = 1; c < width; c++)
        if (band_pixel(c - 1, row) == pixel(panel.image_a, c - 1, row) &&
            band_pixel(c, row) == pixel(panel.image_b, c, row)) {
            x = c;
            break;
        }
    ASSERT_GT(x, 0);
    for (int k = 1; k < 3; k++) {
        // Row - k is folded at its own boundary later; column x of row - k holds some fold pixel
        // of the right image's bottom rows, never image_a.
        EXPECT_NE(band_pixel(x, row - k), pixel(panel.image_a, x, row - k));
    }
}

TEST_F(BandTest, NoStepDrawsAnythingOutsideTheOpenInterval)
{
    make_band(16, 2, 5, 1);
    Pix8 map{};
    pix8_alloc(&map, 16, 5);
    Art* art = article_new();
    int from[2] = {1, 2}, to[2] = {3, 4};
    std::vector<uint32_t> imageA(panel.image_a.pixels, panel.image_a.pixels + 16 * 5);
    std::vector<std::pair<const char*, std::function<void(float)>>> steps = {
        {"slide", [&](float t) { panel_slide(&panel, art, 0, SLIDE_PAGE_BACK, from, to, t, &screen); }},
        {"plasma", [&](float t) { panel_plasma(&panel, t, &screen, &map); }},
        {"fade", [&](float t) { panel_fade(&panel, t, &screen); }},
        {"wipe", [&](float t) { panel_wipe(&panel, t, &screen, 0); }},
        {"wipe left", [&](float t) { panel_wipe(&panel, t, &screen, 1); }},
    };
    for (auto& step : steps)
        for (float t : {0.0f, 1.0f, -0.5f, 1.5f, NAN}) {
            record_ui_calls();
            step.second(t);
            EXPECT_TRUE(uiLog.renders.empty()) << step.first << " t " << t;
            bool untouched = true;
            for (int i = 0; i < screen.width * screen.height; i++)
                untouched &= screen.pixels[i] == kSentinel;
            EXPECT_TRUE(untouched) << step.first << " t " << t;
            EXPECT_TRUE(std::equal(imageA.begin(), imageA.end(), panel.image_a.pixels));
        }
    article_delete(art);
    pix8_free(&map);
}

// The band kept from the last draw is copied only while it shows what a
// fresh draw shows: after every change of what the article draws, of the
// panel, and of the records behind them (freed and made again at the same
// address), the screen is the one drawing the band afresh gives.
TEST_F(BandTest, AKeptBandIsWhatDrawingItAfreshGives)
{
    make_band(400, 3, 40, 2);
    write_png_fill("pic.png", 8, 8, 0x00AA00);
    write_png_fill("hover.png", 8, 8, 0xAA00AA);
    write_png_fill("other.png", 400, 45, 0x123456);
    ui_calls_use(nullptr);
    UiCalls afresh = ui_calls();
    afresh.art_draw_key = nullptr;
    Art* art = article_new();
    // Two rules, a selectable line's box and a linked picture with a hover picture.
    auto build = [&](uint32_t colour) {
        art_add_rule(art, 0, 300, 5, 5, colour);
        art_add_rule(art, 0, 300, 30, 30, colour);
        ArtLine* line = new ArtLine();
        *line = ArtLine{0, 2, 10, 30, 6, 0, 0, nullptr, 3, nullptr};
        art_add_line(art, line);
        art_add_picture(art, 40, 12, "pic.png", "hover.png", 1, art_link_id(art, "ART:DATA/arts/x.art"));
    };
    build(0xFF0000);
    Panel other{};
    panel_create(&other, "other.png", 3, 43, nullptr);
    Panel* shown = &panel;
    const int pictureRow = 3 + 14;
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"nothing", [] {}},
        {"scrolled", [&] { int v[2] = {4, 0}; art_set_scroll(art, v); }},
        {"scrolled back", [&] { int v[2] = {0, 0}; art_set_scroll(art, v); }},
        {"moved right", [&] { panel_set_article_x(&panel, 3); }},
        {"the picture hovered", [&] { panel_set_mouse(&panel, 46, pictureRow); }},
        {"nothing, hovered", [] {}},
        {"the hover left", [&] { panel_set_mouse(&panel, 200, pictureRow); }},
        {"a line selected", [&] { art_select_lines(art, 3, 3); }},
        {"nothing, selected", [] {}},
        {"the selection ended", [&] { art_select_lines(art, 0, 0); }},
        {"two columns", [&] { art->columns = 1; art->rightColumnOffset = -2; }},
        {"the right column moved", [&] { art->rightColumnOffset = 3; }},
        {"one column", [&] { art->columns = 0; }},
        {"the article made again in its record", [&] { art_free(art); build(0x0000FF); }},
        {"another panel", [&] { shown = &other; }},
        {"the first panel again", [&] { shown = &panel; }},
        {"the panel made again in its record", [&] {
             Panel before = panel;
             panel_destroy(&panel);
             panel_create(&panel, "other.png", 3, 43, nullptr);
             panel_set_article_x(&panel, before.article_x);
             panel_set_mouse(&panel, before.mouse_x, before.mouse_y);
         }},
    };
    Pix expected{};
    make_pix(&expected, width, screen.height, kSentinel);
    std::vector<uint32_t> last;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        shown->mouse_x = panel.mouse_x;
        shown->mouse_y = panel.mouse_y;
        shown->article_x = panel.article_x;
        panel_draw_article(shown, art, 1, &screen);
        ui_calls_use(&afresh);
        panel_draw_article(shown, art, 1, &expected);
        ui_calls_use(nullptr);
        std::vector<uint32_t> seen(screen.pixels, screen.pixels + (size_t)width * screen.height);
        ASSERT_TRUE(std::equal(seen.begin(), seen.end(), expected.pixels)) << "a stale band";
        // Every change but none shows: a band kept too long could not pass unseen.
        if (!last.empty()) {
            EXPECT_EQ(seen != last, strncmp(c.what, "nothing", 7) != 0);
        }
        last = seen;
    }
    pix_free(&expected);
    panel_destroy(&other);
    article_delete(art);
}

TEST_F(BandTest, BandsThatDoNotFitTheScreenStop)
{
    make_band(16, 2, 5, 1);
    struct { const char* what; int w, h; } screens[] = {
        {"too few rows", 16, 6},
        {"wider screen", 17, 8},
        {"narrower screen", 15, 8},
    };
    for (auto& s : screens) {
        for (int which = 0; which < 2; which++) {
            std::string out = child_stdout([&] {
                Pix small{};
                make_pix(&small, s.w, s.h, 0);
                Art* art = article_new();
                if (which == 0)
                    panel_wipe(&panel, 0.5f, &small, 0);
                else
                    panel_draw_article(&panel, art, 0, &small);
            });
            EXPECT_EQ(fatal_unit_and_message(out), "panel : Internal !")
                << s.what << (which == 0 ? " wipe" : " article");
        }
    }
}

}  // namespace

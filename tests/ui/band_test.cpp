#include "ui/panel.h"

#include "articles/art.h"
#include "ui_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const uint32_t kSentinel = 0xEEEEEE;

// A panel whose band is rows top ... top + height - 1 of a width-wide screen,
// with distinct patterns in image_a and image_b.
struct BandTest : ::testing::Test {
    TempCwd cwd;
    Panel panel{};
    Pix screen{};
    int width = 0, height = 0, top = 0;

    void SetUp() override
    {
        use_fake_clock();
        fake_reset();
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
    Art* art = fake_art_new();
    panel_set_article_x(&panel, 5);
    struct { int mouseY; int x, y; } cases[] = {
        {2, -1, 0},   // above the band
        {3, 9, 0},
        {6, 9, 3},
        {7, 9, 4},    // the row just below still counts as inside
        {8, -1, 4},   // below it
    };
    for (auto& c : cases) {
        fake_reset();
        panel_set_mouse(&panel, 9, c.mouseY);
        panel_draw_article(&panel, art, 1, &screen);
        EXPECT_EQ(art->pointerX, c.x) << "mouse y " << c.mouseY;
        EXPECT_EQ(art->pointerY, c.y) << "mouse y " << c.mouseY;
        ASSERT_EQ(fakeLog.renders.size(), 1u);
        const RenderCall& r = fakeLog.renders[0];
        EXPECT_EQ(r.viewPixels, screen.pixels + 3 * 16);  // the band drawn in place
        EXPECT_EQ(r.viewWidth, 16);
        EXPECT_EQ(r.viewHeight, 4);
        EXPECT_EQ(r.x0, 5);
        EXPECT_EQ(r.detectHover, 1);
        EXPECT_EQ(r.drawRight, 1);
        EXPECT_EQ(band_pixel(4, 2), pixel(panel.article_band, 4, 2));
        EXPECT_TRUE(outside_band_untouched());

        fake_reset();
        panel_render_article(&panel, art, 0, 1);
        EXPECT_EQ(art->pointerX, c.x);
        EXPECT_EQ(art->pointerY, c.y);
        ASSERT_EQ(fakeLog.renders.size(), 1u);
        EXPECT_EQ(fakeLog.renders[0].viewPixels, panel.image_b.pixels);
        EXPECT_EQ(fakeLog.renders[0].detectHover, 0);
        EXPECT_EQ(pixel(panel.image_b, 4, 2), pixel(panel.article_band, 4, 2));
    }
    fake_art_delete(art);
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
        Art* art = fake_art_new();
        int saved[2] = {11, 22}, from[2] = {100, 5}, to[2] = {200, 6};
        art_set_scroll(art, saved);
        fake_reset();
        panel_slide(&panel, art, 0, c.kind, from, to, 0.5f, &screen);
        ASSERT_EQ(fakeLog.renders.size(), 2u);
        const RenderCall& f = fakeLog.renders[0];
        const RenderCall& t = fakeLog.renders[1];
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
        fake_art_delete(art);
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
    std::string out = fatal_text([&] { panel_plasma(&panel, 0.5f, &screen, &small); });
    EXPECT_EQ(fatal_unit_and_message(out), fatal_message("panel", "Bad plasma !"));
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

// The wipe, written out plainly: the boundary's column on each row in closed
// form, then the fill of every row, then the fold bottom-up.
void wipe_reference(const Panel& panel, float t, int direction, std::vector<uint32_t>& band)
{
    int w = panel.article_band.width, h = panel.article_band.height;
    float length = (float)(h - 1) + 1.2f * (float)w;
    float pos = direction == 0 ? length * (1 - t) : length * t;
    int x0 = (int)((pos - (float)h) / 1.2f), x1 = (int)(pos / 1.2f);
    int dx = x1 - x0, dy = h;
    const Pix& left = direction == 0 ? panel.image_a : panel.image_b;
    const Pix& right = direction == 0 ? panel.image_b : panel.image_a;
    auto boundary = [&](int y) {
        int i = h - y;  // points walked from the bottom end
        int steps = i * dx - (dy >> 1);
        int m = steps > 0 ? (steps + dy - 1) / dy : 0;
        return x0 + m;
    };
    band.assign((size_t)w * h, 0);
    for (int y = 0; y < h; y++) {
        int x = boundary(y);
        for (int c = 0; c < w; c++)
            band[(size_t)y * w + c] = c < x ? pixel(left, c, y) : pixel(right, c, y);
    }
    for (int y = h - 1; y >= 0; y--) {
        int x = boundary(y);
        if (x <= 0 || x >= w || w - x <= 1)
            continue;
        int n = std::min(w - x, y);
        for (int k = 0; k < n; k++)
            band[(size_t)(y - k) * w + x] = pixel(right, x + k, y);
    }
}

TEST_F(BandTest, WipeMatchesThePlainReference)
{
    struct { int width, rows; } sizes[] = {{16, 6}, {40, 30}, {640, 8}};
    for (auto& size : sizes) {
        make_band(size.width, 3, size.rows, 2);
        for (int direction : {0, 1}) {
            for (float t : {0.0001f, 0.2f, 0.5f, 0.77f, 0.9999f}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.rows << " direction "
                                                << direction << " t " << t);
                std::vector<uint32_t> expected;
                wipe_reference(panel, t, direction, expected);
                panel_wipe(&panel, t, &screen, direction);
                int wrong = 0;
                for (int y = 0; y < size.rows; y++)
                    for (int x = 0; x < size.width; x++)
                        wrong += band_pixel(x, y) != expected[(size_t)y * size.width + x];
                EXPECT_EQ(wrong, 0);
                EXPECT_TRUE(outside_band_untouched());
            }
        }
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
    Art* art = fake_art_new();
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
            fake_reset();
            step.second(t);
            EXPECT_TRUE(fakeLog.renders.empty()) << step.first << " t " << t;
            bool untouched = true;
            for (int i = 0; i < screen.width * screen.height; i++)
                untouched &= screen.pixels[i] == kSentinel;
            EXPECT_TRUE(untouched) << step.first << " t " << t;
            EXPECT_TRUE(std::equal(imageA.begin(), imageA.end(), panel.image_a.pixels));
        }
    fake_art_delete(art);
    pix8_free(&map);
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
            std::string out = fatal_text([&] {
                Pix small{};
                make_pix(&small, s.w, s.h, 0);
                Art* art = fake_art_new();
                if (which == 0)
                    panel_wipe(&panel, 0.5f, &small, 0);
                else
                    panel_draw_article(&panel, art, 0, &small);
            });
            EXPECT_EQ(fatal_unit_and_message(out), fatal_message("panel", "Internal !"))
                << s.what << (which == 0 ? " wipe" : " article");
        }
    }
}

}  // namespace

// The reader keeps only the panel shown: the others are made from their
// files when they are shown and freed when they are left. What a person
// sees is what a reader keeping every panel shows: the same screens after
// every step, buttons and chains going on where they were.
#include "support/view_harness.h"

#include "ui/panel.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace view_harness;

const uint32_t kPanelColours[3] = {0x305070, 0x703050, 0x507030};
const int kChainDelays[3] = {200, 300, 500};
const int kAnimatedX = 40, kStillX = 400, kButtonY = 460;

class PanelsOnDemand : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        std::vector<uint8_t> mask((size_t)640 * 480, 0);
        for (int y = 440; y < 480; y++)
            for (int x = 0; x < 160; x++) {
                mask[(size_t)y * 640 + x] = 7;
                mask[(size_t)y * 640 + x + 320] = 8;
            }
        write_gif8("mask.gif", 640, 480, mask);
        const uint32_t frames[3] = {0xF0F000, 0x00F0F0, 0xF000F0};
        std::string ani;
        for (int i = 0; i < 3; i++) {
            write_png_fill("a" + std::to_string(i) + ".png", 24, 16, frames[i]);
            ani += "DATA/panels/a" + std::to_string(i) + ".png\n";
        }
        write_text("button.ani", ani);
        write_png_fill("still.png", 32, 16, 0xF0F0F0);
        write_png_fill("c0.png", 8, 8, 0xE01010);
        write_png_fill("c1.png", 8, 8, 0x1010E0);
        std::string list;
        for (int p = 0; p < 3; p++) {
            std::string n = std::to_string(p);
            write_png_fill("p" + n + ".png", 640, 480, kPanelColours[p]);
            write_text("chain" + n + ".chn", "2 " + std::to_string(kChainDelays[p]) +
                                                 " 600 452\nDATA/panels/c0.png\nDATA/panels/c1.png\n");
            write_text("p" + n + ".txt", "DATA/panels/p" + n + ".png\n40\n440\n16\n0\n0\n1\nDATA/panels/mask.gif\n2\n"
                                         "DATA/panels/button.ani\n0\n440\n7\n900\n"
                                         "DATA/panels/still.png\n320\n440\n8\n901\n"
                                         "1\n1\nDATA/panels/chain" + n + ".chn\n");
            list += "DATA/panels/p" + n + ".txt\n";
        }
        write_text("panels.txt", list);
        // Every line a link: wherever the pointer rests, a link is under it.
        std::vector<std::pair<int, std::string>> links;
        for (int i = 0; i < 60; i++)
            links.push_back({i, "ART:DATA/arts/other.art"});
        write_text("index.art", numbered_article(60, links));
        write_text("other.art", numbered_article(30, {{1, "ART:DATA/arts/index.art"}, {2, "ART:DATA/arts/index.art"}}));
    }

    void TearDown() override
    {
        magazine_set_panels_on_demand(1);
        ReaderTest::TearDown();
    }

    std::vector<uint32_t> screen() const
    {
        std::vector<uint32_t> copy;
        for (int y = 0; y < 480; y++) {
            const uint32_t* row = (const uint32_t*)((const uint8_t*)screenSurface->pixels + y * screenSurface->pitch);
            copy.insert(copy.end(), row, row + 640);
        }
        return copy;
    }

    int panels_kept() const
    {
        int kept = 0;
        for (Panel* p : ::magazine.panels)
            kept += p != nullptr;
        return kept;
    }
};

TEST_F(PanelsOnDemand, ShowTheScreensOfPanelsKeptAll)
{
    const std::vector<std::function<void()>> steps = {
        [&] { point(kAnimatedX, kButtonY); },   // the animated button plays
        [&] { recorder().now += 250; },
        [&] { point(kStillX, kButtonY); },      // it rewinds under the still one
        [&] { tap(SLOT_NEXT_PANEL); },          // the second panel, made now
        [&] {},
        [&] { point(kAnimatedX, kButtonY); },
        [&] { recorder().now += 130; },
        [&] { tap(SLOT_NEXT_PANEL); },          // the third
        [&] { point(kStillX, kButtonY); },
        [&] { tap(SLOT_NEXT_PANEL); },          // the first again, made again
        [&] { point(kAnimatedX, kButtonY); },
        [&] { recorder().now += 700; },
        [&] { point(kStillX, kButtonY); tap(SLOT_NEXT_PANEL); },   // the second again, mid-rewind
        [&] {},
        [&] { recorder().now += 450; },
        // A slide with the pointer on a link: the link is drawn hovered on
        // the page the slide ends on, as the page drawn before the turn says.
        [&] { point(60, line_row(3)); tap(SLOT_PAGE_DOWN); },
        [&] { point(630, 470); },
        // Cross-fades to another article and back, the pointer on a link of
        // the new page as the fade starts (help opens with one as well).
        [&] { click(60, line_row(2)); },
        [&] { point(60, line_row(1)); tap(SLOT_BACK); },
        [&] { point(630, 470); tap(SLOT_HELP); },
        [&] { point(60, line_row(1)); tap(SLOT_BACK); },
        // Page turns in every style: each renders into the work images.
        [&] { tap(SLOT_PAGE_DOWN); },
        [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_DOWN); },
        [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_DOWN); },
        [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_UP); },
        [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_UP); },
        [&] { tap(SLOT_NEXT_PANEL); tap(SLOT_PAGE_DOWN); },
    };
    std::vector<std::vector<uint32_t>> seen[2];
    std::vector<int> kept[2];
    std::vector<size_t> bands[2];   // the band of every presentation, animation steps too
    for (int onDemand = 0; onDemand <= 1; onDemand++) {
        magazine_set_panels_on_demand(onDemand);
        start();
        for (const auto& step : steps) {
            step();
            for (int i = 0; i < 3; i++)
                frame();
            seen[onDemand].push_back(screen());
            kept[onDemand].push_back(panels_kept());
        }
        for (const Presentation& p : recorder().flips)
            bands[onDemand].push_back(p.bandHash);
        stop();
    }
    EXPECT_TRUE(bands[0] == bands[1]) << bands[0].size() << " and " << bands[1].size() << " presentations";
    EXPECT_GT(bands[1].size(), steps.size() * 3) << "the transitions presented their steps";
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); i++) {
        EXPECT_TRUE(seen[0][i] == seen[1][i]) << "after step " << i;
        EXPECT_EQ(kept[0][i], 3) << "after step " << i;
        EXPECT_EQ(kept[1][i], 1) << "after step " << i;
    }
    // Each panel was shown: its own colour fills the band's edge.
    const size_t shown[][2] = {{2, 0}, {4, 1}, {7, 2}, {9, 0}, {13, 1}};
    for (const auto& [step, panel] : shown) {
        EXPECT_EQ(seen[1][step][(size_t)300 * 640 + 2] & 0xFFFFFF, kPanelColours[panel]) << "after step " << step;
    }
}

}  // namespace

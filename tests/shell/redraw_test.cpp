// The redraw rule in the running magazine: a frame with nothing new shows
// nothing, a moving panel animation sends only its rectangle to the screen,
// and whatever is skipped, the screen holds what composing every frame
// would have put there.
#include "support/view_harness.h"

#include "ui/panel.h"

#include <functional>
#include <vector>

namespace {

using namespace view_harness;

// A two-frame chain of 8x8 squares at (600, 452), in the bottom band, 200 ms a frame.
const int kChainX = 600, kChainY = 452, kChainDelay = 200;
const uint32_t kChainColours[2] = {0xE01010, 0x1010E0};

std::vector<SDL_Rect>& updated()
{
    static std::vector<SDL_Rect> rects;
    return rects;
}

void recording_update(SDL_Surface*, int count, SDL_Rect* rects)
{
    updated().insert(updated().end(), rects, rects + count);
}

class Redraw : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        write_png_fill("c0.png", 8, 8, kChainColours[0]);
        write_png_fill("c1.png", 8, 8, kChainColours[1]);
        write_text("chain.chn", "2 " + std::to_string(kChainDelay) + " " + std::to_string(kChainX) + " " +
                                    std::to_string(kChainY) + "\nDATA/panels/c0.png\nDATA/panels/c1.png\n");
        write_text("main.txt", "DATA/panels/panel.png\n40\n440\n16\n0\n1\n10\n4\n300\n30\n0\n1\n1\nDATA/panels/chain.chn\n");
        write_text("index.art", numbered_article(60, {{3, "ART:DATA/arts/help.art"}}));
    }

    void begin(int everyFrame)
    {
        magazine_set_compose_every_frame(everyFrame);
        start();
        engineSetup.mouseSleepDelay = SLEEP_MS;
        sdl().SDL_UpdateRects = recording_update;
        updated().clear();
    }

    void TearDown() override
    {
        magazine_set_compose_every_frame(0);
        ReaderTest::TearDown();
    }

    uint32_t screen_at(int x, int y) const
    {
        return ((const uint32_t*)((const uint8_t*)screenSurface->pixels + y * screenSurface->pitch))[x];
    }

    std::vector<uint32_t> screen() const
    {
        std::vector<uint32_t> copy;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                copy.push_back(screen_at(x, y));
        return copy;
    }

    // Frames until one shows nothing (at most 10); the frames run.
    int settle()
    {
        int run = 0;
        while (run < 10 && (frame() > 0 || !updated().empty())) {
            updated().clear();
            run++;
        }
        return run;
    }

    // Moves the clock on to 10 ms into a later step of the chain: one whose
    // frame is the one shown (moved 0) or the other one (moved 1).
    void chain_step(int moved)
    {
        const Panel* panel = ::magazine.current_panel;
        Uint32 k = (recorder().now - panel->created_ticks) / kChainDelay + 1;
        while ((int)(k % 2 != (Uint32)panel->anichains->shown) != moved)
            k++;
        recorder().now = panel->created_ticks + k * kChainDelay + 10;
    }
};

TEST_F(Redraw, AStillPageIsNeitherComposedNorPresentedTillSomethingMoves)
{
    begin(0);
    point(630, 470);
    settle();
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a line key held", [&] { press(SLOT_LINE_DOWN); }},
        {"the pointer moved", [&] { point(300, 200); }},
        {"a button held", [&] { mouseState->button_bits |= MOUSE_BUTTON_RIGHT; }},
        {"the pointer falls asleep", [&] { recorder().now += SLEEP_MS; }},
        {"a caption note's time is up", [&] { tap(SLOT_STYLE); recorder().now += 2000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On the chain's steps that show the frame it shows: it does not move.
        chain_step(0);
        EXPECT_EQ(frame(), 0);
        EXPECT_TRUE(updated().empty());
        chain_step(0);
        c.act();
        EXPECT_GE(frame(), 1);
        release(SLOT_LINE_DOWN);
        mouseState->button_bits = 0;
        EXPECT_LE(settle(), 4);
    }
}

TEST_F(Redraw, OnlyTheMovingChainIsDrawnAndShown)
{
    begin(0);
    point(630, 300);
    settle();
    for (int step = 0; step < 4; step++) {
        SCOPED_TRACE(step);
        chain_step(1);
        updated().clear();
        std::vector<uint32_t> before = screen();
        EXPECT_EQ(frame(), 0);       // no flip of the whole screen
        ASSERT_EQ(updated().size(), 1u);
        const SDL_Rect& r = updated()[0];
        EXPECT_EQ(r.x, kChainX);
        EXPECT_EQ(r.y, kChainY);
        EXPECT_EQ(r.w, 8);
        EXPECT_EQ(r.h, 8);
        int shown = (int)((recorder().now - ::magazine.current_panel->created_ticks) / kChainDelay % 2);
        EXPECT_EQ(screen_at(kChainX + 3, kChainY + 3), kChainColours[shown]);
        // Nothing else on the screen changed.
        std::vector<uint32_t> after = screen();
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                if (x < kChainX || x >= kChainX + 8 || y < kChainY || y >= kChainY + 8) {
                    ASSERT_EQ(after[y * 640 + x], before[y * 640 + x]) << x << "," << y;
                }
            }
        }
    }
}

// One session of looking, scrolling, waiting and pointing, run composing
// every frame and then by the rule: the screen is the same after every step.
TEST_F(Redraw, TheScreenIsTheSameAsComposingEveryFrame)
{
    const std::vector<std::function<void()>> steps = {
        [&] { point(630, 470); },
        [&] { recorder().now += 150; },
        [&] { recorder().now += 250; },
        [&] { point(100, line_row(3)); },     // a link under the pointer
        [&] { point(630, 470); },
        [&] { press(SLOT_LINE_DOWN); },
        [&] { release(SLOT_LINE_DOWN); },
        [&] { tap(SLOT_STYLE); },             // a caption note
        [&] { recorder().now += 1000; },
        [&] { recorder().now += 1200; },      // the note goes
        [&] { recorder().now += SLEEP_MS; },  // the pointer sleeps
        [&] { tap(SLOT_PAGE_DOWN); },
        [&] {},
    };
    std::vector<std::vector<uint32_t>> seen[2];
    for (int everyFrame = 1; everyFrame >= 0; everyFrame--) {
        begin(everyFrame);
        for (const auto& step : steps) {
            step();
            for (int i = 0; i < 3; i++)
                frame();
            seen[everyFrame].push_back(screen());
        }
        stop();
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); i++)
        EXPECT_TRUE(seen[0][i] == seen[1][i]) << "after step " << i;
}

}  // namespace

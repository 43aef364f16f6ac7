// The article band kept between frames: through a whole session of reading,
// pointing, turning pages, selecting, searching, following links and
// changing panels, every presentation and the screen after every step are
// what drawing the band afresh in every frame gives.
#include "support/view_harness.h"

#include "ui/panel.h"
#include "ui/ui_calls.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace view_harness;

const int kLinkX = 16 + 10;

// AFRESH_EVERY_FRAME is the reference run: it composes each frame and has no art_draw_key.
// KEPT_EVERY_FRAME composes as often but leaves that call in place. KEPT_BY_THE_RULE also turns
// composing in every frame off.
enum Drawing { AFRESH_EVERY_FRAME, KEPT_EVERY_FRAME, KEPT_BY_THE_RULE };

const char* drawing_name(Drawing d)
{
    return d == AFRESH_EVERY_FRAME ? "afresh" : d == KEPT_EVERY_FRAME ? "kept, every frame" : "kept, by the rule";
}

// Counts the article drawings (not the hover tests) the panels ask for.
int drawings = 0;
// Filled by begin() with the drawing call found before counting_render takes its place, and needed
// by counting_render to put anything on the screen.
void (*realRender)(Art*, int, int, int, int) = nullptr;
void counting_render(Art* art, int x0, int detectHover, int draw, int drawRight)
{
    // A call that draws both sides counts once, because the || yields a single 0 or 1.
    drawings += draw == ART_LEFT_DRAW || drawRight == ART_RIGHT_DRAW;
    realRender(art, x0, detectHover, draw, drawRight);
}

// What one session leaves for comparison. names and screens run in step, so an index found in
// names is valid in screens; flips has one entry per presentation and cannot be indexed by step.
struct Seen {
    std::vector<std::string> names;               // of the steps
    std::vector<std::vector<uint32_t>> screens;   // after every step
    std::vector<size_t> flips;                    // every presentation's band
    int frames = 0;
};

class KeptBand : public ReaderTest {
protected:
    // The keyboard as the shell polls it: indexed by key symbol, nonzero while the key is down.
    Uint8 keys_[SDLK_LAST] = {};
    // Static because the SDL_GetKeyState replacement is a lambda without captures, which cannot
    // reach a fixture's members. SetUp points it at the current fixture's keys_.
    static Uint8* keysNow;

    void SetUp() override
    {
        ReaderTest::SetUp();
        // A second panel with a band of other rows, place and picture, so
        // nothing of the first panel's band may show on it.
        std::vector<uint32_t> px;
        // Red follows the row and blue the column, so a band copied from the wrong place differs.
        // Row 65, column 130 gives 0x112032. Neither sum carries into the next channel: red ends
        // at 0x4F, blue at 0xAF.
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                px.push_back(0x102030u + 0x10000u * (uint32_t)(y & 0x3F) + (uint32_t)(x & 0x7F));
        write_png("panel2.png", 640, 480, px);
        // The band runs from row 60 to row 420 with the text at x 24; the four zeros leave out
        // progress bar, caption box, mask and animation chains.
        write_text("second.txt", "DATA/panels/panel2.png\n60\n420\n24\n0\n0\n0\n0\n");
        write_text("panels.txt", "DATA/panels/main.txt\nDATA/panels/second.txt\n");
        write_text("other.art", "<#TITLE#>Other things<#END#>\n" + numbered_article(40, {{1, "ART:DATA/arts/help.art"}}, "Other things, said at length\n"));
        keysNow = keys_;
    }

    void TearDown() override
    {
        ui_calls_use(nullptr);
        magazine_set_compose_every_frame(0);
        ReaderTest::TearDown();
    }

    // Starts a session in the given mode. The compose setting comes first, so it already holds
    // while start() runs, and the drawing calls are swapped last.
    void begin(Drawing d)
    {
        magazine_set_compose_every_frame(d != KEPT_BY_THE_RULE);
        start();
        sdl().SDL_GetKeyState = [](int*) { return keysNow; };
        // Drops the table a previous session installed. Otherwise art_render would already be
        // counting_render, realRender would point to it, and the first drawing would call itself
        // without end.
        ui_calls_use(nullptr);
        UiCalls calls = ui_calls();
        realRender = calls.art_render;
        calls.art_render = counting_render;
        // The sole difference between the afresh run and KEPT_EVERY_FRAME, so any mismatch between
        // those two comes from keeping the band.
        if (d == AFRESH_EVERY_FRAME)
            calls.art_draw_key = nullptr;
        ui_calls_use(&calls);
        // Each session counts from zero, so a caller has to copy the count before starting the
        // next one.
        drawings = 0;
    }

    // Copies the pixels row by row, stepping by pitch because a surface row may be longer than its
    // visible width. Expects 32-bit pixels, as new_screen asks for.
    std::vector<uint32_t> screen() const
    {
        std::vector<uint32_t> copy;
        for (int y = 0; y < screenSurface->h; y++) {
            const uint32_t* row = (const uint32_t*)((const uint8_t*)screenSurface->pixels + y * screenSurface->pitch);
            copy.insert(copy.end(), row, row + screenSurface->w);
        }
        return copy;
    }

    // Keys are polled, so a frame has to run while each one is down; setting and clearing it
    // without a frame would go unseen. SDL 1.2 key symbols for letters equal their ASCII codes, so
    // the character is the index.
    void type(const std::string& text)
    {
        for (char c : text) {
            keys_[(int)c] = 1;
            frame();
            keys_[(int)c] = 0;
        }
    }

    // The shell is told only after screenSurface holds the new surface, so that it finds the new
    // size there.
    void new_screen(int width, int height)
    {
        screenSurface = sdl().SDL_SetVideoMode(width, height, 32, SDL_SWSURFACE);
        ASSERT_NE(screenSurface, nullptr);
        magazine_screen_changed();
    }

    // Plays the same steps in the given mode and returns what was shown. The runs are comparable
    // only while the input, the clock moves and the starting files are identical in each.
    Seen session(Drawing d)
    {
        const int page = line_row(0) - 10;
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"still", [] {}},
            {"a link hovered", [&] { point(kLinkX, line_row(2)); }},
            {"the pointer on the link", [] {}},
            {"the hover left", [&] { point(630, 470); }},
            {"a line down", [&] { press(SLOT_LINE_DOWN); frame(); release(SLOT_LINE_DOWN); }},
            {"a page down, sliding", [&] { tap(SLOT_PAGE_DOWN); }},
            {"plasma, page down", [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_DOWN); }},
            {"cross-fade, page up", [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_UP); }},
            {"slide, page down", [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_DOWN); }},
            {"wipe, page up", [&] { tap(SLOT_STYLE); tap(SLOT_PAGE_UP); }},
            {"instant, home", [&] { tap(SLOT_STYLE); tap(SLOT_STYLE); tap(SLOT_HOME); }},
            {"a drag selects lines", [&] {
                 // A frame follows both the press and the motion, so the half-made selection is
                 // presented too and enters the flips, not just the finished one.
                 point(200, line_row(3));
                 magazine_select_press(200, line_row(3));
                 frame();
                 point(260, line_row(7));
                 magazine_select_motion(260, line_row(7));
                 frame();
                 magazine_select_release(260, line_row(7));
             }},
            {"the selection stands", [&] { recorder().now += 500; }},
            {"a press ends it", [&] { magazine_select_press(300, page + 300); magazine_select_release(300, page + 300); }},
            {"the pointer sleeps", [&] { point(630, 470); frame(); recorder().now += SLEEP_MS; }},
            {"the next link by key", [&] { tap(SLOT_NEXT_LINK); }},
            {"and back by key", [&] { tap(SLOT_PREVIOUS_LINK); }},
            {"a link clicked", [&] { point(kLinkX, line_row(2)); frame(); click(kLinkX, line_row(2)); }},
            {"on the other article", [&] { point(630, 470); }},
            {"back", [&] { tap(SLOT_BACK); }},
            {"the search box", [&] { tap(SLOT_SEARCH); }},
            {"typed", [&] { type("things"); }},
            {"the result opened", [&] { keys_[13] = 1; frame(); keys_[13] = 0; }},
            {"the result page hovered", [&] { point(kLinkX, line_row(1)); }},
            {"the next panel", [&] { point(630, 470); tap(SLOT_NEXT_PANEL); }},
            {"hovered on it", [&] { point(100, 184); }},
            {"a page down on it", [&] { point(630, 470); tap(SLOT_PAGE_DOWN); }},
            {"the first panel again", [&] { tap(SLOT_NEXT_PANEL); }},
            {"a bigger screen", [&] { new_screen(1280, 960); }},
            {"a line down there", [&] { press(SLOT_LINE_DOWN); frame(); release(SLOT_LINE_DOWN); }},
            {"the first screen again", [&] { new_screen(640, 480); }},
            {"the article replaced", [&] {
                 // The links move from 2, 5 and 30 to 4 alone, so a band kept from the old article
                 // would show. As this overwrites the front page, every session has to write the
                 // first one again before it begins.
                 write_text("index.art", numbered_article(80, {{4, "ART:DATA/arts/other.art"}}));
                 magazine_replace_article(magazine_load_article("DATA/arts/index.art"));
             }},
            {"still at the end", [] {}},
        };
        // The session's last step writes another front page.
        write_text("index.art", numbered_article(80, {{2, "ART:DATA/arts/other.art"}, {5, "ART:DATA/arts/help.art"},
                                                      {30, "ART:DATA/arts/other.art"}}));
        Seen seen;
        begin(d);
        // Parks the pointer in the lower right corner, away from the links, so that the first
        // hover step is a real change.
        point(630, 470);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.first);
            step.second();
            // More than one frame, so that the band is also shown again with nothing changed,
            // which is where a kept band gets used.
            for (int i = 0; i < 3; i++)
                frame();
            seen.screens.push_back(screen());
            seen.names.push_back(step.first);
        }
        for (const Presentation& p : recorder().flips)
            seen.flips.push_back(p.bandHash);
        seen.frames = (int)recorder().flips.size();
        stop();
        return seen;
    }
};

Uint8* KeptBand::keysNow = nullptr;

TEST_F(KeptBand, EveryScreenIsWhatDrawingTheBandAfreshGives)
{
    Seen afresh = session(AFRESH_EVERY_FRAME);
    // Saved now, since the next session() resets the counter.
    int afreshDrawings = drawings;
    for (Drawing d : {KEPT_EVERY_FRAME, KEPT_BY_THE_RULE}) {
        SCOPED_TRACE(drawing_name(d));
        Seen kept = session(d);
        // Has to stop the test on a mismatch, as the loop below uses one index for both lists.
        ASSERT_EQ(kept.screens.size(), afresh.screens.size());
        for (size_t i = 0; i < kept.screens.size(); i++)
            EXPECT_TRUE(kept.screens[i] == afresh.screens[i]) << "after step " << i;
        // Presentations are compared in this mode only: without composing in every frame their
        // number need not match the reference, while the screen after each step still must.
        if (d == KEPT_EVERY_FRAME) {
            // The same presentations, animations and all, drawing far less:
            // a still page once, and once more after each transition (no
            // band is kept while a transition's pictures are held); a
            // cross-fade draws its new view at every step in both.
            EXPECT_TRUE(kept.flips == afresh.flips);
            // Fewer than half the drawings: against 100 afresh, 49 pass and 50 fail.
            EXPECT_LT(drawings * 2, afreshDrawings);
        }
    }
    // The session shows what it says: each of these steps changes the band.
    for (const char* name : {"a link hovered", "the hover left", "a line down", "a page down, sliding",
                             "plasma, page down", "cross-fade, page up", "slide, page down", "wipe, page up",
                             "instant, home", "a drag selects lines", "a press ends it", "the next link by key",
                             "and back by key", "a link clicked", "back", "the result opened", "the next panel",
                             "hovered on it", "the first panel again", "the article replaced"}) {
        // A name missing from the steps gives the list's size, which the next check rejects.
        // Looking at i - 1 needs a step before it, so the first one, "still", cannot be listed
        // here.
        size_t i = (size_t)(std::find(afresh.names.begin(), afresh.names.end(), name) - afresh.names.begin());
        ASSERT_LT(i, afresh.names.size());
        EXPECT_FALSE(afresh.screens[i] == afresh.screens[i - 1]) << name << " shows no change";
    }
}

}  // namespace

// The whole reader in process: start-up, frames and shutdown on a small
// issue with SDL's dummy video driver, a fake clock that advances with every
// presentation, and events injected before chosen frames. Each run happens
// in a child process (the controller and the covers keep process-wide
// state); the child reports through shared memory.
#include "app/main.h"
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "platform/sdl.h"
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "ui/begcover.h"
#include "ui/endcover.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

using namespace small_issue;

namespace {

using namespace reader_run;

enum { MAX_FRAMES = 2000, STEP_MS = FRAME_MS };

// What the child saw. Index k describes the moment before frame k runs.
struct RunRecord {
    int returned;             // orvane_main came back
    int frames;               // frames run
    int flips;
    int statsFrames;
    int hadBackSurface;
    int backSurfaceIsScreen;
    int bits[MAX_FRAMES];           // MouseState button bits frame k sees
    int endCoverStarted[MAX_FRAMES];
    int begFinished[MAX_FRAMES];
    uint32_t corner[MAX_FRAMES];    // screen pixel (2, 2) after the last flip
    int flipsBefore[MAX_FRAMES];
    int dissolvePending[MAX_FRAMES];
};

struct Scenario {
    std::vector<int> setup;         // setup.cfg fields in file order
    std::vector<int> keys;          // keydefs.cfg
    std::vector<std::string> words; // the command line's options
    std::multimap<int, SDL_Event> events;  // delivered before frame k
    int plasmaWidth = 640;
    int maxFrames = 600;            // a run longer than this fails
};

RunRecord* record;
const Scenario* scenario;
std::multimap<int, SDL_Event>::const_iterator nextEvent;
int frameIndex;

int recording_flip(SDL_Surface* screen)
{
    clockMs += STEP_MS;
    record->flips++;
    int result = realFlip(screen);
    const uint8_t* p = static_cast<const uint8_t*>(screen->pixels) + 2 * screen->pitch;
    uint32_t v = 0;
    memcpy(&v, p + 2 * screen->format->BytesPerPixel, screen->format->BytesPerPixel);
    record->corner[frameIndex < MAX_FRAMES ? frameIndex : MAX_FRAMES - 1] = v;
    return result;
}

int scripted_poll(SDL_Event* event)
{
    if (nextEvent != scenario->events.end() && nextEvent->first <= frameIndex + 1) {
        *event = nextEvent->second;
        ++nextEvent;
        return 1;
    }
    // The queue is empty: frame frameIndex + 1 runs now.
    frameIndex++;
    if (frameIndex >= scenario->maxFrames || frameIndex >= MAX_FRAMES)
        _exit(3);
    int k = frameIndex;
    record->frames = k + 1;
    record->bits[k] = mouseState ? mouseState->button_bits : -1;
    record->endCoverStarted[k] = endCoverStarted;
    record->begFinished[k] = begcover_finished();
    record->flipsBefore[k] = record->flips;
    record->dissolvePending[k] = magazine.dissolve_pending;
    if (k == 1) {
        record->hadBackSurface = magazine.back_surface != nullptr;
        record->backSurfaceIsScreen = magazine.back_surface == screenSurface;
    }
    record->corner[k] = k > 0 ? record->corner[k - 1] : 0;
    return 0;
}

std::vector<int> quiet_setup(int depth, int directXBlit = 0)
{
    // simd mmx full mouse fade dbl soft quality msx tune vram dx bpp
    return {1, 1, 0, 2000, 1000, 0, 0, 1, 0, 0, 0, directXBlit, depth};
}

SDL_Event make_event(int type, int detail = 0)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = (Uint8)type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP)
        e.key.keysym.scancode = (Uint8)detail;
    if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP)
        e.button.button = (Uint8)detail;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = (Uint16)(detail & 0xFFFF);
        e.motion.y = (Uint16)(detail >> 16);
    }
    return e;
}

struct RunResult {
    int status;               // the child's exit status, -1 if killed
    std::string out;          // its standard output
    RunRecord rec;
};

RunResult run_reader(const Scenario& s)
{
    TempDir dir;
    write_small_issue(s.plasmaWidth);
    write_setup(s.setup);
    if (!s.keys.empty())
        write_keydefs(s.keys);
    void* shared = mmap(nullptr, sizeof(RunRecord), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    memset(shared, 0, sizeof(RunRecord));
    ChildRun run = run_in_child(120, [&] {
        record = static_cast<RunRecord*>(shared);
        scenario = &s;
        nextEvent = s.events.begin();
        frameIndex = -1;
        clockMs = 1000;
        hook_sdl(recording_flip, scripted_poll);
        run_orvane(s.words);
        record->returned = 1;
        record->statsFrames = magazine.stats_frames;
        exit(0);
    });
    RunResult result;
    result.status = support::exit_code(run.status);
    result.out = run.out;
    memcpy(&result.rec, shared, sizeof(RunRecord));
    munmap(shared, sizeof(RunRecord));
    return result;
}

// Frames until the begin cover has handed over (13 s at STEP_MS a frame).
int first_magazine_frame(const RunRecord& r)
{
    for (int k = 0; k < r.frames; k++)
        if (r.begFinished[k] && !r.dissolvePending[k])
            return k;
    return -1;
}

uint32_t as_screen(uint32_t rgb, int depth)
{
    if (depth == 32)
        return rgb;
    if (depth == 15)
        return pix_to_rgb555(rgb);
    return pix_to_rgb565(rgb);
}

const int kEscape = 1;
const std::vector<int> kKeys = {kEscape, 28, 0, 72, 81, 80, 73, 15, 0, 71, 79, 20,
                                25, 59, 31, 14, 0, 0, 48, 49, 50, 18, 22, 23};

TEST(ReaderRun, TwoWindowCloseRequestsEndIt)
{
    Scenario s;
    s.setup = quiet_setup(32);
    s.events.insert({200, make_event(SDL_QUIT)});
    s.events.insert({210, make_event(SDL_QUIT)});
    RunResult r = run_reader(s);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.rec.returned);
    // The first close starts the end cover after frame 200 ...
    EXPECT_EQ(r.rec.endCoverStarted[200], 0);
    EXPECT_EQ(r.rec.endCoverStarted[201], 1);
    // ... the second ends the loop after the frame that follows it.
    EXPECT_EQ(r.rec.frames, 211);
    EXPECT_EQ(r.out.rfind("\n -------------------------------------------------- ", 0), 0u);
}

TEST(ReaderRun, QuitKeyDuringTheEndCoverEndsAfterOneMoreFrame)
{
    Scenario s;
    s.setup = quiet_setup(32);
    s.keys = kKeys;
    s.events.insert({150, make_event(SDL_KEYDOWN, kEscape)});
    s.events.insert({151, make_event(SDL_KEYUP, kEscape)});
    s.events.insert({170, make_event(SDL_KEYDOWN, kEscape)});
    RunResult r = run_reader(s);
    ASSERT_EQ(r.status, 0) << r.out;
    // The key branch starts the end cover without leaving the loop.
    EXPECT_EQ(r.rec.endCoverStarted[150], 1);
    // The second press: frame 170 still runs, then the loop ends.
    EXPECT_EQ(r.rec.frames, 171);
    EXPECT_GT(r.rec.flips, r.rec.flipsBefore[170]);
}

TEST(ReaderRun, MouseButtonsAsTheFramesSeeThem)
{
    Scenario s;
    s.setup = quiet_setup(32);
    auto at = [&](int frame, int type, int button) {
        s.events.insert({frame, make_event(type, button)});
    };
    // A click shorter than a frame gap is held for the one frame after it.
    at(150, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    at(150, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    at(152, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    at(154, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    at(155, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    at(156, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    at(157, SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
    at(158, SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    at(170, SDL_QUIT, 0);
    at(171, SDL_QUIT, 0);
    RunResult r = run_reader(s);
    ASSERT_EQ(r.status, 0) << r.out;
    struct Case { int frame, bits; } cases[] = {
        {150, 1}, {151, 0}, {152, 1}, {153, 1}, {154, 1}, {155, 3}, {156, 2}, {157, 2}, {158, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.rec.bits[c.frame], c.bits) << "frame " << c.frame;
}

TEST(ReaderRun, CoverPhasesThenTheDissolveIntoTheMagazine)
{
    for (int depth : {32, 16}) {
        Scenario s;
        s.setup = quiet_setup(depth);
        s.events.insert({180, make_event(SDL_QUIT)});
        s.events.insert({181, make_event(SDL_QUIT)});
        RunResult r = run_reader(s);
        ASSERT_EQ(r.status, 0) << r.out;
        SCOPED_TRACE(depth);
        // Frame k starts at 1000 + 100·k ms (one flip per cover frame); the
        // cover's clock starts at its first frame.
        EXPECT_EQ(r.rec.corner[10], as_screen(COVER_COLOUR, depth));
        EXPECT_EQ(r.rec.corner[110], as_screen(SECOND_COLOUR, depth));
        int first = first_magazine_frame(r.rec);
        ASSERT_GT(first, 120);
        ASSERT_LT(first, 140);
        // The dissolve: the frame that runs it presents one picture per step
        // of the 1000 ms fade time.
        int dissolveFrame = first - 1;
        EXPECT_EQ(r.rec.dissolvePending[dissolveFrame], 1);
        int steps = r.rec.flipsBefore[first] - r.rec.flipsBefore[dissolveFrame];
        EXPECT_GE(steps, 10);
        EXPECT_LE(steps, 12);
        // Then the panel: its top band is the panel picture.
        EXPECT_EQ(r.rec.corner[first + 5], as_screen(PANEL_COLOUR, depth));
    }
}

TEST(ReaderRun, StatisticsCountEveryPresentation)
{
    Scenario s;
    s.setup = quiet_setup(32);
    // Every frame presented, as a still page is not otherwise.
    s.words = {"--every-frame"};
    s.events.insert({160, make_event(SDL_QUIT)});
    s.events.insert({165, make_event(SDL_QUIT)});
    RunResult r = run_reader(s);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.rec.statsFrames, r.rec.flips);
    EXPECT_GT(r.rec.flips, r.rec.frames);  // the dissolve steps count too
}

TEST(ReaderRun, DrawingIntoALockedSurface)
{
    struct Case { int depth; int sameAsScreen; } cases[] = {{16, 0}, {32, 1}};
    for (const Case& c : cases) {
        Scenario s;
        s.setup = quiet_setup(c.depth, 1);
        s.events.insert({170, make_event(SDL_QUIT)});
        s.events.insert({171, make_event(SDL_QUIT)});
        RunResult r = run_reader(s);
        ASSERT_EQ(r.status, 0) << r.out;
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(r.rec.hadBackSurface, 1);
        EXPECT_EQ(r.rec.backSurfaceIsScreen, c.sameAsScreen);
        EXPECT_EQ(r.rec.corner[10], as_screen(COVER_COLOUR, c.depth));
        int first = first_magazine_frame(r.rec);
        ASSERT_GT(first, 0);
        EXPECT_EQ(r.rec.corner[first + 5], as_screen(PANEL_COLOUR, c.depth));
        EXPECT_EQ(r.rec.statsFrames, r.rec.flips);
    }
}

TEST(ReaderRun, PlasmaOfTheWrongSizeStops)
{
    Scenario s;
    s.setup = quiet_setup(32);
    s.plasmaWidth = 320;
    RunResult r = run_reader(s);
    EXPECT_EQ(r.status, 1);
    std::string tail = "Wrong plasma file ! ";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_NE(r.out.find("\a\n PROGRAM: -- ERROR: at magazine "), std::string::npos);
    EXPECT_EQ(r.rec.frames, 0);
}

TEST(ReaderRun, BadSetupFileStopsBeforeTheWindowOpens)
{
    Scenario s;
    s.setup = quiet_setup(32);
    s.setup[7] = 0;  // msxQuality
    RunResult r = run_reader(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("at main "), std::string::npos);
    EXPECT_NE(r.out.find(": \n SetupFile fucked ! "), std::string::npos);
    EXPECT_EQ(r.out.find("------"), std::string::npos);  // no summary
}

TEST(ControllerModes, ZeroAndFourDoNothing)
{
    static Magazine before;
    memcpy(&before, &magazine, sizeof before);
    magazine_run(0);
    magazine_run(4);
    magazine_run(-1);
    EXPECT_EQ(memcmp(&before, &magazine, sizeof before), 0);
}

}  // namespace

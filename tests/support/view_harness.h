// The magazine in process for the view and navigation tests: the small issue
// with articles of their own, SDL's dummy video driver, a fake clock that
// advances 100 ms with every presentation, key presses and pointer states
// injected between frames, and a record of every presentation.
#pragma once

#include "app/main.h"
#include "base/misc.h"
#include "articles/art.h"
#include "articles/search.h"
#include "fsys/mx_fsys.h"
#include "music/msx.h"
#include "platform/sdl.h"
#include "shell/magazine.h"
#include "shell/magazine_local.h"
#include "support/picture_fixtures.h"
#include "support/small_issue.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/sdl_restore.h"
#include "ui/begcover.h"
#include "ui/endcover.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace view_harness {

using namespace small_issue;

enum { STEP_MS = 100, FADE_MS = 1000, SLEEP_MS = 2000, BAND_TOP = 40, BAND_BOTTOM = 440 };

// The scan code injected for a key binding slot.
inline int slot_code(int slot)
{
    return 40 + slot;
}

struct Presentation {
    size_t bandHash;  // the article band rows of the screen
};

struct Recorder {
    Uint32 now = 1000;
    std::vector<Presentation> flips;
    std::vector<std::string> played;
    decltype(SdlApi::SDL_Flip) realFlip = nullptr;
};

inline Recorder& recorder()
{
    static Recorder r;
    return r;
}

inline Uint32 fake_ticks()
{
    return recorder().now;
}

inline int recording_flip(SDL_Surface* screen)
{
    Recorder& r = recorder();
    r.now += STEP_MS;
    size_t hash = 1469598103934665603ull;
    for (int y = BAND_TOP; y < BAND_BOTTOM; y++) {
        const uint32_t* row = (const uint32_t*)((const uint8_t*)screen->pixels + y * screen->pitch);
        for (int x = 0; x < 640; x++)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    r.flips.push_back({hash});
    return r.realFlip(screen);
}

inline void record_play(const char* name)
{
    recorder().played.push_back(name);
}
inline void quiet_init(int) {}
inline void quiet() {}
inline int never_finished()
{
    return 0;
}
inline const MsxBackEnd& recording_back_end()
{
    static const MsxBackEnd backEnd = {quiet_init, record_play, quiet, quiet, never_finished, quiet};
    return backEnd;
}

// The dummy video mode, open until the end of the test (ReaderTest's
// SdlRestore ends it and takes the driver variable back).
inline void open_video()
{
    if (sdl().SDL_WasInit(SDL_INIT_VIDEO) && screenSurface)
        return;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (sdl().SDL_Init(SDL_INIT_VIDEO) < 0)
        abort();
    screenSurface = sdl().SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE);
    if (!screenSurface)
        abort();
    main_install_presentation();
    pixelFormatCode = PIXEL_FORMAT_32;
}

// An article of `count` bitmap-font lines (16 pixels each, 25 to the band's
// page of 400 rows): "text N", or a link where links gives a target.
inline std::string numbered_article(int count, const std::vector<std::pair<int, std::string>>& links,
                                    const std::string& head = "")
{
    std::string text = head;
    for (int i = 0; i < count; i++) {
        std::string line = "text " + std::to_string(i);
        for (const auto& l : links)
            if (l.first == i)
                line = "<#LINK:" + l.second + "#>link " + std::to_string(i) + "<#ENDL#>";
        text += line + "\n";
    }
    return text;
}

// The screen row inside line i's hit box at scroll position 0.
inline int line_row(int i)
{
    return BAND_TOP + 16 * i + 10;
}

class ReaderTest : public ::testing::Test {
protected:
    // Writes the issue; tests add or replace files before start().
    void SetUp() override
    {
        dir_ = new TempDir;
        write_small_issue();
        // Plasma 255 everywhere: a dissolve step shows one of its two pictures
        // whole, which tells it apart from a slide.
        write_gif8("plasma.gif", 640, 480, std::vector<uint8_t>((size_t)640 * 480, 255));
        write_text("help.art", "Help page\n");
        write_text("msx.txt", "2\nDATA/msx/one.xm\nDATA/msx/two.xm\n");
        write_text("search.txt", "100 100 110 130\n");
        write_text("search.lst", "DATA/arts/other.art\n");
        fixtures::make_jpg("search.jpg", 64, 32, 1, fixtures::Bytes((size_t)64 * 32, 0x30));
        std::vector<int> keys;
        for (int slot = 0; slot < KEYDEFS_SLOTS; slot++)
            keys.push_back(slot_code(slot));
        write_keydefs(keys);
    }

    void TearDown() override
    {
        if (started_)
            stop();
        delete dir_;
        screenSurface = nullptr;   // the video ends with sdlAsFound_
    }

    void start()
    {
        open_video();
        Recorder& r = recorder();
        r = Recorder();
        r.realFlip = sdl().SDL_Flip;
        savedFlip_ = sdl().SDL_Flip;
        savedBegCover_ = begCover;
        savedEndCover_ = endCover;
        savedTicks_ = sdl().SDL_GetTicks;
        sdl().SDL_Flip = recording_flip;
        sdl().SDL_GetTicks = fake_ticks;
        setup_defaults(&engineSetup);
        engineSetup.scrollFadeTime = FADE_MS;
        engineSetup.mouseSleepDelay = SLEEP_MS;
        engineSetup.softCursor = 0;
        engineSetup.useMsx = 1;
        engineSetup.startingTune = 0;
        msx_set_back_end(&recording_back_end());
        mouseState = new MouseState{};
        keydefs_create();
        magazine_init();
        begCover.finished = 1;  // straight to the magazine
        endCover.running = 0;   // an earlier case may have started it
        started_ = true;
        frame();
    }

    void stop()
    {
        magazine_shutdown();
        keydefs_destroy();
        delete mouseState;
        mouseState = nullptr;
        msx_set_back_end(nullptr);
        sdl().SDL_Flip = savedFlip_;
        sdl().SDL_GetTicks = savedTicks_;
        // The covers as start found them (the shutdown freed their pictures):
        // a later reader of this program, or a child it forks, starts with
        // the begin cover.
        begCover = savedBegCover_;
        endCover = savedEndCover_;
        resource_close();
        started_ = false;
    }

    // One frame; returns the number of presentations it made. A frame with
    // nothing new presents nothing, and its time passes all the same.
    int frame()
    {
        size_t before = recorder().flips.size();
        magazine_frame();
        msx_update();
        int flips = (int)(recorder().flips.size() - before);
        if (flips == 0)
            recorder().now += STEP_MS;
        return flips;
    }

    // The band hashes of the presentations of the last frame but its closing one.
    std::set<size_t> animation_pictures(int flips) const
    {
        const auto& f = recorder().flips;
        std::set<size_t> pictures;
        for (size_t i = f.size() - flips; i + 1 < f.size(); i++)
            pictures.insert(f[i].bandHash);
        return pictures;
    }

    void press(int slot)
    {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = (Uint8)slot_code(slot);
        keydefs_handle_event(&e);
    }

    void release(int slot)
    {
        SDL_Event e = {};
        e.type = SDL_KEYUP;
        e.key.keysym.scancode = (Uint8)slot_code(slot);
        keydefs_handle_event(&e);
    }

    // A key down for one frame (the frame that reads it), then released.
    // Returns that frame's presentations.
    int tap(int slot)
    {
        press(slot);
        int flips = frame();
        release(slot);
        return flips;
    }

    // A view key: the frame that reads it, then the frame whose command it
    // chose. Returns the acting frame's presentations.
    int key(int slot)
    {
        tap(slot);
        return frame();
    }

    // A held key reads the same way: down for the reading frame.
    int hold(int slot) { return key(slot); }

    void point(int x, int y)
    {
        mouseState->x = x;
        mouseState->y = y;
    }

    // A click: the button bit set for one frame at (x, y).
    int click(int x, int y, int bit = 1)
    {
        point(x, y);
        mouseState->button_bits |= bit;
        int flips = frame();
        mouseState->button_bits &= ~bit;
        return flips;
    }

    // Lets the pointer fall asleep (no activity for the sleep delay).
    void sleep_pointer()
    {
        recorder().now += SLEEP_MS;
        frame();
    }

    int scroll() const
    {
        int view[2];
        art_get_scroll(::magazine.article, view);
        return view[0];
    }

    std::string action() const { return ::magazine.current_action; }

    support::SdlRestore sdlAsFound_;
    TempDir* dir_ = nullptr;
    bool started_ = false;
    decltype(SdlApi::SDL_Flip) savedFlip_ = nullptr;
    decltype(SdlApi::SDL_GetTicks) savedTicks_ = nullptr;
    BegCover savedBegCover_ = {};
    EndCover savedEndCover_ = {};
};

using support::child_stdout;

// "unit : message " of a printed fatal text.
inline std::string fatal_of(const std::string& printed)
{
    support::FatalView view;
    view.unit = true;
    view.anywhere = true;
    return support::fatal_part(printed, view);
}

}  // namespace view_harness

// The reader in a real window: Xvfb, the orvane executable on a small issue,
// the title read back with xprop, a screenshot with ImageMagick's import,
// window-close requests (WM_DELETE_WINDOW, as a window manager sends them)
// and a real key press through xdotool.
#include "support/small_issue.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace small_issue;

namespace {

using support::pause_ms;
using support::run;

// WM_DELETE_WINDOW through libX11, loaded at run time like SDL itself.
bool send_close_request(const std::string& display, unsigned long window)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11)
        return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(
        dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    Display* d = open(display.c_str());
    if (!d)
        return false;
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)atom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    send(d, window, False, NoEventMask, &e);
    flush(d);
    close(d);
    return true;
}

class ReaderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) ||
            access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir;
        write_small_issue();
        write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});
        write_keydefs({1, 28, 0, 72, 81, 80, 73});  // quit: Escape (scan code 1)
        // Two X servers starting at once may pick the same display number and
        // one of them fails: start again on a fresh server.
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            if (attempt > 0)
                stop_reader();
            start_reader();
        }
    }
    void stop_reader()
    {
        reader_.stop();
        window_.clear();
    }
    void TearDown() override
    {
        stop_reader();
        delete dir_;
    }

    void start_reader()
    {
        // Under LeakSanitizer: the X library keeps a few blocks of its own
        // to the end (input method state), which are not the reader's.
        write_text("lsan.supp", "leak:libX11.so\n");
        std::string lsan = "suppressions=" + dir_->path() + "/lsan.supp";
        reader_.start([&] { setenv("LSAN_OPTIONS", lsan.c_str(), 1); });
        for (int i = 0; i < 200 && window_.empty(); i++) {
            pause_ms(50);
            window_ = x(std::string("xdotool search --name '") + support::kReaderTitle + "' 2>/dev/null | head -n1");
            // The launcher comes first: Return presses its default START.
            if (window_.empty() && i % 10 == 9)
                x("xdotool mousemove 20 20 key Return 2>/dev/null");
        }
    }

    std::string x(const std::string& command) { return reader_.x(command); }

    // The colour at (5, 5) of the window now, as #RRGGBB.
    std::string corner_colour()
    {
        x("import -window " + window_ + " corner.png");
        std::string pixel = run("/usr/bin/convert corner.png -crop 1x1+5+5 -depth 8 txt:- | tail -n1");
        size_t hash = pixel.find('#');
        return hash == std::string::npos ? pixel : pixel.substr(hash, 7);
    }

    // Waits for the reader to end; its exit status, or -1 after the time-out.
    int wait_for_end(int ms) { return reader_.wait_for_end(ms); }

    bool still_running() { return reader_.still_running(); }

    // Starts afresh with the command-line words on an X screen of the size.
    void restart(const std::string& arguments, const std::string& screen = "")
    {
        stop_reader();
        reader_.arguments = arguments;
        reader_.screen = screen;
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            if (attempt > 0)
                stop_reader();
            start_reader();
        }
    }

    // The colour of the screen's pixel (x, y), "#RRGGBB" (the window sits
    // at the top left: there is no window manager).
    std::string screen_pixel(int atX, int atY)
    {
        x("import -window root shot.png");
        std::string line = run("/usr/bin/convert shot.png -crop 1x1+" + std::to_string(atX) + "+" +
                               std::to_string(atY) + " -depth 8 txt:- | tail -n1");
        size_t hash = line.find('#');
        return hash == std::string::npos ? "" : line.substr(hash, 7);
    }

    // Polls up to ms for the pixel to take the colour; the colour last seen.
    std::string wait_pixel(int atX, int atY, const std::string& colour, int ms)
    {
        std::string seen;
        for (int waited = 0; waited <= ms; waited += 100) {
            seen = screen_pixel(atX, atY);
            if (seen == colour)
                break;
            pause_ms(100);
        }
        return seen;
    }

    std::string geometry() { return x("xdotool getwindowgeometry " + window_ + " | grep Geometry"); }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
};

TEST_F(ReaderWindow, OpensTitledWindowDrawsAndEndsOnTwoCloseRequests)
{
    ASSERT_FALSE(window_.empty()) << "no window appeared";
    EXPECT_EQ(x("xprop -id " + window_ + " _NET_WM_NAME"),
              "_NET_WM_NAME(UTF8_STRING) = \"Index \xE2\x80\x94 Orvane #5\"");
    EXPECT_EQ(x("xdotool getwindowgeometry " + window_ + " | grep Geometry"), "  Geometry: 640x480");
    pause_ms(1500);
    x("import -window root shot.png");
    ASSERT_TRUE(file_exists("shot.png"));
    // Not all black: the begin cover's colour fills the window.
    std::string maximum = run("/usr/bin/convert shot.png -crop 640x480+0+0 -format '%[fx:maxima]' info:");
    EXPECT_NE(maximum, "0");
    std::string corner = run("/usr/bin/convert shot.png -crop 1x1+5+5 -depth 8 txt:- | tail -n1");
    EXPECT_NE(corner.find("#204080"), std::string::npos) << corner;

    unsigned long id = std::stoul(window_);
    ASSERT_TRUE(send_close_request(reader_.display, id));
    pause_ms(700);
    EXPECT_TRUE(still_running()) << "the first close request must start the end cover";
    // The end cover fades in over the begin cover: its background fills the
    // corner once the fade is over.
    EXPECT_NE(corner_colour(), "#204080") << "the begin cover stays on screen";
    pause_ms(1800);
    EXPECT_EQ(corner_colour(), "#605040") << "the end cover's background is not on screen";
    ASSERT_TRUE(send_close_request(reader_.display, id));
    EXPECT_EQ(wait_for_end(10000), 0);
}

TEST_F(ReaderWindow, EscapeEndsTheEndCover)
{
    ASSERT_FALSE(window_.empty()) << "no window appeared";
    unsigned long id = std::stoul(window_);
    ASSERT_TRUE(send_close_request(reader_.display, id));
    pause_ms(2500);
    ASSERT_TRUE(still_running());
    ASSERT_EQ(corner_colour(), "#605040") << "the end cover's background is not on screen";
    // X reports key code 9 for Escape; keydefs.cfg holds its PC scan code 1.
    x("xdotool mousemove 100 100");
    x("xdotool keydown Escape");
    pause_ms(100);
    x("xdotool keyup Escape");
    EXPECT_EQ(wait_for_end(10000), 0);
}

const char kCover[] = "#204080", kPage[] = "#30A050", kBlack[] = "#000000";

// Any key or click during the begin cover goes straight to the dissolve; the
// first Escape there skips the cover and does not start the end cover.
TEST_F(ReaderWindow, AKeyOrAClickDuringTheBeginCoverGoesToTheMagazine)
{
    const struct {
        const char* what;
        const char* command;
    } cases[] = {{"Return", "xdotool key Return"},
                 {"space", "xdotool key space"},
                 {"Escape", "xdotool key Escape"},
                 {"a click", "xdotool click 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart("");
        ASSERT_FALSE(window_.empty()) << "no window appeared";
        ASSERT_EQ(wait_pixel(5, 5, kCover, 3000), kCover);
        x("xdotool mousemove 300 300");
        x(c.command);
        // The cover lasts 13 s; the dissolve takes one second.
        EXPECT_EQ(wait_pixel(5, 5, kPage, 3000), kPage);
        pause_ms(1500);
        EXPECT_EQ(screen_pixel(5, 5), kPage) << "no end cover";
        EXPECT_TRUE(still_running());
    }
}

TEST_F(ReaderWindow, CtrlQQuitsAtOnceFromTheCoverAndFromThePage)
{
    for (int onPage = 0; onPage < 2; onPage++) {
        SCOPED_TRACE(onPage ? "on the page" : "on the cover");
        restart(onPage ? "--skip-cover" : "");
        ASSERT_FALSE(window_.empty());
        ASSERT_EQ(wait_pixel(5, 5, onPage ? kPage : kCover, 3000), onPage ? kPage : kCover);
        x("xdotool mousemove 300 300 key ctrl+q");
        EXPECT_EQ(wait_for_end(3000), 0);
    }
}

// Ctrl+F and / open the search box (the issue binds neither).
TEST_F(ReaderWindow, CtrlFAndSlashOpenTheSearchBox)
{
    for (const char* keys : {"ctrl+f", "slash"}) {
        SCOPED_TRACE(keys);
        restart("--skip-cover");
        ASSERT_FALSE(window_.empty());
        ASSERT_EQ(wait_pixel(5, 5, kPage, 3000), kPage);
        ASSERT_EQ(screen_pixel(300, 100), kPage);
        x(std::string("xdotool mousemove 600 470 key ") + keys);
        pause_ms(800);
        std::string box = screen_pixel(300, 100);   // the search picture, a dark blue
        ASSERT_EQ(box.size(), 7u);
        EXPECT_LT(std::stoi(box.substr(1, 2), nullptr, 16), 0x30) << box;
        EXPECT_GT(std::stoi(box.substr(5, 2), nullptr, 16), 0x40) << box;
    }
}

// F11: full screen at the screen's size, the page centred on black; F11
// again: the window.
TEST_F(ReaderWindow, F11TogglesFullScreen)
{
    restart("--skip-cover");
    ASSERT_FALSE(window_.empty());
    ASSERT_EQ(wait_pixel(5, 5, kPage, 3000), kPage);
    x("xdotool mousemove 300 300 key F11");
    EXPECT_EQ(wait_pixel(5, 5, kBlack, 3000), kBlack);
    EXPECT_EQ(screen_pixel(192 + 5, 144 + 5), kPage) << "the page centred on 1024x768";
    x("xdotool key F11");
    EXPECT_EQ(wait_pixel(5, 5, kPage, 3000), kPage);
}

// Ctrl+minus, Ctrl+plus and Ctrl+0 change the window's scale within what
// the 1920x1080 screen holds (2 at the most, and at the start).
TEST_F(ReaderWindow, CtrlPlusMinusAndZeroScaleTheWindow)
{
    restart("--skip-cover", "1920x1080x24");
    ASSERT_FALSE(window_.empty());
    EXPECT_EQ(geometry(), "  Geometry: 1280x960");
    const struct {
        const char* keys;
        const char* geometry;
    } steps[] = {{"ctrl+minus", "  Geometry: 640x480"},
                 {"ctrl+minus", "  Geometry: 640x480"},
                 {"ctrl+plus", "  Geometry: 1280x960"},
                 {"ctrl+plus", "  Geometry: 1280x960"},
                 {"ctrl+minus", "  Geometry: 640x480"},
                 {"ctrl+0", "  Geometry: 1280x960"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        x(std::string("xdotool mousemove 300 300 key ") + step.keys);
        pause_ms(600);
        EXPECT_EQ(geometry(), step.geometry);
    }
    // The page fills the window at its scale.
    EXPECT_EQ(wait_pixel(2 * 5, 2 * 5, kPage, 2000), kPage);
    EXPECT_EQ(screen_pixel(1279, 959), kPage);
}

// A resized window shows the page at the largest whole scale that fits,
// centred on black, and the pointer finds the links where they are drawn.
TEST_F(ReaderWindow, AResizedWindowCentresThePageAtTheScaleThatFits)
{
    restart("--skip-cover --scale 1", "1920x1080x24");
    ASSERT_FALSE(window_.empty());
    ASSERT_EQ(wait_pixel(5, 5, kPage, 3000), kPage);
    x("xdotool windowsize " + window_ + " 1400 1000");
    pause_ms(800);
    EXPECT_EQ(geometry(), "  Geometry: 1400x1000");
    // Scale 2 (1280x960) at (60, 20).
    EXPECT_EQ(wait_pixel(60 + 10, 20 + 10, kPage, 2000), kPage);
    EXPECT_EQ(screen_pixel(30, 10), kBlack);
    EXPECT_EQ(screen_pixel(1400 - 30, 1000 - 10), kBlack);
    EXPECT_EQ(screen_pixel(60 + 1279, 20 + 959), kPage);
    // The link "another article", the second line of the index (picture row
    // 66, column 40): a click there opens the other article.
    x("import -window root before.png");
    x("xdotool mousemove " + std::to_string(60 + 2 * 40) + " " + std::to_string(20 + 2 * 66) + " click 1");
    pause_ms(2000);
    x("import -window root after.png");
    std::string diff = run("/usr/bin/compare -metric AE before.png after.png null: 2>&1");
    EXPECT_NE(diff, "0") << "the click opened nothing";
    EXPECT_TRUE(still_running());
}

// --scale larger than the screen is cut to what fits, with a line on stderr.
TEST_F(ReaderWindow, AScaleLargerThanTheScreenIsCutToFit)
{
    restart("--skip-cover --scale 3");
    ASSERT_FALSE(window_.empty());
    EXPECT_EQ(geometry(), "  Geometry: 640x480");
    EXPECT_NE(reader_.errors().find("orvane: --scale 3 does not fit the 1024x768 screen: scale 1\n"),
              std::string::npos)
        << reader_.errors();
}

}  // namespace

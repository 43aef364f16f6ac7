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
            window_ = x("xdotool search --name 'Orvane! #5 \\[win32\\]' 2>/dev/null | head -n1");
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

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
};

TEST_F(ReaderWindow, OpensTitledWindowDrawsAndEndsOnTwoCloseRequests)
{
    ASSERT_FALSE(window_.empty()) << "no window appeared";
    EXPECT_EQ(x("xprop -id " + window_ + " WM_NAME"), "WM_NAME(STRING) = \"Orvane! #5 [win32]\"");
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

}  // namespace

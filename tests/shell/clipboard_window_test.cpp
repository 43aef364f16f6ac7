// Ctrl+C in the reader window puts the article's text on the X clipboard
// and the primary selection, read back as another X client would, and the
// caption box says so.
#include "support/browsing_window.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <string>

namespace {

using namespace browsing_window;

// The selection's text as UTF8_STRING, through libX11 loaded at run time;
// "" when nobody answers within two seconds.
std::string read_selection(const std::string& display, const char* selection)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11)
        return "";
#define X_CALL(name) auto name##_ = reinterpret_cast<decltype(&::name)>(dlsym(x11, #name))
    X_CALL(XOpenDisplay); X_CALL(XInternAtom); X_CALL(XCreateSimpleWindow); X_CALL(XConvertSelection);
    X_CALL(XPending); X_CALL(XNextEvent); X_CALL(XGetWindowProperty); X_CALL(XFree); X_CALL(XCloseDisplay);
    X_CALL(XFlush); X_CALL(XDefaultRootWindow);
#undef X_CALL
    Display* d = XOpenDisplay_(display.c_str());
    if (!d)
        return "";
    Window w = XCreateSimpleWindow_(d, XDefaultRootWindow_(d), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom_(d, "ORVANE_TEST", False);
    XConvertSelection_(d, XInternAtom_(d, selection, False), XInternAtom_(d, "UTF8_STRING", False), property, w,
                       CurrentTime);
    XFlush_(d);
    std::string text;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        if (!XPending_(d)) {
            support::pause_ms(20);
            continue;
        }
        XEvent e;
        XNextEvent_(d, &e);
        if (e.type != SelectionNotify)
            continue;
        if (e.xselection.property != None) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty_(d, w, property, 0, 1 << 20, False, AnyPropertyType, &type, &format, &count,
                                    &after, &data) == Success && data) {
                text.assign((const char*)data, count);
                XFree_(data);
            }
        }
        break;
    }
    XCloseDisplay_(d);
    return text;
}

// The selection's text once someone owns it (two seconds at most).
std::string wait_for_selection(const std::string& display, const char* selection)
{
    std::string text;
    for (int i = 0; i < 20 && text.empty(); i++) {
        support::pause_ms(100);
        text = read_selection(display, selection);
    }
    return text;
}

// The caption box of the panel: 300 x 30 at (10, 4).
const char kPanelWithCaption[] = "DATA/panels/panel.png\n40\n440\n16\n0\n1\n10\n4\n300\n30\n0\n0\n";

class Clipboard : public BrowsingWindow {
protected:
    void prepare_issue() override
    {
        write_text("main.txt", kPanelWithCaption);
        // Latin-1 text (é is 0xE9): the clipboard holds it in UTF-8.
        write_text("index.art", "<#TITLE#>Caf\xE9<#END#>\nfirst line\n<#BOLD#>caf\xE9 au lait\nthird\n");
    }

    // The band's first rows (40 … 119, where the text is) of a new screenshot.
    std::vector<uint32_t> band_top()
    {
        x("import -window " + window_ + " shot.png");
        return shot_rows(40, 80);
    }

    // Pixels of the caption box that are not the panel's colour.
    int caption_pixels()
    {
        x("import -window " + window_ + " shot.png");
        int lit = 0;
        for (uint32_t p : shot_rows(4, 30))
            lit += p != kBand;
        return lit;
    }
};

TEST_F(Clipboard, CtrlCCopiesTheArticleToClipboardAndPrimary)
{
    launch("--skip-cover");
    ASSERT_FALSE(window_.empty()) << "no reader window; the reader said [" << output() << "]";
    ASSERT_TRUE(wait_for_magazine());
    EXPECT_EQ(read_selection(reader_.display, "CLIPBOARD"), "") << "nothing is copied before Ctrl+C";
    int before = caption_pixels();
    point(600, 470);
    x("xdotool key ctrl+c");
    // As F4 exports it: the tags gone, the TITLE text on its line.
    const std::string expected = "Caf\xC3\xA9\nfirst line\ncaf\xC3\xA9 au lait\nthird\n";
    std::string clipboard = wait_for_selection(reader_.display, "CLIPBOARD");
    EXPECT_EQ(clipboard, expected);
    EXPECT_EQ(read_selection(reader_.display, "PRIMARY"), expected);
    // "Copied 4 lines" (the title line counts, as in the export) in the caption box.
    EXPECT_GT(caption_pixels(), before + 100) << "no caption after Ctrl+C";
    EXPECT_TRUE(reader_.still_running());
}

// A drag over the text selects whole lines: shown inverted, their text as F4
// exports it on PRIMARY (CLIPBOARD untouched) and "Copied 2 lines" in the
// caption; Ctrl+C then puts the same lines on CLIPBOARD; a click ends it.
TEST_F(Clipboard, ADragOverTheTextSelectsWholeLinesOntoPrimary)
{
    launch("--skip-cover");
    ASSERT_FALSE(window_.empty()) << "no reader window; the reader said [" << output() << "]";
    ASSERT_TRUE(wait_for_magazine());
    // The article's three text lines: the runs of rows with text in the band.
    std::vector<uint32_t> band = band_top();
    ASSERT_EQ(band.size(), 640u * 80);
    // Pixels of rows y0 … y1 - 1 in the selection's colour: the band's colour inverted.
    auto inverted = [&band](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int px = 0; px < 640; px++)
                n += band[(size_t)(y - 40) * 640 + px] == (kBand ^ 0xFFFFFFu);
        return n;
    };
    std::vector<std::pair<int, int>> lines;   // first row, last row + 1
    for (int y = 40; y < 120; y++) {
        int lit = 0;
        for (int px = 0; px < 640; px++)
            lit += band[(size_t)(y - 40) * 640 + px] != kBand;
        if (lit && (lines.empty() || lines.back().second != y))
            lines.push_back({y, y + 1});
        else if (lit)
            lines.back().second = y + 1;
    }
    ASSERT_EQ(lines.size(), 3u);
    auto middle = [&lines](int i) { return (lines[i].first + lines[i].second) / 2; };
    auto inverted_in = [&](int i) { return inverted(lines[i].first, lines[i].second); };
    ASSERT_EQ(lines.back().second, 90) << "the text ends at row 90";
    ASSERT_EQ(inverted(40, 120), 0);
    int captionBefore = caption_pixels();
    // From the first line's row to the second's, the button held.
    point(40, middle(0));
    x("xdotool mousedown 1");
    for (int y = middle(0) + 2; y <= middle(1); y += 2) {
        support::pause_ms(30);
        point(40 + y, y);
    }
    support::pause_ms(100);
    x("xdotool mouseup 1");
    const std::string expected = "first line\ncaf\xC3\xA9 au lait\n";
    std::string primary = wait_for_selection(reader_.display, "PRIMARY");
    EXPECT_EQ(primary, expected);
    // The note lasts a few seconds: looked at first.
    EXPECT_GT(caption_pixels(), captionBefore + 100) << "no caption after the drag";
    band = band_top();
    EXPECT_GT(inverted_in(0), 40) << "the first line is not shown selected";
    EXPECT_GT(inverted_in(1), 40) << "the second line is not shown selected";
    EXPECT_EQ(inverted_in(2), 0) << "the third line is shown selected";
    EXPECT_EQ(read_selection(reader_.display, "CLIPBOARD"), "") << "a drag fills PRIMARY only";
    x("xdotool key ctrl+c");
    std::string clipboard = wait_for_selection(reader_.display, "CLIPBOARD");
    EXPECT_EQ(clipboard, expected) << "Ctrl+C copies the lines selected";
    // A click (no drag) ends the selection; PRIMARY keeps its text.
    click(300, 200, 1);
    support::pause_ms(400);
    band = band_top();
    EXPECT_EQ(inverted(40, 120), 0) << "still selected after a click";
    EXPECT_TRUE(reader_.still_running());
}

// An issue that binds C keeps its meaning for Ctrl+C too: here C opens the
// search box (the slot F3 has), and nothing is copied.
class ClipboardWhereCIsBound : public Clipboard {
protected:
    void prepare_issue() override
    {
        Clipboard::prepare_issue();
        std::vector<unsigned char> keys = read_file("keydefs.cfg");
        ASSERT_GE(keys.size(), 15u * 4);
        keys[14 * 4] = 46;   // the PC scan code of C
        write_file("keydefs.cfg", keys.data(), keys.size());
    }
};

TEST_F(ClipboardWhereCIsBound, CtrlCDoesWhatTheIssueBindsCTo)
{
    launch("--skip-cover");
    ASSERT_FALSE(window_.empty()) << "no reader window; the reader said [" << output() << "]";
    ASSERT_TRUE(wait_for_magazine());
    ASSERT_EQ(row(100)[300], kBand);
    point(600, 470);
    x("xdotool key ctrl+c");
    support::pause_ms(800);
    // The search picture, a dark blue, where the page was.
    uint32_t box = row(100)[300];
    EXPECT_LT(box >> 16, 0x30u) << std::hex << box;
    EXPECT_GT(box & 0xFF, 0x40u) << std::hex << box;
    EXPECT_EQ(read_selection(reader_.display, "CLIPBOARD"), "") << "copied although the issue binds C";
    EXPECT_EQ(read_selection(reader_.display, "PRIMARY"), "");
    EXPECT_TRUE(reader_.still_running());
}

}  // namespace

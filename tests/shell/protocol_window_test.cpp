// The whole reader as a person meets it, from the launcher to the end:
// the demo issue in a real window under Xvfb, driven with xdotool, every
// step judged on screenshots against the step before it and against the
// issue's own pictures (the covers, the search box).
#include "support/temp_dir.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using support::Image;
using support::pause_ms;
using support::run;

const std::string kIssue = ORVANE_BINARY_DIR "/issue";
const std::string kPanels = kIssue + "/stage/DATA/panels/";

struct Box {
    int x, y, w, h;
};

const Box kScreen = {0, 0, 640, 480};
const Box kBand = {0, 48, 640, 372};        // the main panel's article band
const Box kCaption = {210, 12, 412, 26};    // its caption box
const Box kLogo = {0, 0, 200, 40};          // panel picture, left of the caption
const Box kGlobe = {220, 140, 200, 200};    // the middle of the end cover's globe
const Box kAboveGlobe = {0, 0, 640, 36};    // end cover background only

bool close_to(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = (int)(a >> shift & 255) - (int)(b >> shift & 255);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// Fraction of the box's pixels that are the same in both pictures (within
// the tolerance per channel); b is read at (bx, by) for the box's origin.
double same(const Image& a, const Image& b, Box box, int tolerance = 0, int bx = -1, int by = -1)
{
    if (bx < 0) {
        bx = box.x;
        by = box.y;
    }
    if (a.width < box.x + box.w || a.height < box.y + box.h || b.width < bx + box.w || b.height < by + box.h)
        return -1;
    int equal = 0;
    for (int y = 0; y < box.h; y++)
        for (int x = 0; x < box.w; x++)
            equal += close_to(a.at(box.x + x, box.y + y), b.at(bx + x, by + y), tolerance);
    return (double)equal / (box.w * box.h);
}

// Mean distance of the channels over the box.
double distance(const Image& a, const Image& b, Box box)
{
    if (a.width < box.x + box.w || b.width < box.x + box.w || a.height < box.y + box.h || b.height < box.y + box.h)
        return 1e9;
    double sum = 0;
    for (int y = box.y; y < box.y + box.h; y++)
        for (int x = box.x; x < box.x + box.w; x++)
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs((int)(a.at(x, y) >> shift & 255) - (int)(b.at(x, y) >> shift & 255));
    return sum / (3.0 * box.w * box.h);
}

class ReaderProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        if (access((kIssue + "/data.rs").c_str(), R_OK) || access((kPanels + "cov.png").c_str(), R_OK))
            GTEST_SKIP() << "the demo issue is not built";
        dir_ = new support::TempDir("reader-protocol");
        run("cp '" + kIssue + "/data.rs' '" + kIssue + "/setup.cfg' .");
    }
    void TearDown() override
    {
        reader_.stop();
        delete dir_;
    }

    // The picture of the reader's window now.
    Image shot(const std::string& window, const std::string& name)
    {
        reader_.x("import -window " + window + " " + name + ".png");
        return support::read_image(name + ".png");
    }

    // Shoots until the picture is what the step expects or the time is up; a
    // loaded machine (or the sanitizer build) draws the same frames later.
    template <typename Ready>
    Image shot_when(const std::string& window, const std::string& name, Ready ready, int timeoutMs)
    {
        Image image = shot(window, name);
        for (int waited = 0; !ready(image) && waited < timeoutMs; waited += 100) {
            pause_ms(100);
            image = shot(window, name);
        }
        return image;
    }

    // The issue's own picture, decoded by ImageMagick.
    Image picture(const std::string& name) { return support::read_image("'" + kPanels + name + "'"); }

    // One key pressed for 0.15 s, as a person taps it.
    void key(const std::string& name)
    {
        reader_.x("xdotool keydown " + name);
        pause_ms(150);
        reader_.x("xdotool keyup " + name);
    }

    // The visible window of the size, "" when there is none.
    std::string window_of_size(const std::string& size)
    {
        return reader_.x("sh -c 'for w in $(xdotool search --onlyvisible --name \"\" 2>/dev/null); do "
                         "xdotool getwindowgeometry $w 2>/dev/null | grep -q \"Geometry: " + size +
                         "$\" && echo $w; done | head -n1'");
    }

    support::TempDir* dir_ = nullptr;
    support::XReader reader_;
};

TEST_F(ReaderProtocol, FromTheLauncherToTheEndCoverAndOut)
{
    reader_.arguments = "--window --scale 1";
    reader_.start([] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "audio.raw", 1);
    });
    ASSERT_FALSE(reader_.display.empty()) << "no X server";

    // The launcher: its picture, with the buttons over it.
    std::string launcher;
    for (int i = 0; i < 100 && launcher.empty(); i++) {
        pause_ms(100);
        launcher = window_of_size("300x280");
    }
    ASSERT_FALSE(launcher.empty()) << "no launcher; the reader said [" << reader_.errors() << "]";
    pause_ms(300);
    Image dialog = shot(launcher, "launcher");
    Image launcherPicture = picture("launcher.bmp");
    EXPECT_GT(same(dialog, launcherPicture, {0, 0, 300, 140}), 0.95) << "the launcher picture is not shown";
    reader_.x("xdotool mousemove --window " + launcher + " 147 239 click 1");   // START

    // The begin cover: its first picture fills the window.
    std::string window = reader_.wait_for_window();
    ASSERT_FALSE(window.empty()) << "no reader window; the reader said [" << reader_.errors() << "]";
    reader_.x("xdotool mousemove --window " + window + " 630 470");   // off the links
    Image coverPicture = picture("cov.png");
    Image cover = shot_when(window, "cover", [&](const Image& i) { return same(i, coverPicture, kScreen) > 0.98; }, 8000);
    EXPECT_GT(same(cover, coverPicture, kScreen), 0.98) << "the begin cover's picture is not on screen";

    // After the second cover picture the front page dissolves in: frames
    // that are partly the one and partly the other, then the page.
    Image second = picture("tamsel.png");
    Image shown = shot_when(window, "second", [&](const Image& i) { return same(i, second, kScreen) > 0.98; }, 20000);
    // From the second picture on, for as long as the rest of the cover and
    // the dissolve take (3.5 s and 2 s), however slow the screenshots.
    std::vector<Image> frames = {shown};
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(9);
    while (std::chrono::steady_clock::now() < until)
        frames.push_back(shot(window, "frame" + std::to_string(frames.size())));
    Image front = shot_when(window, "front", [&](const Image& i) { return same(i, second, kScreen) < 0.5; }, 8000);
    pause_ms(500);
    front = shot(window, "front");
    ASSERT_LT(same(front, second, kScreen), 0.5) << "the front page never came";
    bool sawSecond = false, sawDissolve = false;
    for (const Image& f : frames) {
        double fromCover = same(f, second, kScreen), fromPage = same(f, front, kScreen);
        sawSecond |= fromCover > 0.98;
        sawDissolve |= fromCover > 0.1 && fromPage > 0.1 && fromCover + fromPage > 0.9 && fromCover < 0.9 &&
                       fromPage < 0.9;
    }
    EXPECT_TRUE(sawSecond) << "the second cover picture was not shown before the dissolve";
    EXPECT_TRUE(sawDissolve) << "no frame between the cover and the front page";

    // A page turn changes the article band, not the panel.
    key("Next");
    pause_ms(2500);
    Image page = shot_when(window, "page", [&](const Image& i) { return same(i, front, kBand) < 0.9; }, 5000);
    EXPECT_LT(same(page, front, kBand), 0.9) << "the page did not turn";
    EXPECT_GT(same(page, front, kLogo), 0.99) << "the panel changed with the page";

    // Help: another article, with its own caption.
    key("F1");
    pause_ms(2500);
    Image help = shot_when(window, "help", [&](const Image& i) { return same(i, page, kBand) < 0.9; }, 5000);
    EXPECT_LT(same(help, page, kBand), 0.9) << "no help page";
    EXPECT_LT(same(help, page, kCaption), 0.95) << "the caption still names the page before help";

    // The search box: the issue's search picture at its place; Escape closes it.
    key("F3");
    pause_ms(1000);
    Image box = picture("search.jpg");
    ASSERT_GT(box.width, 0);
    Image search = shot_when(window, "search", [&](const Image& i) { return same(i, box, {120, 195, box.width, 30}, 2, 0, 0) > 0.95; }, 5000);
    EXPECT_GT(same(search, box, {120, 195, box.width, 30}, 2, 0, 0), 0.95) << "the search box is not shown";
    key("Escape");
    pause_ms(1000);
    Image closed = shot_when(window, "closed", [&](const Image& i) { return same(i, help, kBand) > 0.98; }, 5000);
    EXPECT_GT(same(closed, help, kBand), 0.98) << "the search box stayed open";

    // Export: the caption says it for a while.
    key("F4");
    pause_ms(500);
    Image exported = shot(window, "exported");
    EXPECT_LT(same(exported, closed, kCaption), 0.95) << "no word in the caption after the export";
    EXPECT_GT(same(exported, closed, kBand), 0.98);
    EXPECT_TRUE(support::file_exists("fil_0.txt"));

    // The first Escape: within a second the end cover fades in over the page,
    // then its background and the turning globe alone.
    key("Escape");
    pause_ms(850);
    Image fading = shot(window, "fading");
    Image end = picture("cov2.png");
    EXPECT_LT(distance(fading, end, kScreen), distance(fading, exported, kScreen))
        << "a second after Escape the page is still on screen";
    EXPECT_LT(same(fading, exported, kScreen), 0.5) << "a second after Escape the page is still on screen";
    pause_ms(2000);
    Image globe = shot_when(window, "globe", [&](const Image& i) { return same(i, end, kAboveGlobe) > 0.99; }, 5000);
    EXPECT_GT(same(globe, end, kAboveGlobe), 0.99) << "the end cover's background is not on screen";
    EXPECT_GT(same(globe, end, {0, 300, 90, 180}), 0.99) << "the end cover's background is not on screen";
    EXPECT_LT(same(globe, end, kGlobe), 0.8) << "no globe over the end cover";
    EXPECT_LT(same(globe, exported, kBand), 0.2) << "the page shows through the end cover";
    EXPECT_TRUE(reader_.still_running()) << "the first Escape ended the reader";

    // The second Escape ends it, cleanly.
    key("Escape");
    EXPECT_EQ(reader_.wait_for_end(5000), 0);
}

}  // namespace

// Resuming in a real window (Xvfb, xdotool) on the packed demo issue: a
// person opens an article, turns its pages, leaves through the end cover
// and starts again; after the begin cover the same page is on the screen.
// The page is compared with the one seen before leaving and with `magtool
// shot` of that page (every full-strength text pixel of the shot at its
// place in the band), and the back key goes to the front page.
#include "support/mounts.h"
#include "support/small_issue.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace small_issue;

namespace {

using support::pause_ms;

// The demo's main panel: the article band from row 48 to 420, the article
// drawn from x 20; the link "The file formats" (a long two-column article)
// on the front page's row 369.
const int kBandTop = 48, kBandHeight = 372, kArticleX = 20;
const int kFormatsLinkY = 369;
const char kFormats[] = "DATA/arts/formats.art";
const char kFront[] = "DATA/arts/index.art";

// The names in the folder, in order.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names = support::files_with_prefix(folder, "");
    std::sort(names.begin(), names.end());
    return names;
}

bool same_band(const support::Image& a, const support::Image& b)
{
    if (a.width != 640 || b.width != 640 || a.height != 480 || b.height != 480)
        return false;
    return std::equal(a.pixels.begin() + kBandTop * 640, a.pixels.begin() + (kBandTop + kBandHeight) * 640,
                      b.pixels.begin() + kBandTop * 640);
}

class ResumeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir("orvane_resume");
        mkdir("issue", 0755);
        ASSERT_EQ(support::shell_status("cp " ORVANE_BINARY_DIR "/issue/data.rs issue/"), 0);
        ASSERT_EQ(chdir("issue"), 0);
        write_setup({1, 1, 0, 2000, 500, 1, 0, 1, 0, 0, 1, 0, 32});   // a window, no music, short fades
        ASSERT_EQ(chdir(".."), 0);
        write_text("lsan.supp", "leak:libX11.so\n");
    }
    void TearDown() override
    {
        reader_.stop();
        if (dir_)
            support::make_writable_again(dir_->file("issue"));
        delete dir_;
    }

    // Starts the reader in the issue folder, presses START, and once its
    // window is there skips the begin cover with a key, as a person does;
    // prepare runs in the reader's process first.
    template <class Prepare>
    void start(const std::string& arguments, Prepare prepare)
    {
        std::string lsan = "suppressions=" + dir_->file("lsan.supp");
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            reader_.stop();
            reader_.start_in("issue", [&] {
                setenv("LSAN_OPTIONS", lsan.c_str(), 1);
                prepare();
            }, arguments);
            window_ = reader_.wait_for_window();
        }
        ASSERT_FALSE(window_.empty()) << support::read_text("stderr.txt");
        pause_ms(500);
        reader_.x("xdotool mousemove 636 2");
        key("Return");
        // The dissolve takes half a second; a note shows for two.
        pause_ms(1200);
        early_ = shot("early.png");
    }
    void start(const std::string& arguments = "")
    {
        start(arguments, [] {});
    }

    // Keys are pressed with the pointer at rest at the top right corner,
    // over no link or button.
    void key(const std::string& name)
    {
        reader_.x("xdotool key " + name);
    }

    void click(int x, int y)
    {
        reader_.x("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
        pause_ms(150);
        reader_.x("xdotool click 1");
        reader_.x("xdotool mousemove 636 2");
    }

    support::Image shot(const std::string& name)
    {
        reader_.x("import -window root -crop 640x480+0+0 " + name);
        support::run("cp " + name + " " ORVANE_BINARY_DIR "/resume-" + name);
        return support::read_image(name);
    }

    // The screen once its band stops changing (a transition or a dissolve
    // is over): two shots half a second apart with the same band, after the
    // pointer has fallen asleep (2 s without moving), so the keyboard's
    // link selection shows, as in every shot compared.
    support::Image settled(const std::string& name)
    {
        pause_ms(2200);
        support::Image last = shot(name);
        for (int i = 0; i < 30; i++) {
            pause_ms(500);
            support::Image now = shot(name);
            if (same_band(now, last))
                return now;
            last = now;
        }
        return last;
    }

    // Escape starts the end cover, the second Escape ends it.
    int quit_through_the_end_cover()
    {
        key("Escape");
        pause_ms(1500);
        key("Escape");
        return reader_.wait_for_end(10000);
    }

    // Mismatches of the page's text: every pixel of `magtool shot` of the
    // article's page that is full-strength light (the demo's text colour
    // E8E8F0 and the white of its pictures) must be that pixel in the band;
    // -1 when the shot has too few such pixels to tell pages apart.
    int page_mismatches(const support::Image& screen, const char* article, int page)
    {
        std::string png = std::string("shot-") + std::to_string(page) + ".png";
        if (support::shell_status(ORVANE_BINARY_DIR "/magtool shot " + std::string(article) + " " + png +
                                  " --issue issue --packed --height " + std::to_string(kBandHeight) + " --page " +
                                  std::to_string(page) + " > /dev/null") != 0)
            return -1;
        support::Image want = support::read_image(png);
        int light = 0, wrong = 0;
        for (int y = 0; y < want.height; y++)
            for (int x = 0; x + kArticleX < 640 && x < want.width; x++) {
                uint32_t p = want.at(x, y);
                if ((p >> 16 & 0xFF) < 0xE0 || (p >> 8 & 0xFF) < 0xE0 || (p & 0xFF) < 0xE0)
                    continue;
                light++;
                if (screen.width != 640 || screen.at(x + kArticleX, y + kBandTop) != p)
                    wrong++;
            }
        return light < 500 ? -1 : wrong;
    }

    // From the front page to the formats article's third page (two page
    // downs); the screen there.
    support::Image read_to_the_third_page()
    {
        settled("front.png");
        click(kArticleX + 40, kFormatsLinkY);
        settled("formats-0.png");
        key("Page_Down");
        settled("formats-1.png");
        key("Page_Down");
        return settled("formats-2.png");
    }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
    support::Image early_;   // just after the dissolve into the first page
};

// Whether the caption boxes (412 x 26 at 210, 12) of two screens differ.
bool captions_differ(const support::Image& a, const support::Image& b)
{
    if (a.width != 640 || b.width != 640)
        return true;
    for (int y = 12; y < 38; y++)
        for (int x = 210; x < 622; x++)
            if (a.at(x, y) != b.at(x, y))
                return true;
    return false;
}

TEST_F(ResumeWindow, TheNextStartShowsThePageLeftAndBackGoesToTheFrontPage)
{
    start();
    support::Image front = settled("front-first.png");
    ASSERT_EQ(page_mismatches(front, kFront, 0), 0) << "the front page first";
    support::Image left = read_to_the_third_page();
    ASSERT_EQ(page_mismatches(left, kFormats, 2), 0) << "the formats article's third page";
    ASSERT_EQ(quit_through_the_end_cover(), 0);
    std::string kept = support::read_text("issue/resume.cfg");
    EXPECT_EQ(kept.rfind(std::string("article ") + kFormats + "\n", 0), 0u) << kept;
    window_.clear();

    start();
    support::Image again = settled("again.png");
    EXPECT_TRUE(same_band(again, left)) << "after the begin cover the page left is on the screen";
    EXPECT_EQ(page_mismatches(again, kFormats, 2), 0);
    // The page has no link: the caption box shows the title once the note
    // is over.
    EXPECT_TRUE(captions_differ(early_, again)) << "\"Continue reading\" first, then the title";
    key("BackSpace");
    support::Image back = settled("back.png");
    EXPECT_TRUE(same_band(back, front)) << "one step back is the front page";
    EXPECT_EQ(page_mismatches(back, kFront, 0), 0);
    EXPECT_EQ(quit_through_the_end_cover(), 0);
}

TEST_F(ResumeWindow, ASignalKeepsThePlaceAsAQuitDoes)
{
    start();
    read_to_the_third_page();
    std::string kept = support::read_text("issue/resume.cfg");
    ASSERT_EQ(kept.rfind(std::string("article ") + kFormats + "\nscroll 0 ", 0), 0u)
        << "written when the article opened: " << kept;
    // The reader itself, in the process group of its X server's script.
    std::string pid = support::run("pgrep -g " + std::to_string(reader_.pid) + " -x orvane");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
    reader_.wait_for_end(10000);
    kept = support::read_text("issue/resume.cfg");
    EXPECT_EQ(kept.rfind(std::string("article ") + kFormats + "\n", 0), 0u) << kept;
    EXPECT_EQ(kept.find("\nscroll 0 "), std::string::npos) << "the page turned to is kept: " << kept;
}

TEST_F(ResumeWindow, FromStartShowsTheFrontPage)
{
    write_text("issue/resume.cfg", std::string("article ") + kFormats + "\nscroll 0 0\nlink 0\npanel 0\n");
    start("--from-start");
    support::Image first = settled("from-start.png");
    EXPECT_EQ(page_mismatches(first, kFront, 0), 0);
    EXPECT_EQ(quit_through_the_end_cover(), 0);
}

TEST_F(ResumeWindow, ADamagedFileStartsAtTheFrontPageSayingNothing)
{
    write_text("issue/resume.cfg", std::string("article ") + kFormats + "\nscroll 1e9\n");
    start();
    support::Image first = settled("damaged.png");
    EXPECT_EQ(page_mismatches(first, kFront, 0), 0);
    EXPECT_EQ(quit_through_the_end_cover(), 0);
    EXPECT_EQ(reader_.errors().find("resume"), std::string::npos) << reader_.errors();
}

TEST_F(ResumeWindow, AReadOnlyIssueKeepsThePlaceInItsStateFolder)
{
    if (!support::read_only_possible())
        GTEST_SKIP() << "no way to make a folder read-only here";
    std::string issue = dir_->file("issue"), state = dir_->file("state");
    std::vector<std::string> before = entries("issue");
    auto readOnly = [&] {
        if (!support::make_read_only(issue))
            _exit(77);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    };
    start("", readOnly);
    support::Image left = read_to_the_third_page();
    ASSERT_EQ(quit_through_the_end_cover(), 0);
    EXPECT_EQ(entries("issue"), before) << "nothing written into the issue";
    std::vector<std::string> folders = support::files_with_prefix(state + "/orvane", "issue-");
    ASSERT_EQ(folders.size(), 1u);
    std::string kept = support::read_text(state + "/orvane/" + folders[0] + "/resume.cfg");
    EXPECT_EQ(kept.rfind(std::string("article ") + kFormats + "\n", 0), 0u) << kept;
    window_.clear();

    start("", readOnly);
    support::Image again = settled("again.png");
    EXPECT_TRUE(same_band(again, left));
    EXPECT_EQ(page_mismatches(again, kFormats, 2), 0);
    EXPECT_EQ(quit_through_the_end_cover(), 0);
}

}  // namespace

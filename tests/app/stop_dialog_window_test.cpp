// Started from the desktop nobody reads standard error: a fatal stop, a
// missing issue folder or one without data.rs is shown in a dialog too, and
// the reader ends with the same status once it is closed. The reader
// (build/orvane) runs under Xvfb with its standard error in a file, as a
// desktop entry starts it; the dialog is read back from the screen.
#include "support/archive.h"
#include "support/dialog_text.h"
#include "support/small_issue.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace small_issue;

namespace {

using support::Image;
using support::pause_ms;
using support::read_image;

using support::find_dialog_text;

class StopDialogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir;
    }
    void TearDown() override
    {
        reader_.stop();
        delete dir_;
    }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
};

TEST_F(StopDialogWindow, ShowsTheStopAndEndsWithItsStatus)
{
    std::string code = support::archive_huff("abc");
    struct Case {
        const char* what;
        std::string arguments;
        std::vector<std::string> lines;   // what the dialog shows
        int status;
    };
    const std::string here = dir_->path();
    const Case cases[] = {
        {"a fatal stop", "issue",
         {"HUFF broken !", "DATA/panels/launcher.bmp: its coded data does not decode to its size"}, 1},
        {"a missing folder", "'" + here + "/gone'", {"orvane: no issue at " + here + "/gone"}, 66},
        {"a folder without an issue", "empty", {"orvane: no data.rs in " + here + "/empty (and no DATA folder there)"}, 66},
    };
    mkdir("issue", 0755);
    mkdir("empty", 0755);
    {
        std::string archive = support::archive_header("DATA/panels/launcher.bmp", (int)code.size(), 4, 1) + code;
        write_file("issue/data.rs", archive.data(), archive.size());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader_.arguments = c.arguments;
        write_text("x11.supp", "leak:libX11.so\n");
        std::string leaks = "suppressions=" + here + "/x11.supp:print_suppressions=0";
        reader_.start([&] {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("ORVANE_STOP_DIALOG");   // standard error is a file: the dialog decides
            setenv("LSAN_OPTIONS", leaks.c_str(), 1);
        });
        std::string window;
        for (int i = 0; i < 200 && window.empty(); i++) {
            pause_ms(50);
            window = reader_.x("xdotool search --onlyvisible --name '^Orvane stopped$' 2>/dev/null | head -n1");
        }
        ASSERT_FALSE(window.empty()) << "no dialog: " << reader_.errors();
        pause_ms(300);
        reader_.x("import -window " + window + " stop.png");
        Image shot = read_image("stop.png");
        ASSERT_GT(shot.width, 0);
        int lastY = -1;
        for (const std::string& line : c.lines) {
            std::pair<int, int> at = find_dialog_text(shot, line);
            EXPECT_GE(at.first, 0) << "not shown: " << line;
            EXPECT_GT(at.second, lastY) << "out of order: " << line;
            lastY = at.second;
        }
        EXPECT_TRUE(reader_.still_running()) << "the reader waits for the dialog";
        reader_.x("xdotool mousemove --window " + window + " 10 10 key Return");
        EXPECT_EQ(reader_.wait_for_end(5000), c.status);
        // The terminal's outputs say the same (a stop's message on standard
        // output, its second line on standard error).
        std::string said = reader_.output() + reader_.errors();
        for (const std::string& line : c.lines)
            EXPECT_NE(said.find(line), std::string::npos) << said;
        reader_.stop();
    }
}

}  // namespace

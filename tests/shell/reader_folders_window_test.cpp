// The reader in a real window on the two kinds of issue folder it may meet
// besides a writable packed one: an unpacked DATA/ tree without data.rs, and
// a read-only folder whose settings go to the reader's state folder.
#include "support/dialog_text.h"
#include "support/small_issue.h"
#include "support/mounts.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

using namespace small_issue;

namespace {

using support::pause_ms;
using support::run;

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string pixel(const std::string& png, int x, int y)
{
    std::string line = run("/usr/bin/convert " + png + " -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                           " -depth 8 txt:- | tail -n1");
    size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(hash, 7);
}

class ReaderFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir("orvane_folders");
        mkdir("runtime", 0700);
        write_text("lsan.supp", "leak:libX11.so\n");
    }
    void TearDown() override
    {
        reader_.stop();
        if (dir_)
            support::make_writable_again(dir_->file("issue"));
        delete dir_;
    }

    // The reader started in folder with its private folder in runtime/;
    // prepare runs in its process first.
    template <class Prepare>
    void start(const std::string& folder, Prepare prepare)
    {
        std::string runtime = dir_->file("runtime"), lsan = "suppressions=" + dir_->file("lsan.supp");
        reader_.start_in(folder, [&] {
            setenv("TMPDIR", runtime.c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
            setenv("LSAN_OPTIONS", lsan.c_str(), 1);
            prepare();
        });
    }

    // A window by its exact title, within ten seconds; "" when none came.
    std::string window_named(const std::string& title)
    {
        for (int i = 0; i < 200; i++) {
            std::string id = reader_.x("xdotool search --name '^" + title + "$' 2>/dev/null | head -n1");
            if (!id.empty())
                return id;
            pause_ms(50);
        }
        return "";
    }

    void click(const std::string& window, int x, int y)
    {
        reader_.x("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                  " click 1");
    }

    // Escape three times: on the begin cover the first skips it; then the
    // quit key starts the end cover, and the next press ends it (a press
    // after the end goes nowhere).
    int quit()
    {
        for (int i = 0; i < 3; i++) {
            reader_.x("xdotool mousemove 100 100 key Escape");
            pause_ms(700);
        }
        return reader_.wait_for_end(10000);
    }

    TempDir* dir_ = nullptr;
    support::XReader reader_;
};

TEST_F(ReaderFolders, UnpackedTreeWithoutArchiveIsRead)
{
    mkdir("issue", 0755);
    ASSERT_EQ(chdir("issue"), 0);
    write_tree_issue();
    ASSERT_EQ(chdir(".."), 0);
    std::vector<std::string> before = entries("issue");
    start("issue", [] {});
    std::string window = reader_.wait_for_window();
    ASSERT_FALSE(window.empty()) << "no window; the reader said: " << reader_.output()
                                 << support::read_text("stderr.txt");
    pause_ms(1500);
    reader_.x("import -window " + window + " cover.png");
    EXPECT_EQ(pixel("cover.png", 5, 5), "#204080") << "the begin cover comes from DATA/panels/cov.png";
    // The article page once its transition is over: the panel above and
    // below the band, the index article's lines of block glyphs in it.
    std::string colours;
    const std::string panel = "#30A050 #30A050 #30A050 #30A050";
    for (int i = 0; i < 40 && colours != panel; i++) {
        pause_ms(500);
        reader_.x("import -window " + window + " page.png");
        colours = pixel("page.png", 5, 5) + " " + pixel("page.png", 635, 5) + " " + pixel("page.png", 5, 470) +
                  " " + pixel("page.png", 635, 470);
    }
    EXPECT_EQ(colours, panel) << "no panel from DATA/panels/panel.png";
    EXPECT_EQ(run("/usr/bin/convert page.png -crop 200x60+0+40 -format '%[fx:maxima]' info:"), "1")
        << "no white article text in the band";
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(entries("issue"), before) << "the reader wrote into the issue";
    EXPECT_TRUE(entries("runtime").empty()) << "its private folder is left";
}

TEST_F(ReaderFolders, ReadOnlyFolderOpensAndSavesSettingsToTheStateFolder)
{
    if (!support::read_only_possible())
        GTEST_SKIP() << "no way to make a folder read-only here";
    mkdir("issue", 0755);
    ASSERT_EQ(chdir("issue"), 0);
    write_issue_files();
    ASSERT_EQ(chdir(".."), 0);
    std::vector<std::string> before = entries("issue");
    // The state folder under HOME, where a person's reader keeps it.
    std::string issue = dir_->file("issue"), home = dir_->path(), state = home + "/.local/state";
    start("issue", [&] {
        if (!support::make_read_only(issue))
            _exit(77);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_STATE_HOME");
    });
    std::string launcher = window_named("Orvane #5");
    ASSERT_FALSE(launcher.empty()) << "no launcher; the reader said: " << reader_.output()
                                   << support::read_text("stderr.txt");
    click(launcher, 10 + 137, 200 + 12);          // Setup
    std::string setup = window_named("Engine setup:");
    ASSERT_FALSE(setup.empty()) << "no setup dialog";
    pause_ms(300);
    click(setup, 81 + 30, 18 + 10);                // Save
    pause_ms(500);
    reader_.x("import -window " + setup + " saved.png");
    click(setup, 18 + 30, 18 + 10);                // OK
    std::string window = reader_.wait_for_window();
    ASSERT_FALSE(window.empty()) << "no reader window";
    pause_ms(1500);
    reader_.x("import -window " + window + " cover.png");
    EXPECT_EQ(pixel("cover.png", 5, 5), "#204080");
    EXPECT_EQ(quit(), 0);

    std::vector<std::string> folders = entries(state + "/orvane");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].rfind("issue-", 0), 0u) << folders[0];
    std::string own = state + "/orvane/" + folders[0];
    EXPECT_EQ(read_file(own + "/setup.cfg"), read_file("issue/setup.cfg")) << "the saved settings";
    EXPECT_NE(support::read_text("stderr.txt").find("go to " + own + "\n"), std::string::npos)
        << support::read_text("stderr.txt");
    EXPECT_EQ(entries("issue"), before);
    EXPECT_TRUE(entries("runtime").empty()) << "its private folder is left";
    // The dialog's foot says where: the folder's parent with "~" for the
    // home folder, then the folder and the file, at the label's place.
    support::Image shot = support::read_image("saved.png");
    std::pair<int, int> first = support::find_dialog_text(shot, "Saved to ~/.local/state/orvane/");
    std::pair<int, int> second = support::find_dialog_text(shot, folders[0] + "/setup.cfg");
    EXPECT_EQ(first, std::make_pair(18, 324)) << "the first line of the note";
    EXPECT_EQ(second, std::make_pair(18, 340)) << "the second line of the note";
}

}  // namespace

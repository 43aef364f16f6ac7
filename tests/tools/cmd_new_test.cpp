// magtool new: a complete issue that lints clean, whose binary files are
// what the makers make of its src/ texts, and that the reader opens in a
// real window (Xvfb) with the new key bindings working.
#include "support/maker_fixture.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace makers;

namespace {

TEST(MagtoolNew, WritesAnIssueThatLintsClean)
{
    MakerDir dir;
    support::ToolRun made = magtool_run("new zine");
    ASSERT_EQ(made.status, 0) << made.err;
    // The whole of stdout is compared, so any further message of a successful run fails here.
    EXPECT_EQ(made.out, "zine: a new issue; see zine/README.txt\n");
    for (const char* name :
         {"DATA/arts/index.art", "DATA/arts/help.art", "DATA/arts/about.art", "DATA/configs/fonts.txt",
          "DATA/configs/panels.txt", "DATA/configs/keydefs.cfg", "DATA/configs/msx.txt", "DATA/configs/search.txt",
          "DATA/configs/search.lst", "DATA/panels/main.txt", "DATA/panels/main/mask.gif",
          "DATA/panels/main/bar.png", "DATA/panels/main/b14.png", "DATA/panels/cov.png", "DATA/panels/tamsel.png",
          "DATA/panels/cov2.png", "DATA/panels/text.png", "DATA/panels/plasma.gif", "DATA/panels/search.jpg",
          "DATA/fonts/fixed.fnt", "DATA/fonts/DejaVuSans.ttf", "DATA/msx/beg.xm", "DATA/msx/tune1.xm",
          "setup.cfg", "README.txt", "src/keys.txt", "src/setup.txt", "src/mask.txt"})
        EXPECT_TRUE(support::file_exists(std::string("zine/") + name)) << name;

    // The subshell keeps the change of folder to itself; the paths below still start at zine/.
    support::ToolRun lint = support::run_tool("(cd zine && " + magtool() + " lint --strict)");
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_NE(lint.out.find("no problems (0 warnings in 0 files); 3 articles, 1 panel"), std::string::npos) << lint.out;

    // Every button of the panel, one per action code, each on its own mask value.
    std::string panel = support::read_text("zine/DATA/panels/main.txt");
    // Five successive lines describe a button: picture, x, y, action, mask value. Action 1 gives
    // b01.png at 12 and action 14 gives b14.png at 12 + 13 * 44 = 584. The closing newline keeps a
    // 1 from matching the start of 14. The order of the buttons among themselves is left open.
    for (int action = 1; action <= 14; action++) {
        char button[96];
        snprintf(button, sizeof button, "DATA/panels/main/b%02d.png\n%d\n430\n%d\n%d\n", action, 12 + (action - 1) * 44,
                 action, action);
        EXPECT_NE(panel.find(button), std::string::npos) << "button " << action;
    }
    // A window-mode setup, everything else the reader's defaults.
    EXPECT_EQ(file_ints("zine/setup.cfg"), (std::vector<int>{1, 1, 0, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32}));
}

TEST(MagtoolNew, TheFolderNameBecomesALatin1TitleThatFits)
{
    // The second name is cut after 24 characters. In the third the article, being Latin-1, gets
    // "?" for the euro sign, while the README keeps the name in UTF-8.
    const struct { const char* folder; const char* latin1; const char* utf8; } cases[] = {
        {"Zeitung-\xC3\xA4", "Zeitung-\xE4", "Zeitung-\xC3\xA4"},
        {"issue-with-a-name-far-too-long-for-a-cover", "issue-with-a-name-far-to", "issue-with-a-name-far-to"},
        {"\xE2\x82\xAC-weekly", "?-weekly", "\xE2\x82\xAC-weekly"},
    };
    for (const auto& c : cases) {
        MakerDir dir;
        support::ToolRun made = magtool_run(std::string("new '") + c.folder + "'");
        ASSERT_EQ(made.status, 0) << c.folder << made.err;
        std::string index = support::read_text(std::string(c.folder) + "/DATA/arts/index.art");
        // The "<" after the name marks the end of the title. Without it a title that was not cut
        // would pass too, since it begins with the shortened one.
        EXPECT_NE(index.find(std::string("Welcome to ") + c.latin1 + "<"), std::string::npos) << c.folder;
        std::string readme = support::read_text(std::string(c.folder) + "/README.txt");
        // The added 1 takes in the colon, so the README must start with exactly this name and
        // nothing longer.
        EXPECT_EQ(readme.compare(0, strlen(c.utf8) + 1, std::string(c.utf8) + ":"), 0) << readme.substr(0, 60);
        support::ToolRun lint =
            support::run_tool(std::string("(cd '") + c.folder + "' && " + magtool() + " lint --strict)");
        EXPECT_EQ(lint.status, 0) << c.folder << "\n" << lint.out << lint.err;
    }
}

TEST(MagtoolNew, Utf8DeclaresItsEncodingAndKeepsTheTitleWhole)
{
    MakerDir dir;
    // The d is written as \x64 because a plain d after \xB3 would be taken as another hex digit.
    // The euro sign, Ł and ź have no Latin-1 form, so the title survives whole only if the texts
    // really are UTF-8.
    support::ToolRun made = magtool_run("new --utf8 '\xE2\x82\xAC-\xC5\x81\xC3\xB3\x64\xC5\xBA'");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string folder = "\xE2\x82\xAC-\xC5\x81\xC3\xB3\x64\xC5\xBA";
    EXPECT_NE(support::read_text(folder + "/DATA/configs/text.txt").find("encoding = utf-8\n"), std::string::npos);
    std::string index = support::read_text(folder + "/DATA/arts/index.art");
    EXPECT_NE(index.find("Welcome to " + folder + "<"), std::string::npos) << index.substr(0, 200);
    EXPECT_NE(support::read_text(folder + "/README.txt").find("Texts are UTF-8"), std::string::npos);
    support::ToolRun lint = support::run_tool("(cd '" + folder + "' && " + magtool() + " lint --strict)");
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    // Without the option the issue is Latin-1, as before.
    support::ToolRun plain = magtool_run("new latin");
    // The same folder is used for a second issue, so the option of the first run must leave no
    // trace in the next.
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(support::file_exists("latin/DATA/configs/text.txt"));
}

// The label of the picture link home.png ("back to page 1") stays inside
// the button, clear of its edges, in both pictures.
TEST(MagtoolNew, TheHomeButtonsLabelIsWhole)
{
    MakerDir dir;
    ASSERT_EQ(magtool_run("new zine").status, 0);
    for (const char* name : {"zine/DATA/pics/home.png", "zine/DATA/pics/home_hi.png"}) {
        support::Image image = support::read_image(name);
        // The counts below are meant for this width, and a picture that could not be read stops
        // here.
        ASSERT_EQ(image.width, 160) << name;
        // The label's pixels: light, where the button's gradient is dark blue.
        auto label = [&](int x, int y) {
            // Pixels are 0xRRGGBB. Red and green both have to be high, which the blue of the
            // button does not reach however bright it gets.
            uint32_t p = image.at(x, y);
            return ((p >> 16) & 0xFF) > 0xB0 && ((p >> 8) & 0xFF) > 0x90;
        };
        int inside = 0, atEdge = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                if (!label(x, y))
                    continue;
                inside++;
                // The edges are the six columns at either side, x 0 to 5 and 154 to 159 of the
                // 160. The rows at top and bottom are not looked at.
                atEdge += x < 6 || x >= image.width - 6;
            }
        // Without a least number of label pixels a button with no text at all would pass the edge
        // check.
        EXPECT_GT(inside, 150) << name;
        EXPECT_EQ(atEdge, 0) << name << ": the label runs into the edge";
    }
}

TEST(MagtoolNew, TheBinaryFilesAreWhatTheMakersMakeOfSrc)
{
    MakerDir dir;
    ASSERT_EQ(magtool_run("new zine").status, 0);
    // Each command writes its output beside zine/, not into it, so the issue's own file stays as
    // the other half of the comparison. The font has no text in src/ and is made from the system's
    // DejaVu font instead.
    const struct { const char* command; const char* made; } cases[] = {
        {"keys zine/src/keys.txt keys.cfg", "zine/DATA/configs/keydefs.cfg"},
        {"setup zine/src/setup.txt setup.cfg", "zine/setup.cfg"},
        {"mask zine/src/mask.txt mask.gif", "zine/DATA/panels/main/mask.gif"},
        {"font /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf fixed.fnt", "zine/DATA/fonts/fixed.fnt"},
    };
    for (const auto& c : cases) {
        support::ToolRun run = magtool_run(c.command);
        ASSERT_EQ(run.status, 0) << c.command << ": " << run.err;
        // The output is the last word of the command: "keys zine/src/keys.txt keys.cfg" gives
        // keys.cfg. A command added to the table must end with its output name.
        std::string out = std::string(c.command).substr(std::string(c.command).rfind(' ') + 1);
        EXPECT_TRUE(support::read_bytes(out) == support::read_bytes(c.made)) << c.command;
    }
    // Given only the binary file, keys prints it as text. This checks what the bindings are, where
    // the comparison above shows only that both files agree.
    support::ToolRun keys = magtool_run("keys zine/DATA/configs/keydefs.cfg");
    EXPECT_NE(keys.out.find("quit = Escape\n"), std::string::npos) << keys.out;
    EXPECT_NE(keys.out.find("help = F1\n"), std::string::npos) << keys.out;
    EXPECT_NE(keys.out.find("unused = none\n"), std::string::npos) << keys.out;
}

TEST(MagtoolNew, RefusesAFolderInUseAndLeavesNothingHalfMade)
{
    MakerDir dir;
    support::shell_status("mkdir full && touch full/mine.txt && touch plain");
    // Status 1 is for a folder or font that stops the work, 2 for a wrong number of names. The
    // missing font folder is named in the message so that the user can tell which path failed.
    const struct { const char* args; int status; const char* message; } cases[] = {
        {"new full", 1, "full: exists and is not an empty folder"},
        {"new plain", 1, "plain: exists and is not an empty folder"},
        {"new nofonts --fonts /nonexistent", 1, "/nonexistent"},
        {"new", 2, "usage: magtool new"},
        {"new a b", 2, "usage: magtool new"},
    };
    for (const auto& c : cases) {
        support::ToolRun run = magtool_run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    }
    // touch left mine.txt empty, so "<gone>" is needed to tell a deleted file from an untouched
    // one.
    EXPECT_EQ(support::read_text("full/mine.txt", "<gone>"), "");
    EXPECT_FALSE(support::file_exists("nofonts")) << "a failed run takes back what it wrote";
    ASSERT_EQ(support::shell_status("mkdir empty"), 0);
    EXPECT_EQ(magtool_run("new empty").status, 0) << "an empty folder is fine";
}

// The reader in a window on the new issue, as written (the unpacked DATA/
// tree with setup.cfg beside it) or packed into a data.rs.
enum class Form { Unpacked, Packed };

// The names also become part of the test names, where googletest accepts only letters, digits and
// underscores.
const char* form_name(Form form)
{
    return form == Form::Unpacked ? "Unpacked" : "Packed";
}

// googletest finds this through the namespace of Form, so it has to stay beside the enum. Failure
// messages then show the word and not a raw value.
void PrintTo(Form form, std::ostream* os)
{
    *os << form_name(form);
}

// SetUp writes the issue, starts the reader on it and leaves the process inside the folder being
// read, zine or run. The tests rely on that: screenshots land there, and ../zine leads to the
// unpacked files in both forms.
class NewIssueWindow : public ::testing::TestWithParam<Form> {
protected:
    // A skip or a failed ASSERT leaves this method at once and the test body is not run, but
    // TearDown still is. It must therefore cope with a reader that was not started and a folder
    // that was not entered.
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) || access("/usr/bin/import", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        ASSERT_EQ(magtool_run("new zine").status, 0);
        std::string folder = "zine";
        if (GetParam() == Form::Packed) {
            // As README.txt says: the DATA/ tree into another folder, setup.cfg copied beside.
            support::ToolRun pack = support::run_tool(magtool() + " pack zine run/data.rs && cp zine/setup.cfg run/");
            ASSERT_EQ(pack.status, 0) << pack.err;
            folder = "run";
        }
        // The reader is started from inside the issue's folder, so this has to come before
        // start().
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // Each attempt polls 200 times at 50 ms, at least ten seconds, before the reader is
        // stopped and started afresh. If all three fail, window_ stays empty and nothing is
        // reported here; the test has to check it.
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            reader_.stop();
            // SDL's dummy driver lets the reader play its music on a machine without a sound card.
            reader_.start([] { setenv("SDL_AUDIODRIVER", "dummy", 1); });
            for (int i = 0; i < 200 && window_.empty(); i++) {
                support::pause_ms(50);
                // The answer is the window's id as text, or nothing while there is no window yet.
                // With several matches only the first is kept, as later commands take a single id.
                window_ = reader_.x(std::string("xdotool search --name '") + support::kReaderTitle +
                                    "' 2>/dev/null | head -n1");
                // Return is sent on every tenth poll, about twice a second, because the launcher
                // may not be up for the first one.
                if (window_.empty() && i % 10 == 9)
                    reader_.x("xdotool mousemove 20 20 key Return 2>/dev/null");  // the launcher's START
            }
        }
    }
    // The reader is stopped before its folder is left. If the way back fails, the process ends,
    // since later tests would otherwise run in the wrong folder.
    void TearDown() override
    {
        reader_.stop();
        if (chdir(dir_.path().c_str()) != 0)
            abort();
    }

    support::Image screenshot(const std::string& name)
    {
        reader_.x("import -window " + window_ + " " + name);
        return support::read_image(name);
    }

    // Members are destroyed in reverse order, so reader_ goes before the folder it works in.
    MakerDir dir_;
    support::XReader reader_;
    std::string window_;
};

// Pixels of the region that differ between two shots.
int differing(const support::Image& a, const support::Image& b, int x0, int y0, int x1, int y1)
{
    // x1 and y1 lie just outside the region: 421 to 480 covers the rows up to 479. Both pictures
    // must contain the region, which the callers check first.
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST_P(NewIssueWindow, OpensOnTheIndexAndF1OpensHelp)
{
    // SetUp ends without an error when no window came up, so this is where that becomes a failure.
    ASSERT_FALSE(window_.empty()) << "no window appeared";
    reader_.x("xdotool mousemove 630 60");   // in the article band, on no link
    // The panel as painted: once the begin cover (13 s) has dissolved into
    // the magazine, the bottom band shows the fourteen buttons at rest.
    support::Image skin = support::read_image("../zine/DATA/panels/main/skin.png");
    ASSERT_EQ(skin.width, 640);
    support::Image index;
    // Polling ends as soon as the band matches exactly, and gives up after 60 rounds of half a
    // second. The size is tested first so that differing() is not let loose on a picture that is
    // too small. After a timeout the last shot goes on to the checks below, which say what was
    // wrong.
    for (int waited = 0; waited < 30000; waited += 500) {
        support::pause_ms(500);
        index = screenshot("index.png");
        if (index.width == 640 && index.height == 480 && differing(index, skin, 0, 421, 640, 480) == 0)
            break;
    }
    ASSERT_EQ(index.width, 640);
    ASSERT_EQ(index.height, 480);
    EXPECT_EQ(differing(index, skin, 0, 421, 640, 480), 0) << "bottom band";
    // The article is drawn: its heading in the gold of the title colour.
    int gold = 0;
    for (int y = 40; y < 90; y++)
        for (int x = 20; x < 400; x++)
            gold += index.at(x, y) == 0xF2C14E;
    EXPECT_GT(gold, 100) << "the heading of index.art";

    reader_.x("xdotool key F1");
    // The wait is fixed, as the test has no finished picture of the help page to compare with.
    support::pause_ms(4000);                 // the page transition
    support::Image help = screenshot("help.png");
    // The region has 620 * 380 = 235600 pixels. Over 2000 changed ones speak for a new text rather
    // than a small change such as a highlighted link.
    EXPECT_GT(differing(index, help, 20, 40, 640, 420), 2000) << "F1 opened another article";
    EXPECT_GT(differing(index, help, 16, 7, 288, 30), 50) << "the caption shows the help's title";
    EXPECT_EQ(differing(help, skin, 0, 421, 640, 480), 0);
    EXPECT_TRUE(reader_.still_running());
}

// The last argument gives readable names, so one form can be run alone by a filter ending in
// Packed or Unpacked.
INSTANTIATE_TEST_SUITE_P(Forms, NewIssueWindow, ::testing::Values(Form::Unpacked, Form::Packed),
                         [](const ::testing::TestParamInfo<Form>& info) { return form_name(info.param); });

}  // namespace

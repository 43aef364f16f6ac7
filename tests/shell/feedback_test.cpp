// Feedback in the caption box for commands that change nothing visible, and
// the mouse wheel, in the running magazine.
#include "support/view_harness.h"

#include "text/ttfengine.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/mounts.h"

namespace {

using namespace view_harness;


// The caption box of the panel with one: 300 x 30 at (10, 4), in the top band.
const int kBoxX = 10, kBoxY = 4, kBoxW = 300, kBoxH = 30;
const char kPanelWithCaption[] = "DATA/panels/panel.png\n40\n440\n16\n0\n1\n10\n4\n300\n30\n0\n0\n";

class Feedback : public ReaderTest {
protected:
    // Columns of the caption box that hold text (the bitmap font's cells are
    // solid, so the count is 6 per character drawn; spaces are not drawn).
    int caption_columns() const
    {
        int columns = 0;
        for (int x = kBoxX; x < kBoxX + kBoxW; x++)
            for (int y = kBoxY; y < kBoxY + kBoxH; y++)
                if (::magazine.frame.pixels[y * 640 + x] != PANEL_COLOUR) {
                    columns++;
                    break;
                }
        return columns;
    }
};

TEST_F(Feedback, CommandsSayWhatTheyDidForTwoSeconds)
{
    struct Case {
        const char* what;
        int slot;
        const char* said;   // a pattern
    } cases[] = {
        {"export", SLOT_EXPORT, "Exported to fil_[0-9]+\\.txt"},
        {"style", SLOT_STYLE, "Transition: diagonal wipe"},
        {"next tune", SLOT_NEXT_TUNE, "Playing two\\.xm"},
        {"previous tune", SLOT_PREVIOUS_TUNE, "Playing one\\.xm"},
        {"pause", SLOT_PAUSE, "Music paused"},
        {"silence", SLOT_SILENCE, "Music off"},
    };
    write_text("main.txt", kPanelWithCaption);
    start();
    engineSetup.mouseSleepDelay = 1000000;  // the keyboard selection's caption stays away
    const int title = caption_columns();   // "Index"
    ASSERT_EQ(title, 5 * 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tap(c.slot);
        ASSERT_TRUE(std::regex_match(::magazine.saying, std::regex(c.said))) << ::magazine.saying;
        frame();
        std::string said = ::magazine.saying;
        EXPECT_EQ(caption_columns(), 6 * (int)(said.size() - std::count(said.begin(), said.end(), ' ')));
        // The clock moves 100 ms a presentation: the text goes after two seconds.
        for (int i = 0; i < 20; i++)
            frame();
        EXPECT_EQ(caption_columns(), title);
    }
    EXPECT_EQ(access("fil_0.txt", F_OK), 0);   // the export of a fresh test program
}

// A read-only issue: the caption says where the export went (the state
// folder, shortened with ~), or that there is nowhere to write, and then the
// magazine goes on; a search with nowhere to write says so too.
TEST_F(Feedback, NotesSayWhereTheReaderWrites)
{
    if (!support::read_only_possible())
        GTEST_SKIP() << "no way to make a folder read-only here";
    static Uint8 keys[SDLK_LAST];
    write_text("main.txt", kPanelWithCaption);
    write_text("other.art", "<#TITLE#>Other things<#END#>\nOther article\n");
    TempDir home("orvane_home", TempDir::Cwd::Stay);
    support::put_file(home.file("not-a-folder"), "a file where the state folder would go");
    // The export's number counts on through the run (earlier tests of this
    // program may have exported): the folder is what is checked here.
    struct Case { const char* what; std::string stateHome; std::string export_note, search_note; };
    const Case cases[] = {
        {"state folder", "", "Exported to ~/.local/state/orvane/" + std::filesystem::path(dir_->path()).filename().string() +
                                 "-[0-9a-f]{8}/fil_[0-9]+\\.txt",
         ""},
        {"nowhere to write", home.file("not-a-folder"), "Not exported: nowhere to write",
         "Not searched: nowhere to write the results"},
    };
    for (const Case& c : cases) {
        support::ChildResult child = support::run_child([&] {
            // The working folder is entered again, through the read-only mount.
            if (!freopen("/dev/null", "w", stderr) || !support::make_read_only(dir_->path()) ||
                chdir(dir_->path().c_str()) != 0)
                _exit(2);
            setenv("HOME", home.path().c_str(), 1);
            if (c.stateHome.empty())
                unsetenv("XDG_STATE_HOME");
            else
                setenv("XDG_STATE_HOME", c.stateHome.c_str(), 1);
            memset(keys, 0, sizeof keys);
            sdl().SDL_GetKeyState = [](int*) { return keys; };
            start();
            engineSetup.mouseSleepDelay = 1000000;
            const int title = caption_columns();
            tap(SLOT_EXPORT);
            frame();
            printf("%s\n%d\n", ::magazine.saying, caption_columns() > title);
            for (int i = 0; i < 25; i++)
                frame();
            tap(SLOT_SEARCH);
            for (char ch : std::string("things")) {
                keys[(int)ch] = 1;
                frame();
                keys[(int)ch] = 0;
                frame();
            }
            keys[13] = 1;
            frame();
            keys[13] = 0;
            frame();
            printf("%s\n%d\n%s\n", ::magazine.saying, caption_columns() > title, ::magazine.article_name);
            // The magazine goes on: a key is still answered with a frame (a
            // still page is not drawn again).
            printf("%d\n", tap(SLOT_STYLE) > 0);
            fflush(stdout);
            _exit(0);
        });
        support::make_writable_again(dir_->path());
        SCOPED_TRACE(c.what);
        ASSERT_EQ(child.status, 0) << child.out;
        std::vector<std::string> lines;
        std::stringstream out(child.out);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 6u) << child.out;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.export_note))) << lines[0];
        EXPECT_EQ(lines[1], "1") << "the note is drawn in the caption box";
        if (c.search_note.empty()) {
            EXPECT_EQ(lines[4], "DATA/search/search_0.art");
        } else {
            EXPECT_EQ(lines[2], c.search_note);
            EXPECT_EQ(lines[3], "1") << "the note is drawn in the caption box";
            EXPECT_EQ(lines[4], "DATA/arts/index.art") << "the page stays";
        }
        EXPECT_FALSE(support::file_exists("fil_0.txt"));
    }
}

// The title in a TrueType face, with descenders and accents, drawn in the
// caption box: every pixel of it is there (as drawn into a tall image), and
// a text wider than the box stops at its edge.
TEST_F(Feedback, TheCaptionKeepsItsDescendersAndStopsAtTheBoxEdge)
{
    const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (access(kFont, R_OK) != 0)
        GTEST_SKIP() << "no DejaVu Sans";
    std::filesystem::copy_file(kFont, "DejaVuSans.ttf");
    write_text("fonts.txt", "DATA/fonts/DejaVuSans.ttf\n");
    struct Case {
        const char* title;
        int clipped;   // wider than the box
    } cases[] = {
        {"\xC9t\xE9 gypsy \xE7" "a", 0},
        {"A very long caption that goes on well beyond the right edge of its box", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        write_text("main.txt", kPanelWithCaption);
        write_text("index.art", std::string("<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:16:16#><#TITLE#>") +
                                    c.title + "<#END#>\nbody\n");
        start();
        engineSetup.mouseSleepDelay = 1000000;
        frame();
        const Art* art = ::magazine.article;
        ASSERT_NE(art->titleFace, nullptr);
        // The reference: the same text, baseline far from any edge.
        Pix tall = {};
        pix_alloc(&tall, 1200, 200);
        memset(tall.pixels, 0, (size_t)1200 * 200 * 4);
        ttf_draw_text(::magazine.ttf_engine, c.title, 0, 100, art->titleColour, art->titleFace, &tall, 0,
                      art->titleAntialias);
        int reference = 0, referenceInBox = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 1200; x++)
                if (tall.pixels[y * 1200 + x]) {
                    reference++;
                    referenceInBox += x < kBoxW;
                }
        pix_free(&tall);
        int inBox = 0, outside = 0, lowest = -1;
        for (int y = 0; y < BAND_TOP; y++)
            for (int x = 0; x < 640; x++) {
                if (::magazine.frame.pixels[y * 640 + x] == PANEL_COLOUR)
                    continue;
                bool inside = x >= kBoxX && x < kBoxX + kBoxW && y >= kBoxY && y < kBoxY + kBoxH;
                inBox += inside;
                outside += !inside;
                lowest = std::max(lowest, y);
            }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(inBox, c.clipped ? referenceInBox : reference);
        EXPECT_GT(reference, referenceInBox * c.clipped);
        // The deepest descender of the face ends on the box's last row or above it.
        EXPECT_LE(lowest, kBoxY + kBoxH - 1);
        EXPECT_GE(lowest, kBoxY + kBoxH - 1 - 2) << "the baseline sits near the bottom";
        stop();
    }
}

// Which 8-pixel cells of the caption box hold something ('#') and which do
// not (' '): with the bitmap font's solid cells, the shape of the words.
std::string cell_pattern(const Pix& frame)
{
    std::string cells;
    for (int cell = 0; cell < kBoxW / 8; cell++) {
        bool drawn = false;
        for (int x = kBoxX + cell * 8; x < kBoxX + cell * 8 + 8; x++)
            for (int y = kBoxY; y < kBoxY + kBoxH; y++)
                drawn |= frame.pixels[y * 640 + x] != PANEL_COLOUR;
        cells += drawn ? '#' : ' ';
    }
    return cells;
}

std::string word_shape(const std::string& text)
{
    std::string shape;
    for (char c : text)
        shape += c == ' ' ? ' ' : '#';
    return shape;
}

// A note twice as wide as the box: nothing of it outside the box, its start
// and its last word readable.
TEST_F(Feedback, ANoteWiderThanTheBoxKeepsItsStartAndItsLastWord)
{
    const std::string note = "Not opened: a-long-documentname.pdf is outside the issue too";
    ASSERT_EQ(note.size(), 60u);
    write_text("main.txt", kPanelWithCaption);
    start();
    engineSetup.mouseSleepDelay = 1000000;
    frame();
    magazine_say(note.c_str());
    frame();
    int outside = 0;
    for (int y = 0; y < BAND_TOP; y++)
        for (int x = 0; x < 640; x++)
            if (::magazine.frame.pixels[y * 640 + x] != PANEL_COLOUR)
                outside += !(x >= kBoxX && x < kBoxX + kBoxW && y >= kBoxY && y < kBoxY + kBoxH);
    EXPECT_EQ(outside, 0);
    std::string cells = cell_pattern(::magazine.frame);
    std::string shown = cells.substr(0, cells.find_last_not_of(' ') + 1);
    const std::string start = "Not opened: ", last = " too";
    EXPECT_EQ(shown.substr(0, start.size()), word_shape(start)) << "[" << cells << "]";
    ASSERT_GE(shown.size(), last.size());
    EXPECT_EQ(shown.substr(shown.size() - last.size()), word_shape(last)) << "[" << cells << "]";
    EXPECT_LT(shown.size(), cells.size() + 1);
}

// A link to an article that cannot be opened or parsed: the page stays as
// it was, the caption box says why, and the next link still works.
TEST_F(Feedback, AnArticleThatDoesNotLoadIsNamedInTheCaptionAndTheMagazineGoesOn)
{
    const struct {
        const char* what;
        const char* source;   // of DATA/arts/bad.art, null: no such file
        const char* said;
        bool linkedOut = false;   // bad.art a link to source's file outside the issue
    } cases[] = {
        {"missing", nullptr, "Cannot open bad.art"},
        {"tag left open", "fine\n<#BOLD\n", "bad.art:2: Unexpected end of tag !"},
        {"colour that is no number", "<#TITLE#>Bad<#END#>\nx <#COLOR:GG0000#>y\n", "bad.art:2: Error inside token !"},
        // "Cannot open bad.art: is a link outside the issue", its middle cut to fit the box.
        {"link out of the issue", "<#TITLE#>Secret<#END#>secret\n", "Cannot open bad.a...outside the issue", true},
    };
    TempDir outside("feedback_outside", TempDir::Cwd::Stay);
    const int kLinkX = 16 + 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_text("main.txt", kPanelWithCaption);
        write_text("index.art", numbered_article(4, {{1, "ART:DATA/arts/bad.art"}, {2, "ART:DATA/arts/other.art"}}));
        unlink("bad.art");
        if (c.linkedOut) {
            write_text(outside.file("secret.art"), c.source);
            ASSERT_EQ(symlink(outside.file("secret.art").c_str(), "bad.art"), 0);
        } else if (c.source) {
            write_text("bad.art", c.source);
        }
        start();
        engineSetup.mouseSleepDelay = 1000000;
        point(kLinkX, line_row(1));
        frame();
        std::vector<uint32_t> band(::magazine.frame.pixels + BAND_TOP * 640, ::magazine.frame.pixels + BAND_BOTTOM * 640);
        click(kLinkX, line_row(1));
        frame();
        EXPECT_STREQ(::magazine.article_name, "DATA/arts/index.art");
        EXPECT_TRUE(std::equal(band.begin(), band.end(), ::magazine.frame.pixels + BAND_TOP * 640))
            << "the page is as it was";
        std::string cells = cell_pattern(::magazine.frame);
        EXPECT_EQ(cells.substr(0, cells.find_last_not_of(' ') + 1), word_shape(c.said)) << "[" << cells << "]";
        click(kLinkX, line_row(2));
        EXPECT_STREQ(::magazine.article_name, "DATA/arts/other.art");
        EXPECT_EQ(::magazine.stack_depth, 1);
        stop();
    }
}

TEST_F(Feedback, WithoutACaptionBoxNothingIsShown)
{
    start();
    frame();
    std::vector<uint32_t> before(::magazine.frame.pixels, ::magazine.frame.pixels + 640 * 480);
    tap(SLOT_EXPORT);
    frame();
    EXPECT_NE(::magazine.saying[0], 0);
    std::vector<uint32_t> after(::magazine.frame.pixels, ::magazine.frame.pixels + 640 * 480);
    EXPECT_TRUE(before == after);
}

TEST_F(Feedback, TheWheelScrollsThreeLinesANotch)
{
    struct Case {
        const char* head;
        std::vector<int> notches;
        int expected;   // scroll position after them, 16 pixels a line
    } cases[] = {
        {"", {1}, 48},
        {"", {1, 1, -1}, 48},
        {"", {2}, 96},
        {"", {-1}, 0},                       // the top stays the top
        {"<#SCROLL:0:1:0:0#>", {1}, 0},      // lines not allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.head) + " notches " + std::to_string(c.notches.size()));
        write_text("index.art", numbered_article(80, {}, c.head));
        start();
        for (int n : c.notches)
            magazine_wheel(n);
        frame();
        EXPECT_EQ(scroll(), c.expected);
        stop();
    }
}

}  // namespace

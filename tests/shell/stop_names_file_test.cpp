// The whole reader on the small issue with one file broken: the fatal stop
// prints its text as it always did, and a second line on standard error
// names the file and why.
#include "support/case_name.h"
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "support/picture_fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace small_issue;

namespace {

struct Broken {
    const char* what;
    std::function<void()> plant;
    const char* message;   // the stop's unchanged message
    const char* subject;   // the second line: "FILE: REASON"
};

void PrintTo(const Broken& c, std::ostream* os)
{
    support::print_case(c.what, os);
}

const Broken kBroken[] = {
    {"cursor that is no PNG", [] { write_text("cursor.png", "not a picture"); }, "Pix loader error ![PNG]",
     "DATA/panels/cursor.png: no PNG signature: not a PNG file"},
    {"run-length panel picture", [] {
         fixtures::write_file("panel.bmp", fixtures::make_bmp(640, 480, 8, std::vector<uint32_t>(640 * 480, 1),
                                                              std::vector<uint32_t>(256, 0x30A050), false, 0, 1));
         write_text("main.txt", "DATA/panels/panel.bmp\n40\n440\n16\n0\n0\n0\n0\n");
     }, "Pix loader error ![BMP]", "DATA/panels/panel.bmp: biCompression != BI_RGB: save as uncompressed 8- or 24-bit BMP"},
    {"plasma of the wrong size", [] { write_small_issue(320); }, "Wrong plasma file !",
     "DATA/panels/plasma.gif: 320 x 480, not 640 x 480"},
    {"front page with a tag left open", [] { write_text("index.art", "Index\nsecond line\nthird <#BOLD\n"); },
     "Unexpected end of tag !", "DATA/arts/index.art:3: Unexpected end of tag !"},
    {"front page with a bad colour", [] { write_text("index.art", "<#TITLE#>Index<#END#>\n<#COLOR:GG0000#>x\n"); },
     "Error inside token !", "DATA/arts/index.art:2: Error inside token !"},
    {"front page missing", [] { unlink("index.art"); }, "Cannot open index.art file !",
     "DATA/arts/index.art: missing"},
    {"front page face not in the list", [] { write_text("index.art", "Index\n<#FACENAME:nope.ttf#>hi\n"); },
     "Specified font FACENAME cannot be preloaded [Not in colection!] !",
     "DATA/arts/index.art:2: the face nope.ttf is prepared here"},
    {"empty line in the font list", [] { write_text("fonts.txt", "\n"); }, "FreeType: Cannot read TTF !",
     "DATA/configs/fonts.txt:1: an empty line names no font file"},
};

class StopNamesFile : public ::testing::TestWithParam<Broken> {
protected:
    TempDir dir_;
};

// The reader run in a child with the poll given (or SDL's own); counts its presentations.
inline int presentations = 0;

int counting_flip(SDL_Surface* screen)
{
    presentations++;
    printf("[presented %d]\n", presentations);
    return reader_run::ticking_flip(screen);
}

// Unpaced when input is scripted: the fake clock only moves with presentations.
reader_run::ChildRun run_broken(decltype(&SDL_PollEvent) poll)
{
    return reader_run::run_in_child(20, [poll] {
        if (!freopen("stderr.txt", "w", stderr))
            _exit(4);
        reader_run::hook_sdl(counting_flip, poll);
        _exit(poll ? reader_run::run_orvane({"--fps", "0"}) : reader_run::run_orvane());
    });
}

void expect_stop(const reader_run::ChildRun& run, const Broken& c)
{
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.out;
    std::string tail = std::string(" : ") + c.message + " ";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
    EXPECT_NE(run.out.find("\a\n PROGRAM: -- ERROR: at "), std::string::npos) << run.out;
    std::string err = support::read_text("stderr.txt");
    EXPECT_NE(err.find(std::string("\n") + c.subject + "\n"), std::string::npos) << err;
}

TEST_P(StopNamesFile, OnASecondLine)
{
    write_small_issue();
    write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});
    write_keydefs({1, 28, 0, 72, 81, 80, 73});
    GetParam().plant();
    expect_stop(run_broken(nullptr), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, StopNamesFile, ::testing::ValuesIn(kBroken), support::case_name<Broken>);

// A panel after the first is made when it is first shown: its fault stops the
// reader then, with the same text and second line, after pages were shown.
const Broken kLaterPanels[] = {
    {"missing panel file", [] { write_text("panels.txt", "DATA/panels/main.txt\nDATA/panels/gone.txt\n"); },
     "Cannot open panel file !", "DATA/panels/gone.txt: missing"},
    {"damaged picture of the second panel", [] {
         write_text("panels.txt", "DATA/panels/main.txt\nDATA/panels/second.txt\n");
         write_text("second.txt", "DATA/panels/second.png\n40\n440\n16\n0\n0\n0\n0\n");
         write_text("second.png", "not a picture");
     }, "Pix loader error ![PNG]", "DATA/panels/second.png: no PNG signature: not a PNG file"},
};

enum { NEXT_PANEL_CODE = 60, NEXT_PANEL_SLOT = 12 };

// A key pressed and released again and again (the first press may only end
// the begin cover).
int press_again(SDL_Event* event, int code)
{
    static int polls = 0;
    int phase = ++polls % 25;
    if (phase > 1)
        return 0;
    memset(event, 0, sizeof *event);
    event->type = phase == 0 ? SDL_KEYDOWN : SDL_KEYUP;
    event->key.state = phase == 0 ? SDL_PRESSED : SDL_RELEASED;
    event->key.keysym.scancode = (Uint8)code;
    return 1;
}

int press_next_panel(SDL_Event* event)
{
    return press_again(event, NEXT_PANEL_CODE);
}

int press_quit(SDL_Event* event)
{
    return press_again(event, 1);
}

class LaterPanelStops : public StopNamesFile {};

TEST_P(LaterPanelStops, WhenItIsFirstShown)
{
    write_small_issue();
    write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});
    std::vector<int> keys = {1, 28, 0, 72, 81, 80, 73, 0, 0, 0, 0, 0, NEXT_PANEL_CODE};
    ASSERT_EQ(keys[NEXT_PANEL_SLOT], NEXT_PANEL_CODE);
    write_keydefs(keys);
    GetParam().plant();
    reader_run::ChildRun run = run_broken(press_next_panel);
    expect_stop(run, GetParam());
    EXPECT_NE(run.out.find("[presented 1]"), std::string::npos) << "the first page was shown before: " << run.out;
    // Never shown, the panel is never made: the run ends as asked.
    reader_run::ChildRun quit = run_broken(press_quit);
    EXPECT_TRUE(WIFEXITED(quit.status) && WEXITSTATUS(quit.status) == 0) << quit.out;
    EXPECT_EQ(quit.out.find(GetParam().message), std::string::npos) << quit.out;
}

INSTANTIATE_TEST_SUITE_P(Files, LaterPanelStops, ::testing::ValuesIn(kLaterPanels), support::case_name<Broken>);

}  // namespace

// The whole reader on the small issue with one file broken: the fatal stop
// prints its text as it always did, and a second line on standard error
// names the file and why.
#include "support/case_name.h"
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "support/picture_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    {"missing panel file", [] { write_text("panels.txt", "DATA/panels/main.txt\nDATA/panels/gone.txt\n"); },
     "Cannot open panel file !", "DATA/panels/gone.txt: missing"},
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

TEST_P(StopNamesFile, OnASecondLine)
{
    write_small_issue();
    write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});
    write_keydefs({1, 28, 0, 72, 81, 80, 73});
    GetParam().plant();
    reader_run::ChildRun run = reader_run::run_in_child(20, [] {
        if (!freopen("stderr.txt", "w", stderr))
            _exit(4);
        reader_run::hook_sdl(nullptr, nullptr);
        reader_run::run_orvane();
    });
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.out;
    std::string tail = std::string(" : ") + GetParam().message + " ";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
    EXPECT_NE(run.out.find("\a\n PROGRAM: -- ERROR: at "), std::string::npos) << run.out;
    std::string err = support::read_text("stderr.txt");
    EXPECT_NE(err.find(std::string("\n") + GetParam().subject + "\n"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Files, StopNamesFile, ::testing::ValuesIn(kBroken), support::case_name<Broken>);

}  // namespace

// magtool mask: rectangles to a GIF mask, read back through the reader's
// own GIF decoder (magtool pix --index) as the same rectangles.
#include "support/maker_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace makers;

namespace {

// Left, top, width, height and the index painted, in the order of the fields on a line of the mask
// text.
struct Rect {
    int x, y, w, h, value;
};

// The indexes the reader sees, from magtool pix --index's PGM.
std::vector<unsigned char> reader_indexes(const std::string& gif, int* width, int* height)
{
    // The picture itself, seen.ppm, is only there because pix requires an output name; the test
    // looks at the indexes.
    support::ToolRun run = magtool_run("pix " + gif + " seen.ppm --index seen.pgm");
    EXPECT_EQ(run.status, 0) << run.err;
    support::Bytes pgm = support::read_bytes("seen.pgm");
    int consumed = 0;
    std::string head(pgm.begin(), pgm.begin() + std::min<size_t>(pgm.size(), 32));
    // %n is not counted in the result, so 2 means that width and height were read. After "P5\n640
    // 480\n255" consumed is 14; one more byte, the white space that ends the header, is skipped
    // and the pixels start at 15.
    if (sscanf(head.c_str(), "P5 %d %d 255%n", width, height, &consumed) != 2)
        return {};
    return std::vector<unsigned char>(pgm.begin() + consumed + 1, pgm.end());
}

// The expected mask, worked out without magtool: background 0, and a later rectangle overwrites an
// earlier one, even with 0. The rectangles must lie inside the picture, as nothing is clipped
// here.
std::vector<unsigned char> painted(int width, int height, const std::vector<Rect>& rects)
{
    std::vector<unsigned char> pixels((size_t)width * height, 0);
    for (const Rect& r : rects)
        for (int y = r.y; y < r.y + r.h; y++)
            for (int x = r.x; x < r.x + r.w; x++)
                pixels[(size_t)y * width + x] = (unsigned char)r.value;
    return pixels;
}

TEST(MagtoolMask, TheReaderSeesExactlyTheRectangles)
{
    std::vector<Rect> buttons;
    // The last button starts at 8 + 13 * 44 = 580 and ends at 620, inside the 640 columns; its
    // value is 20 + 13 * 17 = 241, inside a byte.
    for (int i = 0; i < 14; i++)
        buttons.push_back({8 + i * 44, 440, 40, 32, 20 + i * 17});
    const struct { const char* label; const char* size; int width, height; std::vector<Rect> rects; } cases[] = {
        {"fourteen buttons", "", 640, 480, buttons},
        {"later lines paint over earlier", "", 640, 480, {{0, 0, 100, 100, 7}, {50, 50, 100, 100, 9}, {60, 60, 5, 5, 0}}},
        {"corners and edges", "", 640, 480, {{0, 0, 1, 1, 255}, {639, 479, 1, 1, 254}, {0, 479, 640, 1, 3}, {639, 0, 1, 480, 4}}},
        {"whole picture", "--size 16x8", 16, 8, {{0, 0, 16, 8, 128}}},
        {"noise of many values", "--size 64x4", 64, 4, {}},
    };
    for (const auto& c : cases) {
        MakerDir dir;
        std::vector<Rect> rects = c.rects;
        // An empty list stands for one rectangle per pixel. As 73 is odd, i * 73 & 255 takes each
        // value from 0 to 255 once, in jumps: 0, 73, 146, 219, 36.
        if (rects.empty())
            for (int i = 0; i < 256; i++)
                rects.push_back({i % 64, i / 64, 1, 1, (i * 73) & 255});
        // The text mixes what the parser must accept: a comment line, an empty line, tabs between
        // fields, comments after the values and CR LF endings.
        std::string text = "# x y w h value\n\n";
        for (const Rect& r : rects)
            text += std::to_string(r.x) + " " + std::to_string(r.y) + "\t" + std::to_string(r.w) + " " +
                    std::to_string(r.h) + " " + std::to_string(r.value) + "   # a button\r\n";
        support::write_file("rects.txt", text);
        support::ToolRun run = magtool_run(std::string("mask rects.txt mask.gif ") + c.size);
        ASSERT_EQ(run.status, 0) << c.label << ": " << run.err;
        int width = 0, height = 0;
        std::vector<unsigned char> seen = reader_indexes("mask.gif", &width, &height);
        EXPECT_EQ(width, c.width) << c.label;
        EXPECT_EQ(height, c.height) << c.label;
        EXPECT_TRUE(seen == painted(c.width, c.height, rects)) << c.label;
    }
}

TEST(MagtoolMask, BadLinesAreNamedAndNothingIsWritten)
{
    // The rectangles just miss the picture: 631 + 10 is 641 and 471 + 10 is 481. With
    // 9223372036854775807 a plain sum of position and size would overflow 64 bits, so the range
    // check has to hold without it.
    const struct { const char* text; const char* message; } cases[] = {
        {"0 0 10 10 1\n0 0 10 10\n", "r.txt:2: expected \"x y w h value\""},
        {"0 0 10 10 1 2\n", "r.txt:1: expected \"x y w h value\""},
        {"0 0 ten 10 1\n", "r.txt:1: expected \"x y w h value\""},
        {"0 0 10 10 256\n", "r.txt:1: value 256 is not 0-255"},
        {"0 0 10 10 -1\n", "r.txt:1: value -1 is not 0-255"},
        {"631 0 10 10 1\n", "r.txt:1: 631 0 10 10 is not a rectangle inside 640x480"},
        {"0 471 10 10 1\n", "r.txt:1: 0 471 10 10 is not a rectangle inside 640x480"},
        {"-1 0 10 10 1\n", "r.txt:1: -1 0 10 10 is not a rectangle inside 640x480"},
        {"0 0 0 10 1\n", "r.txt:1: 0 0 0 10 is not a rectangle inside 640x480"},
        {"9223372036854775807 0 1 1 1\n", "r.txt:1: 9223372036854775807 0 1 1 is not a rectangle inside 640x480"},
        {"0 1 10 9223372036854775807 1\n", "r.txt:1: 0 1 10 9223372036854775807 is not a rectangle inside 640x480"},
    };
    // One folder serves all cases, so m.gif must stay absent throughout, also after the first
    // case, whose first line is good.
    MakerDir dir;
    for (const auto& c : cases) {
        support::write_file("r.txt", c.text);
        support::ToolRun run = magtool_run("mask r.txt m.gif");
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.text << run.err;
        EXPECT_FALSE(support::file_exists("m.gif")) << c.text;
    }
    // With a valid text in place, status 2 can only come from the arguments: a missing output, a
    // zero width, a size without height, an option without value and a surplus word.
    support::write_file("r.txt", "0 0 1 1 1\n");
    for (const char* args : {"mask r.txt", "mask r.txt m.gif --size 0x10", "mask r.txt m.gif --size 10",
                             "mask r.txt m.gif --size", "mask r.txt m.gif extra"})
        EXPECT_EQ(magtool_run(args).status, 2) << args;
}

}  // namespace

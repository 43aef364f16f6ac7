// Test support: the orvane executable under Xvfb on a small issue whose
// index has 120 numbered lines, driven with xdotool past the launcher;
// screenshots of the window read back row by row, at any window scale.
#pragma once

#include "support/small_issue.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace browsing_window {

using namespace small_issue;
using support::pause_ms;
using support::run;

// Line i of the index holds (i % 60) + 1 characters, so the length of the
// first line in the band tells the scroll position; line 0 is a link.
inline std::string index_article()
{
    std::string text = "<#LINK:ART:DATA/arts/other.art#>L<#ENDL#>\n";
    for (int i = 1; i < 120; i++)
        text += std::string((size_t)(i % 60) + 1, 'x') + "\n";
    return text;
}

const int kOtherLength = 30;
const uint32_t kBand = PANEL_COLOUR;

class BrowsingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK) ||
            access("/usr/bin/import", X_OK) || access("/usr/bin/convert", X_OK))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick missing";
        dir_ = new TempDir;
        write_small_issue();
        write_text("index.art", index_article());
        std::string other;
        for (int i = 0; i < 10; i++)
            other += std::string(kOtherLength, 'o') + "\n";
        write_text("other.art", other);
        write_text("msx.txt", "1\nDATA/msx/none.xm\n");
        write_setup({1, 1, 0, 10000, 200, 1, 0, 1, 0, 0, 1, 0, 32});
        // Escape quits, Enter activates, Up/PageDown/Down/PageUp scroll,
        // BackSpace goes back.
        std::vector<int> keys(24, 0);
        keys[0] = 1;
        keys[1] = 28;
        keys[3] = 72;
        keys[4] = 81;
        keys[5] = 80;
        keys[6] = 73;
        keys[15] = 14;
        keys[14] = 61;   // F3: search
        keys[11] = 20;   // T: the transition style
        write_keydefs(keys);
        prepare_issue();
    }

    // Changes to the issue before the reader starts.
    virtual void prepare_issue() {}

    // Starts the reader with the command-line words, on an X screen of the
    // given size, from the folder (empty: the issue's), and presses START;
    // scale is the window's, for the screenshots and the pointer.
    void launch(const std::string& arguments = "", const std::string& screen = "",
                const std::string& folder = "", int scale = 1)
    {
        reader_.arguments = arguments;
        reader_.screen = screen;
        reader_.folder = folder;
        scale_ = scale;
        for (int attempt = 0; attempt < 3 && window_.empty(); attempt++) {
            if (attempt > 0)
                stop_reader();
            start_reader();
        }
    }

    void TearDown() override
    {
        stop_reader();
        delete dir_;
    }

    void start_reader()
    {
        reader_.start();
        // The launcher comes first: Return presses its START button, once it
        // is there (pressed again while it stays, on a slow machine).
        int lastPress = -100;
        for (int i = 0; i < 600 && window_.empty(); i++) {
            pause_ms(50);
            window_ = x(std::string("xdotool search --name '") + support::kReaderTitle + "' 2>/dev/null | head -n1");
            if (window_.empty() && i - lastPress >= 20 &&
                !x("xdotool search --name '^Orvane #5$' 2>/dev/null").empty()) {
                key("Return", 20, 20);
                lastPress = i;
            }
        }
    }

    void stop_reader()
    {
        if (reader_.pid > 0 && window_.empty())
            lastOutput_ = output();
        reader_.stop();
        window_.clear();
    }

    std::string x(const std::string& command) { return reader_.x(command); }

    // The pointer to a position of the 640×480 picture.
    void point(int atX, int atY)
    {
        x("xdotool mousemove " + std::to_string(atX * scale_) + " " + std::to_string(atY * scale_));
    }

    void key(const std::string& name, int atX = 600, int atY = 470, int holdMs = 100)
    {
        point(atX, atY);
        x("xdotool keydown " + name);
        pause_ms(holdMs);
        x("xdotool keyup " + name);
    }

    void click(int atX, int atY, int button)
    {
        point(atX, atY);
        pause_ms(100);
        x("xdotool mousedown " + std::to_string(button));
        pause_ms(100);
        x("xdotool mouseup " + std::to_string(button));
    }

    // The picture's pixels on its row y (every scale-th pixel of the window).
    std::vector<uint32_t> row(int y)
    {
        x("import -window " + window_ + " shot.png");
        return shot_rows(y, 1);
    }

    // The picture's rows y … y + count - 1 of the last screenshot, left to
    // right, top down.
    std::vector<uint32_t> shot_rows(int y, int count)
    {
        std::string text = run("/usr/bin/convert shot.png -crop " + std::to_string(640 * scale_) + "x" +
                               std::to_string(count * scale_) + "+0+" + std::to_string(y * scale_) +
                               " -sample 640x" + std::to_string(count) + "! -depth 8 txt:- 2>/dev/null");
        std::vector<uint32_t> pixels;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            size_t hash = line.find('#');
            if (line[0] == '#' || hash == std::string::npos)
                continue;
            pixels.push_back((uint32_t)std::stoul(line.substr(hash + 1, 6), nullptr, 16));
        }
        return pixels;
    }

    // Characters of the first line in the band (its glyph rows start at 46).
    int first_line_length()
    {
        std::vector<uint32_t> pixels = row(51);
        int right = -1;
        for (int px = 16; px < (int)pixels.size(); px++)
            if (pixels[px] != kBand)
                right = px;
        return right < 0 ? 0 : (right - 16) / 8 + 1;
    }

    // Polls until the first line has the length (the transitions take time).
    int wait_first_line(int length)
    {
        int seen = -1;
        for (int i = 0; i < 40; i++) {
            seen = first_line_length();
            if (seen == length)
                return seen;
            pause_ms(100);
        }
        return seen;
    }

    bool wait_for_magazine()
    {
        for (int i = 0; i < 60; i++) {
            std::vector<uint32_t> top = row(5);
            if (top.size() == 640 && top[5] == kBand)
                return true;
            pause_ms(500);
        }
        return false;
    }

    std::string output()
    {
        std::string text = reader_.output();
        return text.empty() ? lastOutput_ : text;
    }
    std::string lastOutput_;

    TempDir* dir_ = nullptr;
    support::XReader reader_;
    std::string window_;
    int scale_ = 1;
};

}  // namespace browsing_window

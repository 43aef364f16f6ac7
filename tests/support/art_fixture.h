// Shared helpers of the article tests: a temporary issue directory, a solid
// bitmap font, articles from text, fatal stops caught in-process, and a
// compact dump of the laid-out model.
#pragma once

#include "base/misc.h"
#include "articles/art.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace arttest {

using support::FatalStop;
using support::throwing_trap;

using support::fatal_message_of;
using support::fatal_unit_of;
using support::put_file;
using support::read_text;

using support::write_png_fill;

// Runs in a fresh temporary directory (the working directory, as the archive
// expects) and gives articles a bitmap font whose every cell is solid.
class ArtTest : public ::testing::Test {
protected:
    std::unique_ptr<support::TempDir> temp;
    std::string dir;
    BitFont* font = nullptr;
    std::vector<Art*> arts;

    void SetUp() override
    {
        temp = std::make_unique<support::TempDir>("arttest");
        dir = temp->path();
        // An empty archive: every DATA/... name is the plain file of its last component.
        put_file("data.rs", "");
        put_file("fixed.fnt", std::string(4096, '\xff'));
        font = new BitFont("DATA/fonts/fixed.fnt");
        art_use_fonts(nullptr, font);
        fatal_set_trap(throwing_trap);
    }

    void TearDown() override
    {
        fatal_set_trap(nullptr);
        for (Art* art : arts) {
            art_free(art);
            delete art;
        }
        art_use_fonts(nullptr, nullptr);
        delete font;
        temp.reset();
    }

    // Loads the text as DATA/arts/t.art; freed at the end of the test.
    Art* load(const std::string& text, const char* file = "t.art")
    {
        put_file(file, text);
        Art* art = new Art();
        arts.push_back(art);
        art_load(art, (std::string("DATA/arts/") + file).c_str());
        return art;
    }

    // The message of the fatal stop that loading the text causes, or "".
    std::string load_error(const std::string& text, std::string* unit = nullptr)
    {
        try {
            load(text);
        } catch (const FatalStop& stop) {
            if (unit)
                *unit = fatal_unit_of(stop.text);
            return fatal_message_of(stop.text);
        }
        return "";
    }
};

template <class T>
std::vector<T*> oldest_first(T* head)
{
    std::vector<T*> items;
    for (; head; head = head->next)
        items.insert(items.begin(), head);
    return items;
}

// Every line in creation order (the end marker left out):
//   "x,y wxh[ J][ L]: [text]@x,y/w <colour> #link | ..."
// with the colour shown only when not white and the link only when set.
inline std::string dump_lines(const Art* art)
{
    std::string out;
    char buffer[256];
    for (const ArtLine* line : oldest_first(art->lines)) {
        if (!line->runs && line->width == 1 && line->height == 1 && line->y == art->contentHeight)
            continue;
        if (!out.empty())
            out += " | ";
        snprintf(buffer, sizeof buffer, "%d,%d %dx%d%s%s:", line->x, line->y, line->width,
                 line->height, line->justified ? " J" : "", line->hasLink ? " L" : "");
        out += buffer;
        for (const TextRun* run = line->runs; run; run = run->next) {
            snprintf(buffer, sizeof buffer, "@%d,%d/%d", run->x, run->y, run->width);
            out += std::string(" [") + run->text + "]" + buffer;
            if (run->colour != 0xFFFFFF) {
                snprintf(buffer, sizeof buffer, " c%X", run->colour);
                out += buffer;
            }
            if (run->isLink) {
                snprintf(buffer, sizeof buffer, " #%d", run->linkId);
                out += buffer;
            }
        }
    }
    return out;
}

inline std::string dump_rules(const Art* art)
{
    std::string out;
    char buffer[96];
    for (const ArtRule* r : oldest_first(art->rules)) {
        snprintf(buffer, sizeof buffer, "%s(%d,%d)-(%d,%d)", out.empty() ? "" : " ", r->x1, r->y1,
                 r->x2, r->y2);
        out += buffer;
    }
    return out;
}

inline std::string dump_stops(const Art* art)
{
    std::string out;
    for (int i = 0; i < art->pageStopCount; i++)
        out += (i ? " " : "") + std::to_string(art->pageStops[i]);
    return out;
}

// A hand-made line of the given box with one bitmap run (tests of the view
// that need no parsing).
inline ArtLine* make_line(int x, int y, int width, int height)
{
    ArtLine* line = new ArtLine();
    line->x = x;
    line->y = y;
    line->width = width;
    line->height = height;
    return line;
}

}  // namespace arttest

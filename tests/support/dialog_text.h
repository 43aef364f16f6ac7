// Finding a line of text in a screenshot of one of the dialogs, pixel for
// pixel as the dialogs' face draws it (black on the grey face).
#pragma once

#include "gfx/gfx.h"
#include "platform/dialog.h"
#include "support/window.h"

#include <string>
#include <utility>

namespace support {

// Where the line stands in the shot (its cell's top-left corner); -1, -1
// when nowhere.
inline std::pair<int, int> find_dialog_text(const Image& shot, const std::string& line)
{
    const uint32_t face = 0xC0C0C0;
    int width = dialog_text_width(line.c_str(), 1);
    Pix drawn = {};
    pix_alloc(&drawn, width, DIALOG_GLYPH_HEIGHT);
    for (int i = 0; i < width * DIALOG_GLYPH_HEIGHT; i++)
        drawn.pixels[i] = face;
    dialog_draw_text(&drawn, 0, 0, line.c_str(), 0x000000, 1);
    std::pair<int, int> found = {-1, -1};
    for (int y = 0; y + DIALOG_GLYPH_HEIGHT <= shot.height && found.first < 0; y++)
        for (int x = 0; x + width <= shot.width && found.first < 0; x++) {
            bool same = true;
            for (int dy = 0; dy < DIALOG_GLYPH_HEIGHT && same; dy++)
                for (int dx = 0; dx < width && same; dx++)
                    same = (shot.at(x + dx, y + dy) & 0xFFFFFF) == (drawn.pixels[dy * width + dx] & 0xFFFFFF);
            if (same)
                found = {x, y};
        }
    pix_free(&drawn);
    return found;
}

}  // namespace support

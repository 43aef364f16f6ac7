// The pictures of the issue `magtool new` writes: one panel skin with its
// fourteen buttons and bar, the covers, the search panel, the launcher
// picture, the icon and an article picture.
#pragma once

#include <string>
#include <vector>

struct NewButton {
    int x, y, w, h;
    int action;        // also the button's mask value
};

// The panel's geometry, shared with the panel file and the mask text.
struct NewPanelLayout {
    int top = 40, bottom = 420, article_x = 20;
    int bar_x = 300, bar_y = 17, bar_w = 320, bar_h = 6;   // bar_w: the picture, twice what shows
    // The caption's baseline is the box's bottom row: the painted frame
    // around it leaves room below for descenders.
    int caption_x = 16, caption_y = 7, caption_w = 272, caption_h = 23;
    std::vector<NewButton> buttons;
};

NewPanelLayout new_panel_layout();

// Paints every picture below root (the issue folder) under its DATA name;
// false after a message when a font cannot be opened or a file written.
bool new_paint_pictures(const std::string& root, const std::string& fontDir, const std::string& title,
                        const NewPanelLayout& layout);

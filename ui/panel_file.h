// A panel file read into a description: every item of the reader's
// item-per-line layout with the line it stands on, and where reading stopped
// when the file ends early or a number line holds no number. The controller,
// lint and the picture generator all read panel files through it.
#pragma once

#include <string>
#include <vector>

enum PanelFileFault {
    PANEL_FILE_WHOLE = 0,        // every item is there
    PANEL_FILE_NAME_MISSING,     // the file ends where a name line is due
    PANEL_FILE_NUMBER_MISSING,   // the file ends where a number line is due
    PANEL_FILE_NUMBER_EXPECTED,  // a number line holds no number
};

// The part of the file a fault lies in: what comes before it is whole.
enum PanelFilePart {
    PANEL_PART_ITEMS = 0,   // picture, band, bar, caption box and mask
    PANEL_PART_BUTTONS,     // the button count and the buttons
    PANEL_PART_CHAINS,      // the chain flag, count and names
};

struct PanelFileButton {
    std::string picture;
    int x = 0, y = 0, mask_value = 0, action = 0;
    int line = 0;   // the picture's line; x, y, mask value and action follow it
};

struct PanelFileChain {
    std::string name;
    int line = 0;
};

struct PanelFile {
    std::string picture;
    int top = 0, bottom = 0, article_x = 0;
    int has_bar = 0;
    std::string bar_picture;
    int bar_x = 0, bar_y = 0;
    int has_caption = 0;
    int caption[4] = {0, 0, 0, 0};   // x, y, width, height
    int has_mask = 0;
    std::string mask_picture;
    std::vector<PanelFileButton> buttons;   // only whole buttons
    std::vector<PanelFileChain> chains;
    // Lines (from 1) of the items the users name in their messages.
    int picture_line = 0, bottom_line = 0, bar_line = 0, mask_line = 0;
    int fault = PANEL_FILE_WHOLE;
    int fault_part = PANEL_PART_ITEMS;
    int fault_line = 0;   // the bad line, or the one past the end for a missing line
};

// Reads the name lines of a panel file. The chain flag may be left out at the
// end of the file: a panel with every flag 0 is the picture, its three rows
// and three flags.
void panel_file_parse(const std::vector<std::string>& lines, PanelFile* desc);

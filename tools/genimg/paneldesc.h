// Reads a panel file of the issue (the reader's item-per-line layout) so that
// the skin painter draws buttons, masks and bars exactly where the file says.
#pragma once

#include <string>
#include <vector>

struct PanelButtonDesc {
    std::string picture;
    int x = 0, y = 0, mask_value = 0, action = 0;
};

struct PanelDesc {
    std::string picture;
    int top = 0, bottom = 0, article_x = 0;
    int has_bar = 0;
    std::string bar_picture;
    int bar_x = 0, bar_y = 0;
    int has_caption = 0;
    int caption_x = 0, caption_y = 0, caption_w = 0, caption_h = 0;
    int has_mask = 0;
    std::string mask_picture;
    std::vector<PanelButtonDesc> buttons;
    std::vector<std::string> chains;
};

// Returns 0 with a message in error when the file is missing or malformed.
int panel_desc_read(const std::string& path, PanelDesc& desc, std::string& error);
// Lines of a list file (".ani" frames, panels.txt), each cut at LF, CR or tab.
std::vector<std::string> read_name_lines(const std::string& path);

struct ChainDesc {
    int frame_count = 0, delay = 0, x = 0, y = 0;
    std::vector<std::string> frames;
};
int chain_desc_read(const std::string& path, ChainDesc& desc, std::string& error);

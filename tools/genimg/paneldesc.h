// Reads a panel file of the issue (the reader's item-per-line layout) so that
// the skin painter draws buttons, masks and bars exactly where the file says.
#pragma once

#include "ui/panel_file.h"

#include <string>
#include <vector>

// Returns 0 with a message in error when the file is missing or malformed.
int panel_desc_read(const std::string& path, PanelFile& desc, std::string& error);
// Lines of a list file (".ani" frames, panels.txt), read as the reader reads name lines.
std::vector<std::string> read_name_lines(const std::string& path);

struct ChainDesc {
    int frame_count = 0, delay = 0, x = 0, y = 0;
    std::vector<std::string> frames;
};
int chain_desc_read(const std::string& path, ChainDesc& desc, std::string& error);

/*
 * Turns the issue's text files into name lists, panel records and animation chains, splitting
 * lines and numbers with the shared config helpers. Each function opens and closes its own file.
 * The two description readers return 1 on success, or 0 with a message that begins with the path;
 * the plain list reader gives an empty list when the file cannot be opened.
 */
#include "paneldesc.h"

#include "fsys/config.h"

#include <cstdio>

std::vector<std::string> read_name_lines(const std::string& path)
{
    std::vector<std::string> names;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return names;
    names = config_read_names(f);
    std::fclose(f);
    return names;
}

int panel_desc_read(const std::string& path, PanelFile& d, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot open";
        return 0;
    }
    panel_file_parse(config_read_names(f), &d);
    std::fclose(f);
    if (d.fault != PANEL_FILE_WHOLE) {
        error = path + ":" + std::to_string(d.fault_line) + ": missing line or bad number";
        return 0;
    }
    return 1;
}

int chain_desc_read(const std::string& path, ChainDesc& d, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot open";
        return 0;
    }
    std::vector<std::string> lines = config_read_names(f);
    std::fclose(f);
    // The header as the reader's chain loader reads it: frames delay x y.
    int header[4] = {0, 0, 0, 0};
    int ok = !lines.empty() && config_scan_numbers(lines[0].c_str(), header, 4) == 4;
    d.frame_count = header[0];
    d.delay = header[1];
    d.x = header[2];
    d.y = header[3];
    ok = ok && d.frame_count >= 1 && d.delay != 0 && lines.size() > (size_t)d.frame_count;
    if (ok)
        d.frames.assign(lines.begin() + 1, lines.begin() + 1 + d.frame_count);
    else
        error = path + ": bad chain file";
    return ok;
}

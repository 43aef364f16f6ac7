#include "paneldesc.h"

#include "fsys/config.h"

#include <cstdio>
#include <cstring>

static std::string cut_name(const char* line)
{
    return std::string(line, std::strcspn(line, "\n\r\t"));
}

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
    char line[1024];
    int ok = std::fgets(line, sizeof line, f) &&
             std::sscanf(line, "%i %i %i %i", &d.frame_count, &d.delay, &d.x, &d.y) == 4 &&
             d.frame_count >= 1 && d.delay != 0;
    for (int i = 0; ok && i < d.frame_count; i++) {
        if (!std::fgets(line, sizeof line, f))
            ok = 0;
        else
            d.frames.push_back(cut_name(line));
    }
    std::fclose(f);
    if (!ok)
        error = path + ": bad chain file";
    return ok;
}

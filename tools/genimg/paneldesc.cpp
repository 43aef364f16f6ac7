#include "paneldesc.h"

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
    char line[1024];
    while (std::fgets(line, sizeof line, f))
        names.push_back(cut_name(line));
    std::fclose(f);
    return names;
}

struct LineReader {
    FILE* f;
    int line_no = 0;
    bool ok = true;

    std::string name()
    {
        char line[1024];
        if (!ok || !std::fgets(line, sizeof line, f)) {
            ok = false;
            return "";
        }
        line_no++;
        return cut_name(line);
    }
    int number()
    {
        std::string text = name();
        int value = 0;
        if (ok && std::sscanf(text.c_str(), "%i", &value) != 1)
            ok = false;
        return value;
    }
};

int panel_desc_read(const std::string& path, PanelDesc& d, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot open";
        return 0;
    }
    LineReader r{f};
    d.picture = r.name();
    d.top = r.number();
    d.bottom = r.number();
    d.article_x = r.number();
    d.has_bar = r.number();
    if (d.has_bar) {
        d.bar_picture = r.name();
        d.bar_x = r.number();
        d.bar_y = r.number();
    }
    d.has_caption = r.number();
    if (d.has_caption) {
        d.caption_x = r.number();
        d.caption_y = r.number();
        d.caption_w = r.number();
        d.caption_h = r.number();
    }
    d.has_mask = r.number();
    if (d.has_mask) {
        d.mask_picture = r.name();
        int count = r.number();
        for (int i = 0; i < count && r.ok; i++) {
            PanelButtonDesc b;
            b.picture = r.name();
            b.x = r.number();
            b.y = r.number();
            b.mask_value = r.number();
            b.action = r.number();
            d.buttons.push_back(b);
        }
    }
    if (r.number() && r.ok) {
        int count = r.number();
        for (int i = 0; i < count && r.ok; i++)
            d.chains.push_back(r.name());
    }
    std::fclose(f);
    if (!r.ok) {
        error = path + ":" + std::to_string(r.line_no + 1) + ": missing line or bad number";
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

// The panel set: DATA/configs/panels.txt and the panel files it lists.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "base/misc.h"
#include "fsys/config.h"
#include "ui/panel.h"
#include "ui/panel_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static const char kUnit[] = "magazine";

enum { kLineSize = CONFIG_LINE_SIZE };

// Everything before a fault is loaded first, so a stop keeps the order it
// has when the items are read and loaded one by one.
static void stop_at_fault(const PanelFile& desc, int part)
{
    if (desc.fault != PANEL_FILE_WHOLE && desc.fault_part == part)
        FATAL("Parse error !");
}

static void load_panel_file(const char* name)
{
    ConfigFile locked;
    if (!config_open(&locked, name)) {
        fatal_about(name, "missing");
        FATAL("Cannot open panel file !");
    }
    PanelFile desc;
    panel_file_parse(config_read_names(locked.file), &desc);
    stop_at_fault(desc, PANEL_PART_ITEMS);
    // In its slot before anything can stop, so the shutdown frees a panel half made.
    Panel* panel = new Panel();
    magazine.panels[magazine.panel_count] = panel;
    panel_create(panel, desc.picture.c_str(), desc.top, desc.bottom,
                 desc.has_mask ? desc.mask_picture.c_str() : nullptr);
    panel_set_article_x(panel, desc.article_x);
    if (desc.has_bar)
        panel_set_progress_bar(panel, desc.bar_picture.c_str(), desc.bar_x, desc.bar_y);
    if (desc.has_caption)
        panel_set_caption_box(panel, desc.caption[0], desc.caption[1], desc.caption[2],
                              desc.caption[3]);
    for (const PanelFileButton& b : desc.buttons)
        panel_add_button(panel, b.picture.c_str(), b.x, b.y, b.mask_value, b.action);
    stop_at_fault(desc, PANEL_PART_BUTTONS);
    for (const PanelFileChain& chain : desc.chains)
        panel_add_anichain(panel, chain.name.c_str());
    stop_at_fault(desc, PANEL_PART_CHAINS);
    config_close(&locked);
    if (++magazine.panel_count >= MAX_PANEL_SLOTS)
        FATAL("MAX panels limit !");
}

Panel* magazine_panel(int slot)
{
    if (slot > 0)
        magazine_panels_load_rest();
    return slot >= 0 && slot < MAX_PANEL_SLOTS ? magazine.panels[slot] : nullptr;
}

// The panel files panels.txt names after the first, not loaded yet, in order.
static std::vector<std::string> laterPanels;

void magazine_panels_load_first()
{
    ConfigFile list;
    if (!config_open(&list, "DATA/configs/panels.txt"))
        FATAL("Cannot open configs/panels.txt file !");
    laterPanels.clear();
    char name[kLineSize];
    bool first = true;
    while (config_read_name(list.file, name, sizeof name)) {
        if (first)
            load_panel_file(name);
        else
            laterPanels.push_back(name);
        first = false;
    }
    config_close(&list);
    if (magazine.panel_count == 0)
        FATAL("Need at least one panel !");
    magazine.current_panel = magazine.panels[0];
}

int magazine_panels_load_next()
{
    if (laterPanels.empty())
        return 0;
    std::string name = laterPanels.front();
    laterPanels.erase(laterPanels.begin());
    load_panel_file(name.c_str());
    return 1;
}

void magazine_panels_load_rest()
{
    while (magazine_panels_load_next()) {
    }
}

void magazine_panels_load()
{
    magazine_panels_load_first();
    magazine_panels_load_rest();
}

// The panel set: DATA/configs/panels.txt and the panel files it lists.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "base/misc.h"
#include "fsys/config.h"
#include "ui/panel.h"
#include "ui/panel_file.h"

#include <malloc.h>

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

// The panel files panels.txt names, in slot order.
static std::vector<std::string> panelFiles;
// 1 when only the panel shown is kept: the others are made when they are
// shown and freed when they are left.
static int onDemand = 0;
// What the panels freed on leaving had moved on to.
static PanelMotion motions[MAX_PANEL_SLOTS];
static bool moved[MAX_PANEL_SLOTS];
// When the first panel was first made: on demand every panel's chains count
// from here, as when all are made at once.
static uint32_t setOpened;

static void load_panel_file(int slot)
{
    const char* name = panelFiles[(size_t)slot].c_str();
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
    magazine.panels[slot] = panel;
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
    if (slot == 0 && !moved[0])
        setOpened = panel->created_ticks;
    else if (onDemand)
        panel->created_ticks = setOpened;
    if (moved[slot])
        panel_set_motion(panel, motions[slot]);
}

static void read_panel_list()
{
    ConfigFile list;
    if (!config_open(&list, "DATA/configs/panels.txt"))
        FATAL("Cannot open configs/panels.txt file !");
    panelFiles.clear();
    for (bool& m : moved)
        m = false;
    char name[kLineSize];
    while (config_read_name(list.file, name, sizeof name))
        panelFiles.push_back(name);
    config_close(&list);
}

static void drop_panel(int slot)
{
    Magazine& m = magazine;
    Panel* panel = m.panels[slot];
    if (!panel)
        return;
    motions[slot] = panel_motion(panel);
    moved[slot] = true;
    if (m.current_panel == panel)
        m.current_panel = nullptr;
    m.panels[slot] = nullptr;
    panel_destroy(panel);
    delete panel;
    // Its pages go back now, wherever among the allocator's pools they lay
    // (the first panel's are the loading thread's).
    malloc_trim(0);
}

Panel* magazine_panel(int slot)
{
    return slot >= 0 && slot < MAX_PANEL_SLOTS ? magazine.panels[slot] : nullptr;
}

void magazine_panels_load_first()
{
    Magazine& m = magazine;
    read_panel_list();
    if (panelFiles.empty())
        FATAL("Need at least one panel !");
    onDemand = 1;
    load_panel_file(0);
    // The list is the panel set even while only one of them is made.
    if (panelFiles.size() >= MAX_PANEL_SLOTS)
        FATAL("MAX panels limit !");
    m.panel_count = (int)panelFiles.size();
    m.current_panel = m.panels[0];
    m.current_panel_index = 0;
}

Panel* magazine_panel_enter(int slot)
{
    Magazine& m = magazine;
    if (slot < 0 || slot >= m.panel_count)
        return nullptr;
    if (onDemand) {
        // The one shown goes first: two panels are never kept at once.
        for (int i = 0; i < MAX_PANEL_SLOTS; i++)
            if (i != slot)
                drop_panel(i);
        if (!m.panels[slot])
            load_panel_file(slot);
    }
    m.current_panel = m.panels[slot];
    m.current_panel_index = slot;
    return m.current_panel;
}

void magazine_panels_load()
{
    Magazine& m = magazine;
    read_panel_list();
    onDemand = 0;
    for (size_t i = 0; i < panelFiles.size(); i++) {
        if (i >= MAX_PANEL_SLOTS)
            break;
        load_panel_file((int)i);
        if (++m.panel_count >= MAX_PANEL_SLOTS)
            FATAL("MAX panels limit !");
    }
    if (m.panel_count == 0)
        FATAL("Need at least one panel !");
    m.current_panel = m.panels[0];
}

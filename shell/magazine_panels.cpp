// The panel set: DATA/configs/panels.txt and the panel files it lists.
#include "shell/magazine.h"

#include "app/misc.h"
#include "fsys/config.h"
#include "ui/panel.h"

#include <cstdio>
#include <cstring>

static const char kUnit[] = "magazine";

enum { kLineSize = CONFIG_LINE_SIZE };

static void read_name(FILE* file, char* name)
{
    if (!config_read_name(file, name, kLineSize))
        FATAL("Parse error !");
}

static int read_number(FILE* file)
{
    int value = 0;
    if (!config_read_number(file, &value))
        FATAL("Parse error !");
    return value;
}

struct PanelItems {
    char picture[kLineSize];
    int top, bottom, articleX;
    int hasBar;
    char barPicture[kLineSize];
    int barX, barY;
    int hasCaption;
    int caption[4];
    int hasMask;
    char maskPicture[kLineSize];
};

static void read_panel_items(FILE* file, PanelItems* items)
{
    read_name(file, items->picture);
    items->top = read_number(file);
    items->bottom = read_number(file);
    items->articleX = read_number(file);
    items->hasBar = read_number(file);
    if (items->hasBar) {
        read_name(file, items->barPicture);
        items->barX = read_number(file);
        items->barY = read_number(file);
    }
    items->hasCaption = read_number(file);
    if (items->hasCaption) {
        for (int& value : items->caption)
            value = read_number(file);
    }
    items->hasMask = read_number(file);
    if (items->hasMask)
        read_name(file, items->maskPicture);
}

static void read_buttons(FILE* file, Panel* panel)
{
    int count = read_number(file);
    char picture[kLineSize];
    for (int i = 0; i < count; i++) {
        read_name(file, picture);
        int x = read_number(file);
        int y = read_number(file);
        int maskValue = read_number(file);
        int action = read_number(file);
        panel_add_button(panel, picture, x, y, maskValue, action);
    }
}

// The chain flag may be left out at the end of the file: a panel with every flag
// 0 is the picture, its three rows and three flags.
static void read_chains(FILE* file, Panel* panel)
{
    char line[kLineSize];
    if (!config_read_name(file, line, sizeof line))
        return;
    int flag = 0;
    if (config_scan_numbers(line, &flag, 1) != 1)
        FATAL("Parse error !");
    if (!flag)
        return;
    int count = read_number(file);
    char name[kLineSize];
    for (int i = 0; i < count; i++) {
        read_name(file, name);
        panel_add_anichain(panel, name);
    }
}

static void load_panel_file(const char* name)
{
    ConfigFile locked;
    if (!config_open(&locked, name)) {
        fatal_about(name, "missing");
        FATAL("Cannot open panel file !");
    }
    PanelItems* items = new PanelItems();
    read_panel_items(locked.file, items);
    Panel* panel = new Panel();
    panel_create(panel, items->picture, items->top, items->bottom,
                 items->hasMask ? items->maskPicture : nullptr);
    magazine.panels[magazine.panel_count] = panel;
    panel_set_article_x(panel, items->articleX);
    if (items->hasBar)
        panel_set_progress_bar(panel, items->barPicture, items->barX, items->barY);
    if (items->hasCaption)
        panel_set_caption_box(panel, items->caption[0], items->caption[1], items->caption[2],
                              items->caption[3]);
    if (items->hasMask)
        read_buttons(locked.file, panel);
    read_chains(locked.file, panel);
    delete items;
    config_close(&locked);
    if (++magazine.panel_count >= MAX_PANEL_SLOTS)
        FATAL("MAX panels limit !");
}

void panels_load()
{
    ConfigFile list;
    if (!config_open(&list, "DATA/configs/panels.txt"))
        FATAL("Cannot open configs/panels.txt file !");
    char name[kLineSize];
    while (config_read_name(list.file, name, sizeof name))
        load_panel_file(name);
    config_close(&list);
    if (magazine.panel_count == 0)
        FATAL("Need at least one panel !");
    magazine.current_panel = magazine.panels[0];
}

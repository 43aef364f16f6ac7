/*
 * Turns the lines of a panel file into a PanelFile in one forward pass. A single Cursor goes from
 * items to buttons to chains, and the flags and counts it reads decide which lines are due next.
 * The first fault ends the pass: the helpers return early, while the fault's kind, part and line
 * stay in the description along with the values read before it.
 */
#include "ui/panel_file.h"

#include "fsys/config.h"

namespace {

struct Cursor {
    const std::vector<std::string>& lines;
    PanelFile* desc;
    size_t next = 0;   // index of the next line
    int part = PANEL_PART_ITEMS;

    bool fail(int fault, int line)
    {
        desc->fault = fault;
        desc->fault_part = part;
        desc->fault_line = line;
        return false;
    }
    bool name(std::string* out)
    {
        if (next >= lines.size())
            return fail(PANEL_FILE_NAME_MISSING, (int)next + 1);
        *out = lines[next++];
        return true;
    }
    // A number line; a missing line is a fault unless it may be left out.
    bool number(int* out, bool optional = false)
    {
        // Running out on an optional number returns false with no fault set, so false alone does
        // not mean a bad file.
        if (next >= lines.size())
            return optional ? false : fail(PANEL_FILE_NUMBER_MISSING, (int)next + 1);
        *out = 0;
        if (config_scan_numbers(lines[next++].c_str(), out, 1) != 1)
            return fail(PANEL_FILE_NUMBER_EXPECTED, (int)next);
        return true;
    }
    int line() const { return (int)next; }   // the line just read
};

bool read_items(Cursor& c, PanelFile* d)
{
    if (!c.name(&d->picture))
        return false;
    d->picture_line = c.line();
    if (!c.number(&d->top) || !c.number(&d->bottom))
        return false;
    d->bottom_line = c.line();
    if (!c.number(&d->article_x) || !c.number(&d->has_bar))
        return false;
    if (d->has_bar) {
        if (!c.name(&d->bar_picture))
            return false;
        d->bar_line = c.line();
        if (!c.number(&d->bar_x) || !c.number(&d->bar_y))
            return false;
    }
    if (!c.number(&d->has_caption))
        return false;
    if (d->has_caption) {
        for (int& value : d->caption)
            if (!c.number(&value))
                return false;
    }
    if (!c.number(&d->has_mask))
        return false;
    if (d->has_mask) {
        if (!c.name(&d->mask_picture))
            return false;
        d->mask_line = c.line();
    }
    return true;
}

bool read_buttons(Cursor& c, PanelFile* d)
{
    c.part = PANEL_PART_BUTTONS;
    int count = 0;
    if (!c.number(&count))
        return false;
    // A zero or negative count reads no buttons. A button is pushed only once its picture and four
    // numbers are read, so one cut short is dropped.
    for (int i = 0; i < count; i++) {
        PanelFileButton b;
        if (!c.name(&b.picture))
            return false;
        b.line = c.line();
        if (!c.number(&b.x) || !c.number(&b.y) || !c.number(&b.mask_value) || !c.number(&b.action))
            return false;
        d->buttons.push_back(b);
    }
    return true;
}

void read_chains(Cursor& c, PanelFile* d)
{
    c.part = PANEL_PART_CHAINS;
    int flag = 0;
    // A flag line without a number still sets a fault; only a missing one passes quietly.
    if (!c.number(&flag, true) || !flag)
        return;
    int count = 0;
    if (!c.number(&count))
        return;
    for (int i = 0; i < count; i++) {
        PanelFileChain chain;
        if (!c.name(&chain.name))
            return;
        chain.line = c.line();
        d->chains.push_back(chain);
    }
}

} // namespace

void panel_file_parse(const std::vector<std::string>& lines, PanelFile* desc)
{
    *desc = PanelFile();
    Cursor c{lines, desc};
    if (!read_items(c, desc))
        return;
    // Without a mask the file has no button count: the chain flag follows the mask flag directly.
    if (desc->has_mask && !read_buttons(c, desc))
        return;
    read_chains(c, desc);
}

// The panel-file reader on arbitrary bytes: every item it hands out lies on
// a line of the file, and a fault names a line at most one past the end.
#include "fsys/config.h"
#include "ui/panel_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen((void*)data, size, "rb");
    if (!file)
        return 0;
    std::vector<std::string> lines = config_read_names(file);
    fclose(file);
    PanelFile desc;
    panel_file_parse(lines, &desc);
    int count = (int)lines.size();
    if (desc.fault != PANEL_FILE_WHOLE && (desc.fault_line < 1 || desc.fault_line > count + 1))
        abort();
    for (const PanelFileButton& b : desc.buttons)
        if (b.line < 1 || b.line + 4 > count || lines[(size_t)b.line - 1] != b.picture)
            abort();
    for (const PanelFileChain& c : desc.chains)
        if (c.line < 1 || c.line > count || lines[(size_t)c.line - 1] != c.name)
            abort();
    return 0;
}

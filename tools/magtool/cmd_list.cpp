// magtool list: the directory of a resource archive in file order.
#include "tools/magtool/magtool.h"
#include "tools/magtool/magtool_archive.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"

#include <cstdio>

// Prints one line for each entry of an archive: run_list checks its single operand, opens the
// archive and lets resource_walk call print_entry for the entries.
static int run_list(int argc, char** argv);

static const MagtoolCommand kListCommand = {
    "list",
    "ARCHIVE",
    "list the entries of a resource archive",
    "Prints one line per entry of ARCHIVE in file order: the name, the stored\n"
    "size, the file size and the compressed flag (0 or 1), separated by single\n"
    "spaces; control characters of a name are printed as \\xHH. A damaged\n"
    "archive prints the reader's message and exits 1.",
    run_list,
};
static MagtoolRegistrar registrar(kListCommand);

static void print_entry(const ResourceEntry* entry, void*)
{
    // The compressed field is turned into exactly 1 or 0, so the last column stays a flag whatever
    // nonzero value the entry holds.
    printf("%s %d %d %d\n", printable_name(entry->name).c_str(), entry->storedSize, entry->fileSize, entry->compressed ? 1 : 0);
}

static int run_list(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-')
        return magtool_usage_error(kListCommand);
    // The walk takes no archive argument: it works on the one opened here, so this call must come
    // first.
    magtool_archive_open("list", argv[1]);
    resource_walk(print_entry, nullptr);
    return 0;
}

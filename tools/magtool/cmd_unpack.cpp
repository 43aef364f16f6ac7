// magtool unpack: writes the files of a resource archive below a directory,
// through the reader's own extraction.
#include "tools/magtool/magtool.h"
#include "tools/magtool/magtool_archive.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static int run_unpack(int argc, char** argv);

static const MagtoolCommand kUnpackCommand = {
    "unpack",
    "ARCHIVE DIR",
    "write the files of a resource archive below a directory",
    "Extracts every entry of ARCHIVE to DIR/NAME (backslashes become /) with the\n"
    "reader's own extraction. Of several entries that a lookup would take for\n"
    "the same name, only the one the reader would use (the later) is written;\n"
    "entries with an empty name are skipped. An archive holding a name that is\n"
    "absolute or has a .. component is refused as a whole: nothing is written.",
    run_unpack,
};
static MagtoolRegistrar registrar(kUnpackCommand);

// The relative path of an entry below DIR, or "" when the name is unsafe or
// names no file.
static std::string safe_relative_path(const char* name)
{
    std::string text = name;
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    if (text.empty() || text[0] == '/' || (text.size() >= 2 && text[1] == ':') || text.back() == '/')
        return "";
    std::string path;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..")
            return "";
        if (!part.empty() && part != ".")
            path += (path.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return path;
}

struct Unpack {
    std::vector<const ResourceEntry*> entries;     // the ones lookups would take
    std::vector<std::string> refused;
    int skippedEmpty;
};

static void gather(const ResourceEntry* entry, void* context)
{
    Unpack& u = *(Unpack*)context;
    if (!entry->name[0]) {
        u.skippedEmpty++;
        return;
    }
    if (safe_relative_path(entry->name).empty()) {
        u.refused.push_back(entry->name);
        return;
    }
    if (resource_find(entry->name) == entry)
        u.entries.push_back(entry);
}

// Creates the directories of path below dir without following a symbolic
// link planted inside it.
static bool make_parents(const std::string& dir, const std::string& relative, std::string& error)
{
    std::string at = dir;
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        at += "/" + relative.substr(start, slash - start);
        struct stat info;
        if (lstat(at.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                error = printable_name(at) + ": exists and is not a directory";
                return false;
            }
        } else if (mkdir(at.c_str(), 0777) != 0) {
            error = printable_name(at) + ": " + strerror(errno);
            return false;
        }
    }
    return true;
}

static bool prepare_target(const std::string& path, std::string& error)
{
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        unlink(path.c_str());   // replace a link rather than write through it
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = printable_name(path) + ": " + strerror(errno);
        return false;
    }
    close(fd);
    return true;
}

static int run_unpack(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-')
        return magtool_usage_error(kUnpackCommand);
    const char* archive = argv[1];
    const std::string dir = argv[2];
    magtool_archive_open("unpack", archive);

    Unpack u{};
    resource_walk(gather, &u);
    if (!u.refused.empty()) {
        for (const std::string& name : u.refused)
            fprintf(stderr, "magtool unpack: %s: refusing entry \"%s\": absolute, with a .. component or no file name\n",
                    archive, printable_name(name).c_str());
        fprintf(stderr, "magtool unpack: %s: nothing written\n", archive);
        return 1;
    }
    if (u.skippedEmpty)
        fprintf(stderr, "magtool unpack: %s: skipped %d entries with an empty name\n", archive, u.skippedEmpty);

    struct stat info;
    if (stat(dir.c_str(), &info) != 0 && mkdir(dir.c_str(), 0777) != 0) {
        fprintf(stderr, "magtool unpack: %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    for (const ResourceEntry* entry : u.entries) {
        std::string relative = safe_relative_path(entry->name);
        std::string path = dir + "/" + relative, error;
        if (!make_parents(dir, relative, error) || !prepare_target(path, error)) {
            fprintf(stderr, "magtool unpack: %s\n", error.c_str());
            return 1;
        }
        magtool_archive_subject(entry->name, path.c_str());
        resource_extract(entry, path.c_str());
    }
    magtool_archive_subject(nullptr, nullptr);
    return 0;
}

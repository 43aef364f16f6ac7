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
#include <unordered_map>
#include <vector>

// Writes the entries of an archive as files below a folder. A first walk with gather sorts the
// entries into those to write, those refused and those without a name, so one bad name stops the
// run before the disk is touched. Then each chosen entry's name becomes a relative path,
// open_target opens its file through the folder handles kept in Folders, and the resource code
// extracts into that descriptor.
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
    // Refuses a leading slash, a second character ':' as in "C:x", and a trailing slash, which
    // leaves no file name. Backslashes are already slashes here, so "\x" is caught too.
    if (text.empty() || text[0] == '/' || (text.size() >= 2 && text[1] == ':') || text.back() == '/')
        return "";
    std::string path;
    size_t start = 0;
    // Rebuilds the path without empty and "." parts: "a//.\b" becomes "a/b". A name of only such
    // parts, like ".", yields "" and is refused by gather.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        // Any ".." part refuses the name, even in "a/../b", which would stay inside the folder.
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

// Called for each entry of the walk, with the Unpack as context. The name is checked before the
// lookup, so a bad name refuses the archive even if another entry of the same name would win.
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
    // The lookup yields one entry for a name; comparing pointers drops the duplicates it passes
    // over, so no file is written twice for them.
    if (resource_find(entry->name) == entry)
        u.entries.push_back(entry);
}

// The folders below DIR by relative path ("" is DIR), each opened once as a
// handle that files and folders are made relative to: a symbolic link
// planted inside the tree is never followed. A tree of very many folders
// drops the handles now and then and opens them again on use.
struct Folders {
    std::string dir;
    std::unordered_map<std::string, int> open;
};

static const size_t kMostOpenFolders = 256;

static void close_folders(Folders& f)
{
    for (const auto& folder : f.open)
        close(folder.second);
    f.open.clear();
}

// The handle of folder (made when missing), or -1 with error set.
static int folder_handle(Folders& f, const std::string& folder, std::string& error)
{
    auto known = f.open.find(folder);
    if (known != f.open.end())
        return known->second;
    // The full path serves only the messages; below DIR, opening and making go through the
    // parent's handle.
    std::string at = folder.empty() ? f.dir : f.dir + "/" + folder;
    int fd = -1;
    if (folder.empty()) {
        // DIR itself is opened without O_NOFOLLOW, so the user may name a link to a folder. The
        // folders beneath it do not get this allowance.
        fd = open(f.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } else {
        size_t slash = folder.rfind('/');
        std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
        // Works up to the nearest folder already open: for "a/b" it asks for "a", which asks for
        // "", and each is opened or made on the way back.
        int parent = folder_handle(f, slash == std::string::npos ? "" : folder.substr(0, slash), error);
        if (parent < 0)
            return -1;
        fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (mkdirat(parent, name.c_str(), 0777) != 0) {
                error = printable_name(at) + ": " + strerror(errno);
                return -1;
            }
            // mkdirat gives no handle, so the new folder is opened in a second step, with the same
            // flags in case something else has taken its place.
            fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) {
            error = printable_name(at) + ": exists and is not a directory";
            return -1;
        }
    }
    if (fd < 0) {
        error = printable_name(at) + ": " + strerror(errno);
        return -1;
    }
    // The parent has done its work by now and the new handle is not in the map yet, so closing all
    // the others is harmless to this call. A caller must use a returned handle before asking for
    // another folder, since that request may close it.
    if (f.open.size() >= kMostOpenFolders)
        close_folders(f);
    f.open[folder] = fd;
    return fd;
}

// Opens the file at relative for writing, emptied; a link in its place is
// replaced rather than written through.
static int open_target(Folders& f, const std::string& relative, std::string& error)
{
    size_t slash = relative.rfind('/');
    std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    int parent = folder_handle(f, folder, error);
    if (parent < 0)
        return -1;
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, name.c_str(), flags, 0666);
    // With O_NOFOLLOW a link in the file's place fails with ELOOP. The link itself is removed, its
    // target left alone, and the open is tried once more.
    if (fd < 0 && errno == ELOOP && unlinkat(parent, name.c_str(), 0) == 0)
        fd = openat(parent, name.c_str(), flags, 0666);
    if (fd < 0)
        error = printable_name(f.dir + "/" + relative) + ": " + strerror(errno);
    return fd;
}

static int run_unpack(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-')
        return magtool_usage_error(kUnpackCommand);
    const char* archive = argv[1];
    const std::string dir = argv[2];
    magtool_archive_open("unpack", archive);

    Unpack u{};
    // The whole archive is walked before anything is created, which is what lets a refusal promise
    // that nothing was written.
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
    // Makes only the last folder of DIR; its parents must exist. If DIR is an ordinary file, stat
    // succeeds and the error comes later, when it is opened as a directory.
    if (stat(dir.c_str(), &info) != 0 && mkdir(dir.c_str(), 0777) != 0) {
        fprintf(stderr, "magtool unpack: %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    Folders folders{dir, {}};
    for (const ResourceEntry* entry : u.entries) {
        std::string relative = safe_relative_path(entry->name), error;
        int fd = open_target(folders, relative, error);
        if (fd < 0) {
            fprintf(stderr, "magtool unpack: %s\n", error.c_str());
            return 1;
        }
        std::string path = dir + "/" + relative;
        // Names the entry and its file before each extraction; the call with nulls after the loop
        // clears them.
        magtool_archive_subject(entry->name, path.c_str());
        resource_extract_to(entry, fd);
    }
    close_folders(folders);
    magtool_archive_subject(nullptr, nullptr);
    return 0;
}

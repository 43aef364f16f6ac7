// magtool html: the output folder. Every file is written new beside its name
// and renamed over it, through folders opened one by one without following
// links, so a link planted at a name is replaced and a link standing for a
// folder is refused. What was written is kept in a manifest: the next run
// removes its own stale files and knows the folder is its own.
#include "tools/magtool/html.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

static const char kManifest[] = ".magtool-html";
static const char kManifestHead[] = "magtool html site 1";

static std::string g_root;                       // the site folder, ending in '/'
static std::string g_error;                      // why the last write failed
static std::set<std::string> g_written;          // site files written by this run
static std::set<std::string> g_before;           // the manifest found at the start
static void (*g_forward)(const std::string&) = nullptr;

const std::string& html_out_error()
{
    return g_error;
}

void html_out_forward(void (*note)(const std::string& file))
{
    g_forward = note;
}

void html_out_note(const std::string& file)
{
    if (g_forward)
        g_forward(file);
    else
        g_written.insert(file);
}

// The parts of a site file's name; empty when it could leave the site.
static std::vector<std::string> parts_of(const std::string& file)
{
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= file.size(); i++) {
        if (i < file.size() && file[i] != '/') {
            part += file[i];
            continue;
        }
        if (part.empty() || part == "." || part == "..")
            return {};
        parts.push_back(part);
        part.clear();
    }
    return parts;
}

// Opens the folder of a site file, making its folders; -1 with g_error set.
static int open_folder(const std::vector<std::string>& parts, bool make)
{
    int dir = open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        g_error = "cannot open the output folder";
        return -1;
    }
    std::string walked;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        walked += (walked.empty() ? "" : "/") + parts[i];
        if (make)
            mkdirat(dir, parts[i].c_str(), 0755);
        int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        struct stat st;
        bool link = next < 0 && fstatat(dir, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        close(dir);
        if (next < 0) {
            g_error = link ? walked + " is a link, not a folder of the site: not written through"
                           : walked + ": " + strerror(error);
            return -1;
        }
        dir = next;
    }
    return dir;
}

int html_out_create(const std::string& path, HtmlOutFile* out)
{
    static unsigned counter = 0;
    *out = HtmlOutFile();
    g_error.clear();
    if (path.compare(0, g_root.size(), g_root) != 0) {
        g_error = path + " is outside the site";
        return 0;
    }
    out->file = path.substr(g_root.size());
    std::vector<std::string> parts = parts_of(out->file);
    if (parts.empty()) {
        g_error = out->file + " is no name in the site";
        return 0;
    }
    out->dir = open_folder(parts, true);
    if (out->dir < 0)
        return 0;
    out->name = parts.back();
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%ld-%u.new", (long)getpid(), counter++);
        out->temp = "." + out->name.substr(0, 100) + suffix;
        int fd = openat(out->dir, out->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0)
            out->stream = fdopen(fd, "wb");
        if (!out->stream) {
            g_error = out->file + ": " + strerror(errno);
            if (fd >= 0)
                close(fd);
            close(out->dir);
            out->dir = -1;
            return 0;
        }
        return 1;
    }
    g_error = out->file + ": no free temporary name";
    close(out->dir);
    out->dir = -1;
    return 0;
}

void html_out_discard(HtmlOutFile* out)
{
    if (out->stream)
        fclose(out->stream);
    if (out->dir >= 0) {
        unlinkat(out->dir, out->temp.c_str(), 0);
        close(out->dir);
    }
    out->stream = nullptr;
    out->dir = -1;
}

int html_out_commit(HtmlOutFile* out)
{
    if (!out->stream || out->dir < 0)
        return 0;
    bool ok = !ferror(out->stream);
    ok = fclose(out->stream) == 0 && ok;
    out->stream = nullptr;
    // A folder at the name is not ours to replace; rename refuses it.
    if (ok && renameat(out->dir, out->temp.c_str(), out->dir, out->name.c_str()) == 0) {
        close(out->dir);
        out->dir = -1;
        html_out_note(out->file);
        return 1;
    }
    g_error = out->file + ": " + strerror(errno);
    html_out_discard(out);
    return 0;
}

int html_write_file(const std::string& path, const std::string& bytes)
{
    HtmlOutFile out;
    if (!html_out_create(path, &out))
        return 0;
    if (fwrite(bytes.data(), 1, bytes.size(), out.stream) != bytes.size()) {
        g_error = out.file + ": " + strerror(errno);
        html_out_discard(&out);
        return 0;
    }
    return html_out_commit(&out);
}

// ---- The manifest ----------------------------------------------------------------

// The manifest's lines, read without following a link; false when there is none.
static bool read_manifest(std::set<std::string>* files)
{
    int fd = open((g_root + kManifest).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, (size_t)n);
    }
    close(fd);
    size_t end = text.find('\n');
    if (end == std::string::npos || text.compare(0, end, kManifestHead) != 0)
        return false;
    for (size_t at = end + 1; at < text.size();) {
        size_t next = text.find('\n', at);
        if (next == std::string::npos)
            next = text.size();
        std::string line = html_url_decode(text.substr(at, next - at));
        if (!line.empty())
            files->insert(line);
        at = next + 1;
    }
    return true;
}

static bool folder_is_empty(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return true;
    bool empty = true;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

std::string html_out_begin(const std::string& out, int force)
{
    g_root = out;
    g_written.clear();
    g_before.clear();
    if (read_manifest(&g_before) || folder_is_empty(out) || force)
        return "";
    return "the folder holds files that magtool html did not write (it has no " + std::string(kManifest) +
           "); --force writes the site into it anyway";
}

// Removes a file of an earlier run, through folders that are still ours, and
// the folders it leaves empty.
static void remove_stale(const std::string& file)
{
    std::vector<std::string> parts = parts_of(file);
    if (parts.empty())
        return;
    int dir = open_folder(parts, false);
    if (dir < 0)
        return;
    struct stat st;
    if (fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        unlinkat(dir, parts.back().c_str(), 0);
    close(dir);
    for (size_t keep = parts.size() - 1; keep > 0; keep--) {
        std::vector<std::string> above(parts.begin(), parts.begin() + (long)keep);
        int parent = open_folder(above, false);
        if (parent < 0)
            break;
        bool removed = unlinkat(parent, above.back().c_str(), AT_REMOVEDIR) == 0;
        close(parent);
        if (!removed)
            break;
    }
}

int html_out_finish()
{
    for (const std::string& file : g_before)
        if (!g_written.count(file) && file != kManifest)
            remove_stale(file);
    std::string manifest = std::string(kManifestHead) + "\n";
    for (const std::string& file : g_written)
        manifest += html_url_encode(file) + "\n";
    std::set<std::string> written = g_written;
    int ok = html_write_file(g_root + kManifest, manifest);
    g_written = written;
    return ok;
}

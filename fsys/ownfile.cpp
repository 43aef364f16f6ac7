#include "fsys/ownfile.h"

#include "fsys/mx_fsys.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A temporary path inside the private folder must leave room for
// "/tmp_<n><suffix>" within a lock's 259 characters.
static const size_t kMaxPrivateBase = 160;
static const char kPrivatePrefix[] = "orvane-";

static std::string privateDir;       // "" until made
static pid_t privateOwner = 0;       // a forked child leaves its parent's folder alone
static pid_t sweptBy = 0;            // a forked run sweeps at its own start
static std::string ownDir;           // "" until settled for the open issue
static bool ownInIssue = true;       // ownDir is the issue folder itself
static std::string announcedDir;     // the state folder last said on stderr

// ---- Paths -------------------------------------------------------------------

static std::string join(const std::string& dir, const char* name)
{
    if (dir.empty() || dir == ".")
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

static bool is_writable_folder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode) && access(path, W_OK | X_OK) == 0;
}

// Creates every missing folder of path (0700); true when it is a folder.
static bool make_folders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0700);
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- The state folder of a read-only issue -------------------------------------

static std::string state_home()
{
    const char* state = getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return state;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : "/tmp";
    }
    return std::string(home) + "/.local/state";
}

// FNV-1a: a short, stable name part that tells two folders of one name apart.
static unsigned path_hash(const std::string& text)
{
    unsigned hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// A folder of ours: made 0700 when missing; a link planted at its name is
// replaced, never followed; anything else, or a folder of another user, is
// refused.
static bool own_subfolder(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        unlink(path.c_str());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ours = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    if (ours && (info.st_mode & 077))
        fchmod(fd, 0700);
    close(fd);
    return ours;
}

static std::string state_folder(const char* issueDir)
{
    char* real = realpath(issueDir, nullptr);
    std::string path = real ? real : issueDir;
    free(real);
    std::string name = resource_plain_name(path.c_str());
    if (name.empty())
        name = "root";
    char hash[16];
    snprintf(hash, sizeof hash, "%08x", path_hash(path));
    return name + "-" + hash;
}

// The state folder of the issue, made and checked; "" when there is none.
static std::string make_state_folder(const char* issueDir)
{
    std::string home = state_home();
    if (!make_folders(home) || !own_subfolder(home + "/orvane"))
        return "";
    std::string state = home + "/orvane/" + state_folder(issueDir);
    return own_subfolder(state) ? state : "";
}

static const std::string& own_folder()
{
    if (!ownDir.empty())
        return ownDir;
    const char* issueDir = resource_issue_dir();
    ownDir = issueDir;
    ownInIssue = true;
    if (is_writable_folder(issueDir))
        return ownDir;
    std::string state = make_state_folder(issueDir);
    if (state.empty())
        return ownDir;   // nowhere to write: the writes fail and say so where they can
    ownDir = state;
    ownInIssue = false;
    if (announcedDir != state) {
        announcedDir = state;
        fprintf(stderr, "orvane: the issue folder is read-only; settings, search results and exports go to %s\n",
                state.c_str());
    }
    return ownDir;
}

const char* ownfile_path(const char* name)
{
    // A few calls may be in use at once (a look-up and a write).
    static std::string paths[4];
    static int next = 0;
    std::string& path = paths[next++ % 4];
    path = join(own_folder(), resource_plain_name(name));
    return path.c_str();
}

int ownfile_writable()
{
    return is_writable_folder(own_folder().c_str());
}

std::string ownfile_shown_path(const char* name)
{
    std::string path = ownfile_path(name);
    if (ownInIssue)
        return resource_plain_name(name);
    const char* home = getenv("HOME");
    size_t length = home ? strlen(home) : 0;
    while (length > 1 && home[length - 1] == '/')
        length--;
    if (length > 1 && path.compare(0, length, home, length) == 0 && path[length] == '/')
        return "~" + path.substr(length);
    return path;
}

// ---- Writing -------------------------------------------------------------------

static bool write_all(int fd, const void* data, size_t size)
{
    const char* p = (const char*)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

// A fresh file beside target; -1 when none can be made.
static int create_beside(const std::string& target, std::string& made)
{
    static unsigned counter = 0;
    std::string base = target.substr(0, target.rfind('/') + 1) + "." + resource_plain_name(target.c_str());
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%ld-%u.new", (long)getpid(), counter++);
        made = base + suffix;
        int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

static void sync_folder_of(const std::string& target)
{
    std::string dir = target.rfind('/') == std::string::npos ? "." : target.substr(0, target.rfind('/') + 1);
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);   // the rename itself reaches the disk
        close(dirFd);
    }
}

// Writes a new file beside target, syncs it and puts it at target with
// place; what is left beside goes. 1 ok; 0 failed, errno says why.
static int write_and_place(const std::string& target, const void* data, size_t size,
                           bool (*place)(const std::string& made, const std::string& target))
{
    std::string made;
    int fd = create_beside(target, made);
    if (fd < 0)
        return 0;
    bool ok = write_all(fd, data, size) && fsync(fd) == 0;
    ok &= close(fd) == 0;
    ok = ok && place(made, target);
    int error = errno;   // the caller may say why
    unlink(made.c_str());   // after a link, the name beside; after a move, nothing
    if (ok) {
        sync_folder_of(target);
        return 1;
    }
    errno = error;
    return 0;
}

static bool move_over(const std::string& made, const std::string& target)
{
    return rename(made.c_str(), target.c_str()) == 0;
}

// Moves made to target unless something stands there: atomically where the
// file system can, else by a hard link.
static bool move_if_free(const std::string& made, const std::string& target)
{
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    return link(made.c_str(), target.c_str()) == 0;
}

int ownfile_write(const char* name, const void* data, size_t size)
{
    return write_and_place(ownfile_path(name), data, size, move_over);
}

int ownfile_create(const char* name, const void* data, size_t size)
{
    std::string target = ownfile_path(name);
    // A link at the name is no file of ours: it goes, and the name is taken
    // anew (by us, or by whoever is quicker).
    struct stat info;
    if (lstat(target.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            errno = EEXIST;
            return 0;
        }
        unlink(target.c_str());
    }
    return write_and_place(target, data, size, move_if_free);
}

// ---- The private folder ------------------------------------------------------------

// The kernel's start time of a process (clock ticks since boot); 0 unknown.
static unsigned long long start_time(long pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return 0;
    char line[1024];
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    // Fields after the command name (which may hold anything) are numbers;
    // the start time is the twentieth of them.
    const char* p = strrchr(line, ')');
    if (!p)
        return 0;
    unsigned long long value = 0;
    for (int field = 0; field < 20 && *p; field++) {
        while (*p == ' ' || *p == ')')
            p++;
        const char* word = p;
        while (*p && *p != ' ')
            p++;
        if (field == 19)
            value = strtoull(word, nullptr, 10);
    }
    return value;
}

static std::string private_base()
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* dir = getenv(variable);
        if (dir && dir[0] == '/' && strlen(dir) <= kMaxPrivateBase && is_writable_folder(dir))
            return dir;
    }
    return "/tmp";
}

static int remove_one(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

static void remove_tree(const std::string& path)
{
    nftw(path.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

// "orvane-<pid>-<start time>-XXXXXX" of a run that has ended (or whose pid
// now belongs to another process).
static bool is_dead_run(const char* name)
{
    long pid = 0;
    unsigned long long started = 0;
    int used = 0;
    if (sscanf(name, "orvane-%ld-%llu-%n", &pid, &started, &used) != 2 || used == 0 || pid <= 0)
        return false;
    if (strlen(name + used) != 6)
        return false;
    if (kill((pid_t)pid, 0) != 0)
        return errno == ESRCH;
    unsigned long long now = start_time(pid);
    return started && now && now != started;
}

void ownfile_sweep_stale()
{
    if (sweptBy == getpid())
        return;
    sweptBy = getpid();
    std::string base = private_base();
    DIR* d = opendir(base.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        if (strncmp(e->d_name, kPrivatePrefix, sizeof kPrivatePrefix - 1) || !is_dead_run(e->d_name))
            continue;
        std::string path = base + "/" + e->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
            remove_tree(path);
    }
    closedir(d);
}

const char* ownfile_private_dir()
{
    // A forked child makes a folder of its own: the parent's numbering goes
    // on in the parent, and both would write the same tmp_<n> names.
    if (!privateDir.empty() && privateOwner == getpid())
        return privateDir.c_str();
    ownfile_sweep_stale();
    char name[64];
    snprintf(name, sizeof name, "%s%ld-%llu-XXXXXX", kPrivatePrefix, (long)getpid(), start_time(getpid()));
    std::string pattern = private_base() + "/" + name;
    if (!mkdtemp(&pattern[0]))
        return nullptr;
    chmod(pattern.c_str(), 0700);
    privateDir = pattern;
    privateOwner = getpid();
    return privateDir.c_str();
}

void ownfile_remove_private()
{
    if (!privateDir.empty() && privateOwner == getpid())
        remove_tree(privateDir);
}

void ownfile_close()
{
    ownDir.clear();
    if (privateDir.empty())
        return;
    if (privateOwner == getpid())
        remove_tree(privateDir);
    privateDir.clear();
}

// magtool pack: builds a data.rs from a directory tree.
#include "tools/magtool/magtool.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <string>
#include <vector>

// Packs a folder into one archive and, for an issue folder, puts the files that travel with it
// beside the archive. run_pack lists the files into a PackTree with collect, settles links, sizes
// and order before it opens the output, then writes a header and a payload per file into a partial
// file and renames that over the archive. With a DATA folder, ship_beside then scans the packed
// articles for documents and copies them. The tree carries the file list, the link rule and its
// findings from step to step. Failures in run_pack go through pack_error, which also removes the
// partial file.
static int run_pack(int argc, char** argv);

static const MagtoolCommand kPackCommand = {
    "pack",
    "ROOT ARCHIVE [--store] [--follow-links]",
    "pack a directory tree into a resource archive (data.rs)",
    "When ROOT is an issue folder (it holds a DATA folder), every regular file\n"
    "of its DATA tree becomes an entry named by its path relative to ROOT with /\n"
    "separators (ROOT/DATA/arts/index.art is DATA/arts/index.art): what the\n"
    "reader can look up. The other files of ROOT (setup.cfg, the reader's\n"
    "search_N.art, fil_N.txt and resume.cfg, notes) are left out and listed.\n"
    "Without a DATA folder every file below ROOT is packed. Entries are in\n"
    "sorted order, each Huffman-coded when that is smaller than the file, else\n"
    "stored. A symbolic link to a file inside ROOT is followed; a link that\n"
    "leads outside ROOT is refused, naming it, so a tree got from elsewhere\n"
    "cannot pack /etc/shadow; links to directories are not followed. A file\n"
    "larger than the reader's limit for one entry (256 MiB) is refused, naming\n"
    "it. The archive itself is skipped when it lies below ROOT. The archive's\n"
    "folder is created when missing. Names are printed with control characters\n"
    "escaped (\\xHH).\n"
    "The archive's folder becomes the issue to hand out: beside the archive\n"
    "pack copies every plain file of ROOT that an EXE: link of the articles\n"
    "names (a document such as manual.pdf) and ROOT's setup.cfg, by the same\n"
    "link rule, and lists them: \"ships: data.rs, manual.pdf, setup.cfg\". An\n"
    "EXE: document that ROOT does not hold is named on standard error.\n"
    "--store         store every entry uncoded.\n"
    "--follow-links  pack links that lead outside ROOT too (shared fonts kept\n"
    "                elsewhere), each listed on standard error.",
    run_pack,
};
static MagtoolRegistrar registrar(kPackCommand);

// size is what stat gave while the tree was listed. read_whole later holds the file to it, so a
// file whose size changed in between fails the pack.
struct PackFile {
    std::string name;      // relative, "/" separators
    std::string path;      // on disk
    long long size;
};

// The rules and the results of one listing. skipDevice and skipInode count only while haveSkip is
// set. A nonempty error stops the walk; a refused link does not, so one run can name several.
struct PackTree {
    std::vector<PackFile> files;
    dev_t skipDevice;
    ino_t skipInode;
    int haveSkip;
    std::string error;
    std::string rootReal;                  // ROOT with its links resolved; "" lists without checking links
    int followOutside;                     // --follow-links
    std::vector<std::string> followed;     // "PATH -> TARGET" of links taken from outside ROOT
    std::vector<std::string> refused;      // the same, of links not taken
};

// Whether path (resolved) lies inside the folder root (resolved).
static bool is_inside(const std::string& path, const std::string& root)
{
    // The test below would look for a slash right after the prefix, and with / as root that slash
    // is already part of it.
    if (root == "/")
        return true;
    // The character after the prefix must be a slash or the end: with root /a/b, the path /a/b/c
    // is inside, while /a/bc merely begins alike.
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// A link to a file: kept when it stays inside ROOT or outside ones are
// followed; otherwise the pack is refused, naming it.
static bool link_allowed(PackTree& tree, const std::string& path)
{
    // left_out walks with an empty rootReal: its result is a list of names to print, so links need
    // no check there.
    if (tree.rootReal.empty())
        return true;
    // realpath follows a chain of links to its end, so a link to a link is judged by the final
    // file. It returns allocated memory or null, and free takes both.
    char* real = realpath(path.c_str(), nullptr);
    std::string target = real ? real : "";
    free(real);
    if (!target.empty() && is_inside(target, tree.rootReal))
        return true;
    if (tree.followOutside) {
        tree.followed.push_back(printable_name(path) + " -> " + printable_name(target));
        return true;
    }
    tree.refused.push_back(printable_name(path) + ": a link outside the issue folder (to " +
                           (target.empty() ? std::string("a missing file") : printable_name(target)) + ")");
    return false;
}

// Appends the regular files below dir in the order the folder gives them; run_pack sorts later.
// prefix is the name so far with its closing slash: index.art under DATA/arts/ becomes
// DATA/arts/index.art.
static void collect(PackTree& tree, const std::string& dir, const std::string& prefix)
{
    DIR* d = opendir(dir.c_str());
    if (!d) {
        tree.error = printable_name(dir) + ": " + strerror(errno);
        return;
    }
    // The names are read in full and the folder is closed before the descent, so a deep tree does
    // not keep one folder open per level.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : names) {
        // A recursive call reports failure through tree.error alone, so it is looked at before the
        // next name.
        if (!tree.error.empty())
            return;
        std::string path = dir + "/" + name;
        struct stat link, target;
        if (lstat(path.c_str(), &link) != 0) {
            tree.error = printable_name(path) + ": " + strerror(errno);
            return;
        }
        // lstat describes the link itself, so a link to a folder is not taken for a folder here.
        // The stat below then finds no regular file and skips it, and a loop of links cannot trap
        // the recursion.
        if (S_ISDIR(link.st_mode)) {
            collect(tree, path, prefix + name + "/");
            continue;
        }
        // Dangling links and special files are not files of the issue.
        if (stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
            continue;
        // Device and inode identify the old archive however its path is spelt, even when it is
        // reached through a link.
        if (tree.haveSkip && target.st_dev == tree.skipDevice && target.st_ino == tree.skipInode)
            continue;
        if (S_ISLNK(link.st_mode) && !link_allowed(tree, path))
            continue;
        tree.files.push_back({prefix + name, path, (long long)target.st_size});
    }
}

// The DATA folder as spelt on disk ("" when ROOT has none); the
// reader finds it in any case.
static std::string data_folder(const std::string& root)
{
    std::string found;
    DIR* d = opendir(root.c_str());
    if (!d)
        return found;
    while (dirent* e = readdir(d)) {
        struct stat info;
        // Once the exact spelling DATA is found, the remaining entries are passed over, so it wins
        // over data or Data in whatever order they are read.
        if (strcasecmp(e->d_name, "DATA") || found == "DATA")
            continue;
        if (stat((root + "/" + e->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            found = e->d_name;
    }
    closedir(d);
    return found;
}

// Files below ROOT outside its DATA folder, relative to ROOT, sorted.
static std::vector<std::string> left_out(const std::string& root, const std::string& data, PackTree& skip)
{
    // A second walk over the whole of ROOT with a tree of its own, so the list of files to pack
    // stays as it is.
    PackTree all{};
    all.skipDevice = skip.skipDevice;
    all.skipInode = skip.skipInode;
    all.haveSkip = skip.haveSkip;
    collect(all, root, "");
    std::vector<std::string> names;
    for (const PackFile& f : all.files) {
        // compare returns 0 for a name that starts with the data folder and a slash; the others
        // are kept. The slash matters: DATA2/x lies outside DATA.
        if (f.name.compare(0, data.size() + 1, data + "/"))
            names.push_back(f.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Creates the folders above path that are missing.
static bool make_parent_folders(const std::string& path, std::string& error)
{
    // The search starts at 1 to pass the slash of an absolute path: /a/b/data.rs makes /a, then
    // /a/b, and leaves the last part alone. EEXIST is the usual answer for folders that are there
    // already.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            error = folder + ": " + strerror(errno);
            return false;
        }
    }
    return true;
}

static bool read_whole(const std::string& path, std::vector<unsigned char>& bytes, long long size)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.resize((size_t)size);
    // True when the file holds exactly size bytes: a shorter one fails the fread, a longer one
    // still has a byte for fgetc. An empty file passes with size 0.
    bool ok = fread(bytes.data(), 1, bytes.size(), f) == bytes.size() && fgetc(f) == EOF;
    fclose(f);
    return ok;
}

// A progress line on a terminal, redrawn at most ten times a second.
struct Progress {
    // Set while a line stands on the terminal without its newline; progress_end must run before
    // other output.
    int shown;
    int enabled;
    long long lastMs;
};

static long long now_ms()
{
    // The monotonic clock does not jump when the system time is set, so differences between two
    // calls stay usable.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void progress_update(Progress& p, size_t done, size_t total, long long bytes)
{
    if (!p.enabled)
        return;
    long long ms = now_ms();
    // The last file is drawn whatever the time, so the line ends on the full count, such as 64/64.
    if (done != total && ms - p.lastMs < 100)
        return;
    p.lastMs = ms;
    p.shown = 1;
    fprintf(stderr, "\rpacking %zu/%zu files, %.1f MiB", done, total, bytes / 1048576.0);
    fflush(stderr);
}

static void progress_end(Progress& p)
{
    if (p.shown)
        fprintf(stderr, "\n");
    // With shown cleared a second call prints nothing, so pack_error may follow the normal end of
    // the line.
    p.shown = 0;
}

// Returns 1 so that callers can return its result directly. out is null when no stream is open,
// and partial is empty when there is no file to take back.
static int pack_error(Progress& progress, const std::string& message, FILE* out, const std::string& partial)
{
    progress_end(progress);
    fprintf(stderr, "magtool pack: %s\n", message.c_str());
    if (out)
        fclose(out);
    if (!partial.empty())
        unlink(partial.c_str());
    return 1;
}

// ---- The folder to hand out ------------------------------------------------------

static bool ends_with_art(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".art") == 0;
}

// The link targets of an article's text: LINK arguments and the last field
// of PICLINK (its third, or its second when there are two).
static std::vector<std::string> link_targets(const std::string& text)
{
    std::vector<std::string> targets;
    // The two searches do not find the same tag twice: in <#PICLINK: the letters PIC follow the
    // <#, so <#LINK: does not match inside it.
    for (const char* key : {"<#LINK:", "<#PICLINK:"}) {
        size_t keyLength = strlen(key);
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + keyLength)) {
            size_t body = at + keyLength;
            size_t close = text.find("#>", body);
            size_t lineEnd = text.find_first_of("\r\n", body);
            // A tag counts when it closes on its own line. One left open is passed over, and the
            // search goes on behind its key.
            if (close == std::string::npos || (lineEnd != std::string::npos && lineEnd < close))
                continue;
            std::string argument = text.substr(body, close - body);
            // The third character tells the two keys apart. For PICLINK the two picture names are
            // cut off: a.png:b.png:EXE:manual.pdf leaves EXE:manual.pdf.
            if (key[2] == 'P') {
                size_t first = argument.find(':');
                size_t second = first == std::string::npos ? first : argument.find(':', first + 1);
                argument = second != std::string::npos ? argument.substr(second + 1)
                                                       : first != std::string::npos ? argument.substr(first + 1) : "";
            }
            targets.push_back(argument);
        }
    }
    return targets;
}

// The documents the articles' EXE: links name as plain files beside the
// archive (addresses and paths are not files to ship), sorted, once each.
static std::vector<std::string> linked_documents(const PackTree& tree)
{
    std::vector<std::string> documents;
    std::vector<unsigned char> bytes;
    for (const PackFile& file : tree.files) {
        if (!ends_with_art(file.name) || !read_whole(file.path, bytes, file.size))
            continue;
        std::string text(bytes.begin(), bytes.end());
        for (const std::string& target : link_targets(text)) {
            if (target.compare(0, 4, "EXE:") != 0)
                continue;
            std::string action = target;
            size_t alt = target.find(":ALT:");
            // The caption is cut off when text follows :ALT:, so EXE:manual.pdf:ALT:The manual
            // gives manual.pdf. With nothing behind :ALT: the colons stay in the name, and the
            // test below drops it.
            if (alt != std::string::npos && alt < target.size() - 5)
                action = target.substr(0, alt);
            std::string name = action.substr(4);
            // Colons and slashes mark addresses and paths, and two dots could lead out of ROOT.
            // What passes is a plain name directly in ROOT.
            if (name.empty() || name.find_first_of(":/\\") != std::string::npos || name.find("..") != std::string::npos)
                continue;
            documents.push_back(name);
        }
    }
    std::sort(documents.begin(), documents.end());
    // unique drops equal neighbours only, hence the sort before it.
    documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
    return documents;
}

// Copies from to the folder's name through a new file renamed into place:
// a link standing at the name is replaced, never written through.
static bool copy_beside(const std::string& from, long long size, const std::string& to, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!read_whole(from, bytes, size)) {
        error = printable_name(from) + ": cannot read";
        return false;
    }
    // mkstemp turns the six X into a new name and creates the file with access for its owner
    // alone, hence the fchmod to 0644. The file lies in the target folder because rename does not
    // work across file systems.
    std::string temp = to + ".partial-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        error = printable_name(to) + ": " + strerror(errno);
        return false;
    }
    bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    // The call stands before && ok here and in the next line, so the file is closed even when an
    // earlier step failed.
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), to.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    error = printable_name(to) + ": write error";
    return false;
}

// Puts the documents and setup.cfg of ROOT beside the archive; the names
// shipped (the archive's first), or false with error.
static bool ship_beside(PackTree& tree, const std::string& root, const std::string& archive,
                        std::vector<std::string>* shipped, std::string& error)
{
    size_t slash = archive.rfind('/');
    // out/data.rs gives out, a bare data.rs gives the current folder, and /data.rs, whose slash is
    // at 0, gives /.
    std::string folder = slash == std::string::npos ? "." : archive.substr(0, slash ? slash : 1);
    // The archive's name must be the first element: run_pack starts behind it when it compares
    // names.
    shipped->push_back(slash == std::string::npos ? archive : archive.substr(slash + 1));
    char* realFolder = realpath(folder.c_str(), nullptr);
    // When the archive lies directly in ROOT, the files are beside it already: they are listed as
    // shipped but not copied onto themselves.
    bool sameFolder = realFolder && tree.rootReal == realFolder;
    free(realFolder);
    std::vector<std::string> names = linked_documents(tree);
    names.push_back("setup.cfg");
    for (const std::string& name : names) {
        std::string path = root + "/" + name;
        struct stat link, target;
        bool isSetup = name == "setup.cfg";
        // A missing setup.cfg is passed over in silence, while a missing document gets a message.
        // Neither of them fails the pack.
        if (lstat(path.c_str(), &link) != 0 || stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
            if (!isSetup)
                fprintf(stderr, "magtool pack: an EXE: link names %s, which is not a file in %s: not shipped\n",
                        printable_name(name).c_str(), printable_name(root).c_str());
            continue;
        }
        if (S_ISLNK(link.st_mode) && !link_allowed(tree, path)) {
            // link_allowed has just appended its reason to refused, so back() is the one for this
            // file.
            error = tree.refused.back() + "; --follow-links ships it anyway";
            return false;
        }
        if (!sameFolder && !copy_beside(path, (long long)target.st_size, folder + "/" + name, error))
            return false;
        shipped->push_back(name);
    }
    return true;
}

static int run_pack(int argc, char** argv)
{
    std::vector<const char*> positional;
    int store = 0, followLinks = 0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--store"))
            store = 1;
        else if (!strcmp(argv[i], "--follow-links"))
            followLinks = 1;
        else if (argv[i][0] == '-' && argv[i][1])
            return magtool_usage_error(kPackCommand);
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 2)
        return magtool_usage_error(kPackCommand);
    const std::string root = positional[0], archive = positional[1];

    Progress progress{0, isatty(2), 0};
    struct stat rootInfo;
    if (stat(root.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return pack_error(progress, printable_name(root) + ": not a directory", nullptr, "");

    PackTree tree{};
    char* rootReal = realpath(root.c_str(), nullptr);
    // Link targets come from realpath, so ROOT has to be resolved as well before is_inside can
    // compare the two.
    tree.rootReal = rootReal ? rootReal : root;
    free(rootReal);
    tree.followOutside = followLinks;
    struct stat old;
    // An earlier archive may lie below ROOT. Its identity is noted before the walk so that collect
    // can pass over it.
    if (stat(archive.c_str(), &old) == 0) {
        tree.haveSkip = 1;
        tree.skipDevice = old.st_dev;
        tree.skipInode = old.st_ino;
    }
    const std::string dataFolder = data_folder(root);
    std::vector<std::string> leftOut;
    if (dataFolder.empty()) {
        collect(tree, root, "");
    } else {
        collect(tree, root + "/" + dataFolder, dataFolder + "/");
        if (tree.error.empty())
            leftOut = left_out(root, dataFolder, tree);
    }
    if (!tree.error.empty())
        return pack_error(progress, tree.error, nullptr, "");
    // The link and size checks come before folders or files are created, so a refusal here leaves
    // the disk unchanged.
    if (!tree.refused.empty()) {
        for (const std::string& refused : tree.refused)
            fprintf(stderr, "magtool pack: %s\n", refused.c_str());
        return pack_error(progress, "nothing written; --follow-links packs links that lead outside " +
                                        printable_name(root), nullptr, "");
    }
    for (const std::string& followed : tree.followed)
        fprintf(stderr, "magtool pack: followed a link outside the issue folder: %s\n", followed.c_str());
    for (const PackFile& file : tree.files) {
        // The limit also keeps the later conversion of the size to int within range.
        if (file.size > kResourceMaxFileSize)
            return pack_error(progress, printable_name(file.path) + ": " + std::to_string(file.size) +
                                            " bytes, over the reader's limit of 256 MiB for one file", nullptr, "");
    }
    std::string folderError;
    if (!make_parent_folders(archive, folderError))
        return pack_error(progress, folderError, nullptr, "");
    // Folders list their entries in no fixed order; sorting makes the order in the archive depend
    // on the names alone.
    std::sort(tree.files.begin(), tree.files.end(),
              [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
    // Small trees finish before a progress line would help.
    long long totalBytes = 0;
    for (const PackFile& f : tree.files)
        totalBytes += f.size;
    // 16 << 20 is 16777216 bytes, or 16 MiB. On a terminal, 64 small files or one file of that
    // size bring up the line.
    progress.enabled = progress.enabled && (tree.files.size() >= 64 || totalBytes >= (16 << 20));

    // Written beside the archive and renamed at the end: a failed pack
    // leaves the previous archive as it was.
    const std::string partial = archive + ".partial";
    FILE* out = fopen(partial.c_str(), "wb");
    if (!out)
        return pack_error(progress, partial + ": " + strerror(errno), nullptr, "");

    long long written = 0, done = 0;
    int coded = 0;
    std::vector<unsigned char> data, code;
    for (size_t i = 0; i < tree.files.size(); i++) {
        const PackFile& file = tree.files[i];
        // errno can be 0 when the file was readable but no longer had its listed size; EIO then
        // gives the message a text.
        if (!read_whole(file.path, data, file.size))
            return pack_error(progress, printable_name(file.path) + ": cannot read (" + strerror(errno ? errno : EIO) + ")", out, partial);
        int size = (int)data.size();
        const unsigned char* payload = data.data();
        int payloadSize = size;
        int compressed = 0;
        if (!store) {
            code.resize((size_t)huff_encode_bound(size));
            int n = huff_encode(data.data(), code.data(), size);
            // The coded form is used when it saves at least one byte; at equal size the plain
            // bytes are stored. payload points into data or code, which the next round reuses, so
            // it holds for this round only.
            if (n < size) {
                payload = code.data();
                payloadSize = n;
                compressed = 1;
            }
        }
        unsigned char header[RESOURCE_HEADER_SIZE];
        if (!resource_pack_header(header, file.name.c_str(), payloadSize, size, compressed))
            return pack_error(progress, printable_name(file.path) + ": name longer than 256 characters", out, partial);
        // Tested before the entry is written. The sum is a long long, as written is, so it can
        // pass INT_MAX without overflowing.
        if (written + RESOURCE_HEADER_SIZE + payloadSize > INT_MAX)
            return pack_error(progress, archive + ": archive would pass 2 GiB", out, partial);
        if (fwrite(header, 1, RESOURCE_HEADER_SIZE, out) != RESOURCE_HEADER_SIZE ||
            fwrite(payload, 1, (size_t)payloadSize, out) != (size_t)payloadSize)
            return pack_error(progress, partial + ": write error", out, partial);
        written += RESOURCE_HEADER_SIZE + payloadSize;
        done += size;
        coded += compressed;
        progress_update(progress, i + 1, tree.files.size(), done);
    }
    FILE* closing = out;
    // No stream is handed to pack_error here: fclose ends a stream even when it reports an error,
    // and closing it again would be undefined.
    if (fflush(closing) != 0 || fclose(closing) != 0)
        return pack_error(progress, partial + ": write error", nullptr, partial);
    if (rename(partial.c_str(), archive.c_str()) != 0)
        return pack_error(progress, archive + ": " + strerror(errno), nullptr, partial);
    progress_end(progress);
    printf("%s: %zu entries (%d coded), %lld bytes from %lld\n", archive.c_str(), tree.files.size(), coded,
           written, done);
    if (dataFolder.empty())
        return 0;
    std::vector<std::string> shipped;
    std::string shipError;
    // The archive is in place by now, so a failure here ends with exit code 1 but names no partial
    // file and leaves the archive standing.
    if (!ship_beside(tree, root, archive, &shipped, shipError))
        return pack_error(progress, shipError, nullptr, "");
    std::string list;
    for (const std::string& name : shipped)
        list += (list.empty() ? "" : ", ") + printable_name(name);
    printf("ships: %s\n", list.c_str());
    // leftOut was listed before the shipping, so files that were shipped after all, such as
    // setup.cfg, are filtered out here.
    for (const std::string& name : leftOut)
        if (std::find(shipped.begin() + 1, shipped.end(), name) == shipped.end())
            printf("left out (outside %s/): %s\n", printable_name(dataFolder).c_str(), printable_name(name).c_str());
    return 0;
}

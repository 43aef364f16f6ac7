#include "fsys/mx_fsys.h"

#include "base/misc.h"
#include "fsys/ownfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const char kUnit[] = "mx_fsys";

// The second line of a "HUFF broken !" stop, after the entry's name.
static const char kHuffOverLimit[] = "over the limit of 256 MiB for one file";
static const char kHuffTooShort[] = "its coded data is too short for its size";
static const char kHuffDoesNotDecode[] = "its coded data does not decode to its size";

static const int kHeaderSize = RESOURCE_HEADER_SIZE;
static const int kMagic = 1638;
static const int kNameField = 257;
static const int kMatchBuffer = 1024;
static const int kMaxPath = 259;
static const int kCopyChunk = 1 << 16;

static int archiveOpen = 0;
static int closeRegistered = 0;
static ResourceEntry* directory = nullptr;    // newest (last in the file) first
static ResourceLock* locks = nullptr;         // newest first
static ResourceEntry** fileOrder = nullptr;   // the same entries for walks
static int entryCount = 0;
static int fileOrderCapacity = 0;
static int tempCounter = 0;                   // never reset: reopening keeps numbering
static char archivePath[4096] = "data.rs";
static char issueDir[4096] = ".";
static int treeOpen = 0;                      // the directory lists a DATA/ tree
static int archiveFd = -1;                    // data.rs, kept open for reads into memory
static long long archiveSize = 0;
static thread_local const char* refusal = "";  // why this thread's last read failed

static int read_le32(const unsigned char* p)
{
    return (int)((unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24);
}

static void write_le32(unsigned char* p, int value)
{
    for (int i = 0; i < 4; i++)
        p[i] = (unsigned char)((unsigned)value >> (8 * i));
}

int resource_pack_header(unsigned char* header, const char* name, int storedSize, int fileSize, int compressed)
{
    if (strlen(name) > (size_t)kNameField - 1)
        return 0;
    memset(header, 0, kHeaderSize);
    write_le32(header + RESOURCE_HEADER_MAGIC, kMagic);
    strcpy((char*)header + RESOURCE_HEADER_NAME, name);
    write_le32(header + RESOURCE_HEADER_STORED_SIZE, storedSize);
    write_le32(header + RESOURCE_HEADER_FILE_SIZE, fileSize);
    header[RESOURCE_HEADER_COMPRESSED] = (unsigned char)(compressed ? 1 : 0);
    return 1;
}

static void close_at_exit()
{
    resource_close();
}

// The directory is read through one large buffer: a header is taken from
// it when it lies inside, else the buffer is refilled from the header's
// offset (entries of article size share a refill by the dozen).
struct HeaderReader {
    FILE* file;
    unsigned char* buffer;
    long long start;       // archive offset of buffer[0]
    int length;            // bytes held
};

static const int kHeaderBuffer = 1 << 20;
static HeaderReader headerReader;       // released before any stop

static void header_reader_release()
{
    if (headerReader.file)
        fclose(headerReader.file);
    free(headerReader.buffer);
    headerReader = HeaderReader{};
}

// The 270 bytes at offset, or null when fewer are left (a partial header
// at the end is not an entry).
static const unsigned char* header_at(long long offset)
{
    HeaderReader& r = headerReader;
    if (offset >= r.start && offset + kHeaderSize <= r.start + r.length)
        return r.buffer + (offset - r.start);
    if (fseeko(r.file, (off_t)offset, SEEK_SET) != 0)
        return nullptr;
    r.start = offset;
    r.length = (int)fread(r.buffer, 1, kHeaderBuffer, r.file);
    return r.length >= kHeaderSize ? r.buffer : nullptr;
}

// A header the file cannot have been written with: stop before it is used.
[[noreturn]] static void broken_archive(int line)
{
    header_reader_release();
    fatal_error(line, kUnit, "Broken resource file !");
}

static ResourceEntry* entry_from_header(const unsigned char* header, long long position)
{
    if (read_le32(header + RESOURCE_HEADER_MAGIC) != kMagic)
        broken_archive(__LINE__);
    // The name must end inside its field; the stored size must move forward
    // (a negative one would revisit the same header for ever) and every
    // offset must stay a signed 32-bit value.
    if (!memchr(header + RESOURCE_HEADER_NAME, 0, kNameField))
        broken_archive(__LINE__);
    int storedSize = read_le32(header + RESOURCE_HEADER_STORED_SIZE);
    int fileSize = read_le32(header + RESOURCE_HEADER_FILE_SIZE);
    if (storedSize < 0 || fileSize < 0 || position > INT_MAX || position + storedSize > INT_MAX)
        broken_archive(__LINE__);

    ResourceEntry* entry = new ResourceEntry;
    entry->magic = kMagic;
    memcpy(entry->name, header + RESOURCE_HEADER_NAME, kNameField);
    entry->storedSize = storedSize;
    entry->fileSize = fileSize;
    entry->compressed = header[RESOURCE_HEADER_COMPRESSED];
    entry->dataOffset = (int)position;
    return entry;
}

// ---- The index: names folded once, the last entry of a name wins ----------

// The folded names sit together in one block, apart from the entries: a
// look-up in a large directory then touches two small arrays, not the
// entries scattered over the heap.
struct IndexSlot {
    unsigned hash;
    unsigned key;                   // offset of the folded name in indexKeys
    const ResourceEntry* entry;     // null: free
};

static IndexSlot* indexSlots = nullptr;
static unsigned indexMask = 0;
static std::string indexKeys;

// Look-ups ignore case and slash direction, nothing else.
static inline unsigned char fold(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 'a' + 'A');
    return c == '\\' ? '/' : c;
}

static unsigned folded_hash(const char* name)
{
    unsigned hash = 2166136261u;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        hash = (hash ^ fold(*p)) * 16777619u;
    return hash;
}

// key is folded already, name not.
static bool matches_key(const char* key, const char* name)
{
    const unsigned char* k = (const unsigned char*)key;
    const unsigned char* n = (const unsigned char*)name;
    while (*k && *k == fold(*n)) {
        k++;
        n++;
    }
    return !*k && !*n;
}

static IndexSlot* index_slot(const char* name, unsigned hash)
{
    for (unsigned i = hash & indexMask;; i = (i + 1) & indexMask) {
        IndexSlot& slot = indexSlots[i];
        if (!slot.entry || (slot.hash == hash && matches_key(indexKeys.data() + slot.key, name)))
            return &slot;
    }
}

static void build_index()
{
    unsigned size = 16;
    while (size < 2u * (unsigned)entryCount)
        size *= 2;
    indexSlots = new IndexSlot[size]();
    indexMask = size - 1;
    indexKeys.clear();
    for (int i = 0; i < entryCount; i++) {
        const ResourceEntry* entry = fileOrder[i];
        if (!entry->name[0])
            continue;
        unsigned hash = folded_hash(entry->name);
        IndexSlot* slot = index_slot(entry->name, hash);
        if (!slot->entry) {
            slot->hash = hash;
            slot->key = (unsigned)indexKeys.size();
            for (const unsigned char* p = (const unsigned char*)entry->name; *p; p++)
                indexKeys += (char)fold(*p);
            indexKeys += '\0';
        }
        slot->entry = entry;      // a later entry of the name replaces it
    }
}

static void free_index()
{
    delete[] indexSlots;
    indexSlots = nullptr;
    indexMask = 0;
    std::string().swap(indexKeys);
}

static void remember_in_file_order(ResourceEntry* entry)
{
    if (entryCount == fileOrderCapacity) {
        int capacity = fileOrderCapacity ? 2 * fileOrderCapacity : 64;
        ResourceEntry** grown = new ResourceEntry*[capacity];
        if (entryCount)
            memcpy(grown, fileOrder, sizeof *grown * (size_t)entryCount);
        delete[] fileOrder;
        fileOrder = grown;
        fileOrderCapacity = capacity;
    }
    fileOrder[entryCount++] = entry;
}

static void copy_path(char* destination, const char* source)
{
    if (strlen(source) >= sizeof archivePath)
        FATAL("Internal error !");
    strcpy(destination, source);
}

static void mark_open()
{
    archiveOpen = 1;
    if (!closeRegistered) {
        closeRegistered = 1;
        atexit(close_at_exit);
    }
}

static void add_entry(ResourceEntry* entry)
{
    entry->next = directory;
    directory = entry;
    remember_in_file_order(entry);
}

static void open_archive(const char* path)
{
    copy_path(archivePath, path);
    treeOpen = 0;
    mark_open();
    log_message("LOG: Initialising resource [%s]", archivePath);

    headerReader.file = fopen(archivePath, "rb");
    if (!headerReader.file)
        FATAL("Cannot open resource file !");
    // malloc: the program's new zero-fills, and the buffer is filled anyway.
    headerReader.buffer = (unsigned char*)malloc(kHeaderBuffer);
    if (!headerReader.buffer)
        FATAL("Out Of Memory !");
    long long offset = 0;
    while (const unsigned char* header = header_at(offset)) {
        ResourceEntry* entry = entry_from_header(header, offset + kHeaderSize);
        log_message("LOG: Adding: [%s] [%i %i %i] [%i]", entry->name, entry->storedSize,
                    entry->fileSize, entry->compressed, entry->dataOffset);
        add_entry(entry);
        offset = (long long)entry->dataOffset + entry->storedSize;
    }
    header_reader_release();
    build_index();
    // Reads into memory share one descriptor (pread: a forked child's reads
    // do not move the parent's offset).
    archiveFd = open(archivePath, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (archiveFd < 0 || fstat(archiveFd, &info) != 0)
        FATAL("Cannot open resource file !");
    archiveSize = (long long)info.st_size;
    log_message("LOG: Finished!");
}

// issueDir/name, or name itself when the issue is the working directory.
static std::string issue_path(const char* name)
{
    if (!strcmp(issueDir, "."))
        return name;
    std::string path = issueDir;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

struct TreeFile {
    std::string name;
    int size;
    bool operator<(const TreeFile& other) const { return name < other.name; }
};

// What the tree holds besides regular files and folders (links, FIFOs,
// devices, sockets), by folded name: never entries, but a name of one is
// refused with the reason instead of being read from the plain file beside.
static std::map<std::string, std::string> treeOthers;

static std::string folded(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = (char)fold((unsigned char)c);
    return key;
}

// Regular files below folder (relative to the issue folder) into files;
// links are not followed, so a tree cannot reach outside itself or loop.
static void list_tree(const std::string& folder, std::vector<TreeFile>& files)
{
    DIR* d = opendir(issue_path(folder.c_str()).c_str());
    if (!d)
        return;
    std::vector<std::string> subfolders;
    while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        std::string name = folder + "/" + e->d_name;
        struct stat info;
        if (lstat(issue_path(name.c_str()).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            subfolders.push_back(name);
        else if (S_ISREG(info.st_mode) && name.size() < (size_t)kNameField && info.st_size <= INT_MAX)
            files.push_back({name, (int)info.st_size});
        else if (!S_ISREG(info.st_mode))
            treeOthers[folded(name)] = name;
    }
    closedir(d);
    for (const std::string& sub : subfolders)
        list_tree(sub, files);
}

static void open_tree(const std::string& treeName)
{
    treeOpen = 1;
    mark_open();
    log_message("LOG: Initialising resource [%s]", issue_path(treeName.c_str()).c_str());
    std::vector<TreeFile> files;
    treeOthers.clear();
    list_tree(treeName, files);
    // Name order, so that of names equal but for case the last one wins, as
    // the later entry of an archive does.
    std::sort(files.begin(), files.end());
    for (const TreeFile& file : files) {
        ResourceEntry* entry = new ResourceEntry{};
        entry->magic = kMagic;
        memcpy(entry->name, file.name.c_str(), file.name.size() + 1);
        entry->storedSize = entry->fileSize = file.size;
        add_entry(entry);
    }
    build_index();
    log_message("LOG: Finished!");
}

void resource_open_file(const char* path)
{
    if (archiveOpen)
        return;
    copy_path(issueDir, ".");
    open_archive(path);
}

// The issue's DATA folder as it is spelt on disk ("" when there is none).
static std::string find_tree()
{
    std::string found;
    DIR* d = opendir(issueDir);
    if (!d)
        return found;
    while (dirent* e = readdir(d)) {
        if (compare_nocase(e->d_name, "DATA") || (!found.empty() && found == "DATA"))
            continue;
        struct stat info;
        if (lstat(issue_path(e->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            found = e->d_name;
    }
    closedir(d);
    return found;
}

void resource_open_issue(const char* dir, ResourceOrder order)
{
    if (archiveOpen)
        return;
    if (!dir || !dir[0])
        FATAL("Internal error !");
    copy_path(issueDir, dir);
    ownfile_sweep_stale();
    std::string archive = issue_path("data.rs");
    struct stat info;
    bool packed = stat(archive.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    std::string tree = order == RESOURCE_PACKED_ONLY ? "" : find_tree();
    bool useTree = !tree.empty() && (order == RESOURCE_TREE_FIRST || !packed);
    if (useTree)
        open_tree(tree);
    else
        open_archive(archive.c_str());
}

int resource_is_tree()
{
    return archiveOpen && treeOpen;
}

const char* resource_issue_dir()
{
    return issueDir;
}

void resource_open()
{
    resource_open_issue(".", RESOURCE_PACKED_FIRST);
}

static const ResourceEntry* find_entry(const char* name)
{
    if (strlen(name) > (size_t)kMatchBuffer - 1)
        FATAL("Internal error !");
    if (!name[0] || !indexSlots)
        return nullptr;
    return index_slot(name, folded_hash(name))->entry;
}

const ResourceEntry* resource_find(const char* name)
{
    resource_open();
    return find_entry(name);
}

void resource_walk(ResourceVisitor visit, void* context)
{
    resource_open();
    for (int i = 0; i < entryCount; i++)
        visit(fileOrder[i], context);
}

// One extraction in progress; a stop releases what it holds first, so a
// trapped stop leaks nothing. The archive is read through the descriptor
// its open keeps (pread), so many extractions open it once.
struct Extraction {
    int archive;         // the descriptor read from
    bool ownArchive;     // a tree's file, opened for this extraction
    long long offset;    // the next byte to read
    int target;
};

static Extraction no_extraction()
{
    return Extraction{-1, false, 0, -1};
}

static void extraction_release(Extraction& x)
{
    if (x.ownArchive && x.archive >= 0)
        close(x.archive);
    if (x.target >= 0)
        close(x.target);
    x = no_extraction();
}

[[noreturn]] static void extraction_stop(Extraction& x, int line, const char* message)
{
    extraction_release(x);
    fatal_error(line, kUnit, message);
}

// Up to count bytes from the reading position on; fewer only at the end of
// the file.
static long long extraction_read(Extraction& x, unsigned char* into, long long count)
{
    long long got = 0;
    while (got < count) {
        ssize_t n = pread(x.archive, into + got, (size_t)(count - got), (off_t)(x.offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            extraction_stop(x, __LINE__, "Read error !");
        if (n == 0)
            break;
        got += n;
    }
    x.offset += got;
    return got;
}

static void extraction_write(Extraction& x, const unsigned char* bytes, long long count)
{
    while (count > 0) {
        ssize_t n = write(x.target, bytes, (size_t)count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            extraction_stop(x, __LINE__, "Write error !");
        bytes += n;
        count -= n;
    }
}

// The copy buffer of stored entries and tree files, kept with the decoder's
// buffers: the program extracts one entry at a time.
static unsigned char copyChunk[kCopyChunk];

static void extract_stored(Extraction& x, const ResourceEntry* entry)
{
    for (long long left = entry->storedSize; left > 0;) {
        long long n = left < kCopyChunk ? left : kCopyChunk;
        if (extraction_read(x, copyChunk, n) != n)
            extraction_stop(x, __LINE__, "Read error !");
        extraction_write(x, copyChunk, n);
        left -= n;
    }
}

static int feed_read(void* context, unsigned char* into, int room)
{
    Extraction& x = *(Extraction*)context;
    if (extraction_read(x, into, room) != room)
        extraction_stop(x, __LINE__, "Read error !");
    return room;
}

static void feed_write(void* context, const unsigned char* bytes, int count)
{
    extraction_write(*(Extraction*)context, bytes, count);
}

// Decoded in chunks straight into the target: memory does not grow with
// the entry.
static void extract_compressed(Extraction& x, const ResourceEntry* entry)
{
    // Check what the archive can hold before decoding: data cut short at
    // the end is a read error, and no stream decodes to more than eight
    // bytes per code byte.
    if ((long long)entry->dataOffset + entry->storedSize > archiveSize)
        extraction_stop(x, __LINE__, "Read error !");
    if (entry->storedSize < 1024 || (long long)entry->fileSize > 8LL * (entry->storedSize - 1024)) {
        fatal_about(entry->name, kHuffTooShort);
        extraction_stop(x, __LINE__, "HUFF broken !");
    }
    HuffFeed feed = {feed_read, feed_write, &x};
    if (huff_decode_stream(&feed, entry->storedSize, entry->fileSize) != entry->fileSize) {
        fatal_about(entry->name, kHuffDoesNotDecode);
        extraction_stop(x, __LINE__, "HUFF broken !");
    }
}

// A tree's file is copied whole, whatever its size is by now.
static void extract_tree_file(Extraction& x)
{
    while (long long n = extraction_read(x, copyChunk, kCopyChunk))
        extraction_write(x, copyChunk, n);
}

void resource_extract_to(const ResourceEntry* entry, int fd)
{
    Extraction x = no_extraction();
    x.target = fd;
    if (treeOpen) {
        x.archive = open(issue_path(entry->name).c_str(), O_RDONLY | O_CLOEXEC);
        x.ownArchive = true;
        if (x.archive < 0)
            extraction_stop(x, __LINE__, "Cannot open resource file !");
    } else {
        x.archive = archiveFd;
        x.offset = entry->dataOffset;
    }
    // No file of an issue is that large: a bigger one is a bomb.
    if (!treeOpen && entry->fileSize > kResourceMaxFileSize) {
        fatal_about(entry->name, kHuffOverLimit);
        extraction_stop(x, __LINE__, "HUFF broken !");
    }
    if (treeOpen)
        extract_tree_file(x);
    else if (entry->compressed)
        extract_compressed(x, entry);
    else
        extract_stored(x, entry);
    // A failed close is a lost write (a full disk), not a success.
    x.target = -1;
    if (close(fd) != 0)
        extraction_stop(x, __LINE__, "Write error !");
    extraction_release(x);
}

void resource_extract(const ResourceEntry* entry, const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        FATAL("Cannot save temporary file !");
    resource_extract_to(entry, fd);
}

// The temporary file takes the requested name's extension; the name comes
// from data, so an "extension" holding a separator is dropped rather than
// letting it point outside the working directory.
static const char* temp_suffix(const char* name)
{
    const char* dot = strrchr(name, '.');
    if (!dot || strchr(dot, '/') || strchr(dot, '\\'))
        return "";
    return dot;
}

const char* resource_plain_name(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; p++) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

static std::string plain_path(const char* name)
{
    const char* base = resource_plain_name(name);
    const char* own = ownfile_path(base);
    struct stat info;
    if (strcmp(own, issue_path(base).c_str()) && lstat(own, &info) == 0)
        return own;
    return issue_path(base);
}

// Where a link at path leads: inside the issue folder, outside it, or nowhere.
enum LinkTarget { LINK_INSIDE, LINK_OUTSIDE, LINK_DANGLING };

static LinkTarget link_target(const char* path)
{
    char* target = realpath(path, nullptr);
    if (!target)
        return LINK_DANGLING;
    char* issue = realpath(issueDir, nullptr);
    bool inside = false;
    if (issue) {
        size_t length = strlen(issue);
        inside = !strncmp(target, issue, length) && (target[length] == '/' || !strcmp(issue, "/"));
    }
    free(target);
    free(issue);
    return inside ? LINK_INSIDE : LINK_OUTSIDE;
}

// Where a name that is no entry is read: the plain file beside, unless the
// tree holds something at that name that is refused (a FIFO, a device, a
// socket, a link out of the issue); a link inside is not followed, as the
// tree follows none.
static std::string unlisted_path(const char* name)
{
    if (treeOpen) {
        auto other = treeOthers.find(folded(name));
        if (other != treeOthers.end()) {
            std::string path = issue_path(other->second.c_str());
            struct stat info;
            if (lstat(path.c_str(), &info) == 0 && (!S_ISLNK(info.st_mode) || link_target(path.c_str()) == LINK_OUTSIDE))
                return path;
        }
    }
    return plain_path(name);
}

static ResourceLock* push_lock(const char* path, int temporary)
{
    ResourceLock* lock = new ResourceLock;
    strcpy(lock->path, path);
    lock->temporary = temporary;
    lock->ownerPid = (long)getpid();
    lock->next = locks;
    locks = lock;
    return lock;
}

ResourceLock* resource_lock(const char* name)
{
    if (!name)
        FATAL("Internal error !");
    resource_open();
    const ResourceEntry* entry = find_entry(name);
    // A tree's file is read in place; anything else not held is the plain
    // file beside the issue (or among the own files of a read-only one).
    if (!entry || treeOpen) {
        std::string path = entry ? issue_path(entry->name) : unlisted_path(name);
        if (path.size() > (size_t)kMaxPath)
            FATAL("Internal error !");
        return push_lock(path.c_str(), 0);
    }
    // Extractions go to the private folder: a name planted in the issue
    // folder is never written through.
    const char* privateDir = ownfile_private_dir();
    if (!privateDir)
        FATAL("Cannot save temporary file !");
    std::string path = std::string(privateDir) + "/tmp_" + std::to_string(tempCounter) + temp_suffix(name);
    if (path.size() > (size_t)kMaxPath)
        FATAL("Internal error !");
    tempCounter++;
    ResourceLock* lock = push_lock(path.c_str(), 1);
    resource_extract(entry, lock->path);
    return lock;
}

// unlink, not remove: a directory that stood in the way of an extraction is
// not ours to delete. A child of a fork (magtool's checks) inherits the
// parent's locks, whose files the parent still reads.
static void remove_temporary(const ResourceLock* lock)
{
    if (lock->temporary && lock->ownerPid == (long)getpid() && unlink(lock->path) != 0)
        log_message("WARNING: Cannot remove [%s] [error=%i]", lock->path, errno);
}

void resource_unlock(const char* path)
{
    if (!archiveOpen)
        FATAL("Resource closed !");
    for (ResourceLock** link = &locks; *link; link = &(*link)->next) {
        ResourceLock* lock = *link;
        if (strcmp(lock->path, path))
            continue;
        *link = lock->next;
        remove_temporary(lock);
        delete lock;
        return;
    }
    log_message("WARNING: Tried to unlock [%s] --> but its not locked!", path);
}

void resource_close()
{
    if (!archiveOpen)
        return;
    archiveOpen = 0;
    while (directory) {
        ResourceEntry* next = directory->next;
        delete directory;
        directory = next;
    }
    free_index();
    treeOthers.clear();
    delete[] fileOrder;
    fileOrder = nullptr;
    entryCount = 0;
    fileOrderCapacity = 0;
    while (locks) {
        ResourceLock* next = locks->next;
        remove_temporary(locks);
        delete locks;
        locks = next;
    }
    if (archiveFd >= 0)
        close(archiveFd);
    archiveFd = -1;
    archiveSize = 0;
    ownfile_close();
}

// ---- Reads into memory --------------------------------------------------------

int resource_extraction_count()
{
    return tempCounter;
}

const char* resource_refusal()
{
    return refusal;
}

static int refuse(const char* reason)
{
    refusal = reason;
    return -1;
}

static const char* kind_refusal(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    if (S_ISDIR(mode))
        return "is a folder, not a regular file";
    return "is not a regular file";
}

// Opens a file for reading: never blocks (a FIFO or a device is opened
// non-blocking and then refused) and accepts only a regular file. An issue
// file follows a link only to a target inside the issue folder; a file a
// person names (anyLink) follows any. -1 with the refusal set otherwise.
static int open_regular_file(const char* path, bool anyLink)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | (anyLink ? 0 : O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP && !anyLink) {
        LinkTarget target = link_target(path);
        if (target == LINK_OUTSIDE)
            return refuse("is a link outside the issue");
        if (target == LINK_DANGLING)
            return refuse("missing");
        fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    struct stat info;
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return refuse("missing");
    if (fd < 0)   // a socket cannot be opened at all
        return refuse(stat(path, &info) == 0 && !S_ISREG(info.st_mode) ? kind_refusal(info.st_mode) : "cannot be read");
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const char* reason = fstat(fd, &info) == 0 ? kind_refusal(info.st_mode) : "cannot be read";
        close(fd);
        return refuse(reason);
    }
    return fd;
}

static int open_issue_file(const char* path)
{
    return open_regular_file(path, false);
}

// Buffers of a read in progress: a stop frees them first.
struct MemoryRead {
    unsigned char* stream;
    unsigned char* bytes;
};

[[noreturn]] static void memory_read_stop(MemoryRead& r, int line, const char* message)
{
    free(r.stream);
    free(r.bytes);
    r = MemoryRead{};
    fatal_error(line, kUnit, message);
}

static bool read_at(int fd, unsigned char* into, long long count, long long offset)
{
    while (count > 0) {
        ssize_t n = pread(fd, into, (size_t)std::min(count, (long long)1 << 30), (off_t)offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        count -= n;
        offset += n;
    }
    return true;
}

static unsigned char* allocate_bytes(MemoryRead& r, long long size)
{
    // malloc: the program's new zero-fills, and every byte is written anyway.
    unsigned char* block = (unsigned char*)malloc((size_t)size + 1);
    if (!block)
        memory_read_stop(r, __LINE__, "Out Of Memory !");
    return block;
}

// An archive entry, checked as an extraction checks it.
static void read_entry(const ResourceEntry* entry, ResourceData* data)
{
    MemoryRead r{};
    if (entry->fileSize > kResourceMaxFileSize || entry->storedSize > kResourceMaxFileSize) {
        fatal_about(entry->name, kHuffOverLimit);
        memory_read_stop(r, __LINE__, "HUFF broken !");
    }
    if ((long long)entry->dataOffset + entry->storedSize > archiveSize)
        memory_read_stop(r, __LINE__, "Read error !");
    if (!entry->compressed) {
        r.bytes = allocate_bytes(r, entry->storedSize);
        if (!read_at(archiveFd, r.bytes, entry->storedSize, entry->dataOffset))
            memory_read_stop(r, __LINE__, "Read error !");
        r.bytes[entry->storedSize] = 0;
        *data = ResourceData{r.bytes, entry->storedSize};
        return;
    }
    if (entry->storedSize < 1024 || (long long)entry->fileSize > 8LL * (entry->storedSize - 1024)) {
        fatal_about(entry->name, kHuffTooShort);
        memory_read_stop(r, __LINE__, "HUFF broken !");
    }
    r.stream = allocate_bytes(r, entry->storedSize);
    if (!read_at(archiveFd, r.stream, entry->storedSize, entry->dataOffset))
        memory_read_stop(r, __LINE__, "Read error !");
    r.bytes = allocate_bytes(r, entry->fileSize);
    if (huff_decode(r.stream, entry->storedSize, r.bytes, entry->fileSize) != entry->fileSize) {
        fatal_about(entry->name, kHuffDoesNotDecode);
        memory_read_stop(r, __LINE__, "HUFF broken !");
    }
    free(r.stream);
    r.bytes[entry->fileSize] = 0;
    *data = ResourceData{r.bytes, entry->fileSize};
}

// A plain or tree file whole, whatever its size is by now.
static int read_open_file(int fd, ResourceData* data)
{
    struct stat info;
    long long capacity = fstat(fd, &info) == 0 ? (long long)info.st_size : 0;
    long long size = 0;
    unsigned char* bytes = nullptr;
    const char* failure = nullptr;
    for (;;) {
        if (capacity > kResourceMaxFileSize) {
            failure = "is larger than 256 MiB";
            break;
        }
        unsigned char* grown = (unsigned char*)realloc(bytes, (size_t)capacity + 1);
        if (!grown) {
            free(bytes);
            close(fd);
            FATAL("Out Of Memory !");
        }
        bytes = grown;
        // The last byte of room is the probe for a file that grew.
        ssize_t n = read(fd, bytes + size, (size_t)(capacity + 1 - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = "cannot be read";
            break;
        }
        if (n == 0)
            break;
        size += n;
        if (size > capacity)
            capacity = std::max(2 * capacity, 4096LL);
    }
    close(fd);
    if (failure) {
        free(bytes);
        refuse(failure);
        return 0;
    }
    bytes[size] = 0;
    *data = ResourceData{bytes, (long)size};
    return 1;
}

int resource_read(const char* name, ResourceData* data)
{
    *data = ResourceData{};
    refusal = "";
    if (!name)
        FATAL("Internal error !");
    resource_open();
    const ResourceEntry* entry = find_entry(name);
    if (entry && !treeOpen) {
        read_entry(entry, data);
        return 1;
    }
    std::string path = entry ? issue_path(entry->name) : unlisted_path(name);
    int fd = open_issue_file(path.c_str());
    return fd < 0 ? 0 : read_open_file(fd, data);
}

int resource_readable(const char* name)
{
    refusal = "";
    if (!name)
        FATAL("Internal error !");
    resource_open();
    const ResourceEntry* entry = find_entry(name);
    if (entry && !treeOpen)
        return 1;
    std::string path = entry ? issue_path(entry->name) : unlisted_path(name);
    int fd = open_issue_file(path.c_str());
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}

void resource_data_free(ResourceData* data)
{
    free(data->bytes);
    *data = ResourceData{};
}

FILE* resource_fopen(const ResourceLock* lock)
{
    if (lock->temporary) {
        refusal = "";
        return fopen(lock->path, "rb");
    }
    return resource_fopen_path(lock->path);
}

FILE* resource_fopen_path(const char* path)
{
    refusal = "";
    int fd = open_issue_file(path);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

int resource_read_named(const char* path, ResourceData* data)
{
    *data = ResourceData{};
    refusal = "";
    int fd = open_regular_file(path, true);
    return fd < 0 ? 0 : read_open_file(fd, data);
}

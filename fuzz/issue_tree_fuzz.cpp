// An unpacked issue as a stranger may hand it over: the input describes a
// scratch issue folder of files, symbolic links (to files of the issue, to
// files outside it, to devices, dangling), FIFOs and folders, both in the
// DATA tree and beside it, under names of arbitrary bytes. The tree is
// opened as the reader opens it and every name is read the ways the reader
// reads: by the tree, by the plain-file fallback, through a lock. Nothing
// may crash, hang (a FIFO or a device never blocks) or read outside the
// issue.
#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "fuzz/fuzz_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

enum { RECORDS_MAX = 12, NAME_MAX_BYTES = 24, DATA_MAX_BYTES = 64 };

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int byte() { return at < size ? data[at++] : 0; }
    std::string bytes(size_t count)
    {
        std::string s;
        while (count-- && at < size)
            s += (char)data[at++];
        return s;
    }
};

// A relative path of the input's bytes that stays inside the issue: no
// empty, "." or ".." component, no NUL.
std::string safe_name(const std::string& raw)
{
    std::string name, part;
    for (size_t i = 0; i <= raw.size(); i++) {
        char c = i < raw.size() ? raw[i] : '/';
        if (c == '/') {
            if (!part.empty() && part != "." && part != "..")
                name += (name.empty() ? "" : "/") + part;
            part.clear();
        } else {
            part += c ? c : '_';
        }
    }
    return name.empty() ? "x" : name;
}

void make_parents(const std::string& path)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

// A new file; nothing when the name is taken already (by a FIFO too: the
// harness must not block either).
void make_file(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

// Where a link of the issue may lead.
std::string link_target(Input& in, const std::string& text)
{
    switch (in.byte() % 6) {
    case 0: return text;                           // as the input says: relative, anywhere
    case 1: return "/etc/passwd";                  // outside, readable
    case 2: return "../../outside.txt";            // outside, beside the issue
    case 3: return "/dev/zero";                    // a device that never ends
    case 4: return "fifo";                         // a FIFO of the issue's
    default: return "../arts/" + safe_name(text);  // another file of the tree
    }
}

// Builds the scratch issue; returns the DATA names and plain names to read.
std::vector<std::string> build_issue(Input& in)
{
    std::vector<std::string> names = {"DATA/fifo", "fifo", "DATA/arts/index.art"};
    std::filesystem::create_directories("issue/DATA/arts");
    mkfifo("issue/DATA/fifo", 0600);
    mkfifo("issue/fifo", 0600);
    for (int record = 0; record < RECORDS_MAX && in.at < in.size; record++) {
        int kind = in.byte();
        bool inTree = (kind & 0x80) == 0;
        std::string name = safe_name(in.bytes((size_t)(in.byte() % NAME_MAX_BYTES)));
        std::string text = in.bytes((size_t)(in.byte() % DATA_MAX_BYTES));
        std::string path = (inTree ? "issue/DATA/" : "issue/") + name;
        make_parents(path);
        switch (kind % 4) {
        case 0: make_file(path, text); break;
        case 1: symlink(link_target(in, text).c_str(), path.c_str()); break;
        case 2: mkfifo(path.c_str(), 0600); break;
        default: mkdir(path.c_str(), 0755); break;
        }
        names.push_back(inTree ? "DATA/" + name : name);
        // The reader asks for names in either slash direction and any case.
        std::string asked = names.back();
        for (char& c : asked)
            c = c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
        names.push_back(asked);
    }
    return names;
}

void read_name(const char* name)
{
    ResourceData data = {};
    if (resource_read(name, &data)) {
        volatile unsigned char sink = data.size ? data.bytes[data.size - 1] : 0;
        (void)sink;
    }
    resource_data_free(&data);
    ResourceLock* lock = resource_lock(name);
    if (FILE* f = resource_fopen(lock)) {
        char buffer[256];
        while (fread(buffer, 1, sizeof buffer, f) > 0) {
        }
        fclose(f);
    }
    resource_unlock(lock->path);
}

void read_entry(const ResourceEntry* entry, void*)
{
    read_name(entry->name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_harness::enter("issue_tree_fuzz");
    fuzz_harness::trap_fatal_stops();
    fuzz_harness::write_file("outside.txt", "outside the issue", 17);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::error_code ignored;
    std::filesystem::remove_all("issue", ignored);   // never follows a link
    Input in = {data, size};
    std::vector<std::string> names = build_issue(in);
    try {
        resource_open_issue("issue", RESOURCE_PACKED_FIRST);
        resource_walk(read_entry, nullptr);
        for (const std::string& name : names)
            read_name(name.c_str());
    } catch (const fuzz_harness::FatalStop&) {
    }
    resource_close();
    return 0;
}

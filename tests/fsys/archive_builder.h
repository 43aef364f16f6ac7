// Test helpers: data.rs images built byte by byte, files, and a child
// process runner for fatal stops.
#pragma once

#include "fsys/mx_fsys.h"
#include "../support/archive.h"
#include "../support/child.h"
#include "../support/env.h"
#include "../support/fatal.h"
#include "../support/files.h"
#include "../support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace archive_test {

inline std::string le32(int value)
{
    return support::archive_le32(value);
}

// One 270-byte header as the archive stores it.
inline std::string header(const std::string& name, int storedSize, int fileSize, int compressed,
                          int magic = 1638)
{
    return support::archive_header(name, storedSize, fileSize, compressed, magic);
}

inline std::string huff(const std::string& data)
{
    std::vector<unsigned char> out((size_t)huff_encode_bound((int)data.size()));
    int n = huff_encode((const unsigned char*)data.data(), out.data(), (int)data.size());
    return std::string((const char*)out.data(), (size_t)n);
}

inline std::string stored_entry(const std::string& name, const std::string& data)
{
    return header(name, (int)data.size(), (int)data.size(), 0) + data;
}

inline std::string compressed_entry(const std::string& name, const std::string& data)
{
    std::string code = huff(data);
    return header(name, (int)code.size(), (int)data.size(), 1) + code;
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(support::write_file(path, bytes)) << path;
}

inline std::string read_file(const std::string& path)
{
    return support::read_text(path, "<missing>");
}

using support::file_exists;

// Locks name, reads what the lock's path holds, unlocks.
inline std::string read_locked(const char* name)
{
    ResourceLock* lock = resource_lock(name);
    std::string path = lock->path;
    std::string bytes = read_file(path);
    resource_unlock(path.c_str());
    return bytes;
}

// Names in dir that start with prefix.
inline std::vector<std::string> files_with_prefix(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!strncmp(e->d_name, prefix.c_str(), prefix.size()))
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

using support::ChildResult;
using support::run_child;

// The fatal text with its line number replaced by "#", so a case names the
// exact message without pinning a source line.
inline std::string without_line(const std::string& text)
{
    support::FatalView view;
    view.head = true;
    view.unit = true;
    view.line = "#";
    return support::fatal_part(text, view);
}

inline std::string fatal_text(const std::string& message)
{
    return "\a\n PROGRAM: -- ERROR: at mx_fsys # : " + message + " ";
}

// A private working directory for one test; the previous one comes back at
// the end, and the archive is closed first so nothing is removed elsewhere.
// The reader's private folders are made in its "runtime" folder, so a test
// sees what a run leaves behind.
struct TempDir : support::TempDir {
    TempDir()
        : support::TempDir("orvane_fsys"), runtime_(make_runtime(path())), tmp_("TMPDIR", runtime_.c_str()),
          xdg_("XDG_RUNTIME_DIR", nullptr)
    {
    }
    ~TempDir() { resource_close(); }
    // The private folders of runs in runtime/ (none once every run has ended).
    std::vector<std::string> private_folders() const { return files_with_prefix(runtime_, "orvane-"); }
    const std::string& runtime() const { return runtime_; }

private:
    static std::string make_runtime(const std::string& dir)
    {
        mkdir((dir + "/runtime").c_str(), 0700);
        return dir + "/runtime";
    }
    std::string runtime_;
    support::ScopedEnv tmp_, xdg_;
};

} // namespace archive_test

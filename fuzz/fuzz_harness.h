// The harness every fuzz target shares. Fatal stops (the documented answer
// to bad input) become a thrown FatalStop that carries the printed text;
// targets that read through the archive layer, which resolves names in the
// working directory, run in a scratch folder of their own (so give corpora as
// absolute paths), removed at exit.
#pragma once

#include "base/misc.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fuzz_harness {

struct FatalStop : std::runtime_error {
    explicit FatalStop(const char* text) : std::runtime_error(text) {}
};

[[noreturn]] inline void throw_stop(const char* text)
{
    throw FatalStop(text);
}

// Fatal stops throw FatalStop from now on.
inline void trap_fatal_stops()
{
    fatal_set_trap(throw_stop);
}

inline std::string& folder()
{
    static std::string path;
    return path;
}

inline void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

// Removes what earlier runs left in /tmp under prefix followed by their
// process id, when that process is gone (a sanitizer's abort skips the
// exit handlers that would have removed it).
inline void remove_stale(const std::string& prefix)
{
    DIR* tmp = opendir("/tmp");
    if (!tmp)
        return;
    while (dirent* e = readdir(tmp)) {
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        char* end = nullptr;
        long pid = strtol(e->d_name + prefix.size(), &end, 10);
        if (end == e->d_name + prefix.size() || pid <= 0 || pid == (long)getpid())
            continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(std::string("/tmp/") + e->d_name, ignored);
    }
    closedir(tmp);
}

// Creates /tmp/orvane_NAME_PID_XXXXXX and makes it the working directory,
// after removing the folders of earlier runs of NAME that ended without
// removing theirs.
inline void enter(const char* name)
{
    std::string prefix = std::string("orvane_") + name + "_";
    remove_stale(prefix);
    std::string pattern = "/tmp/" + prefix + std::to_string(getpid()) + "_XXXXXX";
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0)
        abort();
    folder() = pattern;
    atexit(remove_folder);
}

// The whole file written, or the run aborts.
inline void write_file(const char* name, const void* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

// The least an article needs in the working folder: an empty data.rs (every
// DATA/... name is then the plain file of its last component) and fixed.fnt,
// a bitmap font of 256 glyphs with varied bits.
inline void write_article_issue()
{
    write_file("data.rs", nullptr, 0);
    unsigned char glyphs[4096];
    for (int i = 0; i < 4096; i++)
        glyphs[i] = (unsigned char)(i * 37);
    write_file("fixed.fnt", glyphs, sizeof glyphs);
}

} // namespace fuzz_harness

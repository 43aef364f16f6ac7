// Shared harness of the fuzz targets that read through the archive layer,
// which resolves names in the working directory: each runs in a scratch
// folder of its own (so give corpora as absolute paths), removed at exit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz_scratch {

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

// Creates /tmp/orvane_NAME_XXXXXX and makes it the working directory.
inline void enter(const char* name)
{
    std::string pattern = std::string("/tmp/orvane_") + name + "_XXXXXX";
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0)
        abort();
    folder() = pattern;
    atexit(remove_folder);
}

inline void write_file(const char* name, const void* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

} // namespace fuzz_scratch

// Test support: whole files written and read back in one call.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace support {

using Bytes = std::vector<unsigned char>;

// False when the file cannot be written.
inline bool write_file(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

inline bool write_file(const std::string& path, const std::string& bytes)
{
    return write_file(path, bytes.data(), bytes.size());
}

inline bool write_file(const std::string& path, const Bytes& bytes)
{
    return write_file(path, bytes.data(), bytes.size());
}

// The same, for a test that cannot go on without the file: one that cannot
// be written fails the test.
inline void put_file(const std::string& path, const std::string& bytes)
{
    if (!write_file(path, bytes))
        ADD_FAILURE() << "cannot write " << path;
}

// The file's bytes; empty when it cannot be read.
inline Bytes read_bytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

// The file as a string; missing when it cannot be read.
inline std::string read_text(const std::string& path, const std::string& missing = "")
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return missing;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

inline bool file_exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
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

}  // namespace support

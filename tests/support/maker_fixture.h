// What the maker tests share: magtool run in a fresh working folder, and
// files of little-endian 32-bit values.
#pragma once

#include "support/archive.h"
#include "support/temp_dir.h"
#include "support/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace makers {

inline std::string magtool()
{
    return std::string(ORVANE_BINARY_DIR) + "/magtool";
}

// Runs "magtool ARGS" in the working directory.
inline support::ToolRun magtool_run(const std::string& args)
{
    return support::run_tool(magtool() + " " + args);
}

inline std::string ints_bytes(const std::vector<int>& values)
{
    std::string bytes;
    for (int v : values)
        bytes += support::archive_le32(v);
    return bytes;
}

// The little-endian values of a file (a trailing partial value is dropped).
inline std::vector<int> file_ints(const std::string& path)
{
    support::Bytes bytes = support::read_bytes(path);
    std::vector<int> values;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        values.push_back((int)((uint32_t)bytes[i] | (uint32_t)bytes[i + 1] << 8 | (uint32_t)bytes[i + 2] << 16 |
                               (uint32_t)bytes[i + 3] << 24));
    return values;
}

// A maker's folder: a fresh working directory for one test.
struct MakerDir : support::TempDir {
    MakerDir() : support::TempDir("maker") {}
};

}  // namespace makers

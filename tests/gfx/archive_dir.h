// A temporary working directory with its own data.rs for tests of the
// front ends that resolve DATA/... names; the previous directory is restored.
#pragma once

#include "app/misc.h"
#include "../support/fatal.h"
#include "fsys/mx_fsys.h"
#include "gfx/picture_fixtures.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fixtures {

using support::FatalStop;
using support::throwing_trap;

// Runs body with fatal stops trapped; returns the stop's text ("" if none).
template <typename Body> std::string fatal_text(Body body)
{
    return support::trapped_fatal_text(body);
}

class ArchiveDir {
public:
    // entries: archived DATA/... names and their stored contents.
    explicit ArchiveDir(const std::vector<std::pair<std::string, Bytes>>& entries = {})
    {
        char name[] = "/tmp/gfx_archive_XXXXXX";
        path_ = mkdtemp(name);
        char cwd[4096];
        previous_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
        Bytes archive;
        for (const auto& e : entries) {
            Bytes header(270, 0);
            header[0] = 1638 & 0xFF;
            header[1] = 1638 >> 8;
            memcpy(header.data() + 4, e.first.c_str(), e.first.size());
            for (int i = 0; i < 4; i++) {
                header[261 + i] = (uint8_t)(e.second.size() >> (8 * i));
                header[265 + i] = (uint8_t)(e.second.size() >> (8 * i));
            }
            archive.insert(archive.end(), header.begin(), header.end());
            archive.insert(archive.end(), e.second.begin(), e.second.end());
        }
        write_file(path_ + "/data.rs", archive);
        if (chdir(path_.c_str()) != 0)
            abort();
    }
    ~ArchiveDir()
    {
        resource_close();
        if (chdir(previous_.c_str()) != 0)
            abort();
        system(("rm -rf '" + path_ + "'").c_str());
    }
    // A plain file in the working directory.
    void put(const std::string& name, const Bytes& data) const { write_file(path_ + "/" + name, data); }
    const std::string& path() const { return path_; }

private:
    std::string path_, previous_;
};

} // namespace fixtures

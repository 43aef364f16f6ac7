// Test support: a temporary working directory with its own data.rs for tests
// of the front ends that resolve DATA/... names; the previous directory is restored.
#pragma once

#include "base/misc.h"
#include "support/archive.h"
#include "support/fatal.h"
#include "support/temp_dir.h"
#include "fsys/mx_fsys.h"
#include "support/picture_fixtures.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fixtures {

using support::FatalStop;
using support::throwing_trap;
using support::trapped_fatal_text;

class ArchiveDir : public support::TempDir {
public:
    // entries: archived DATA/... names and their stored contents.
    explicit ArchiveDir(const std::vector<std::pair<std::string, Bytes>>& entries = {})
        : support::TempDir("gfx_archive")
    {
        std::string archive;
        for (const auto& e : entries)
            archive += support::archive_stored(e.first, e.second);
        write_file(path() + "/data.rs", Bytes(archive.begin(), archive.end()));
    }
    // The archive closes before the directory goes.
    ~ArchiveDir() { resource_close(); }
    // A plain file in the working directory.
    void put(const std::string& name, const Bytes& data) const { write_file(path() + "/" + name, data); }
};

} // namespace fixtures

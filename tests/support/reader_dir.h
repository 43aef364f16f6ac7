// Test support: a private working directory for one test of the archive
// layer, whose runs make their private folders in its "runtime" folder (so
// a test sees what a run leaves behind). The archive is closed before the
// previous working directory comes back.
#pragma once

#include "fsys/mx_fsys.h"
#include "support/env.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace support {

struct ReaderDir : TempDir {
    ReaderDir()
        : TempDir("orvane_fsys"), runtime_(make_runtime(path())), tmp_("TMPDIR", runtime_.c_str()),
          xdg_("XDG_RUNTIME_DIR", nullptr)
    {
    }
    ~ReaderDir() { resource_close(); }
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
    ScopedEnv tmp_, xdg_;
};

}  // namespace support

// Test support: a fresh temporary directory made the working directory (the
// archive reads data.rs from there); the previous one comes back and the
// directory is removed on destruction.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace support {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orvane_test")
    {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        path_ = pattern;
        std::error_code error;
        previous_ = std::filesystem::current_path(error).string();
        if (error || chdir(path_.c_str()) != 0)
            abort();
    }
    ~TempDir()
    {
        if (chdir(previous_.c_str()) != 0)
            abort();
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    const std::string& previous() const { return previous_; }

private:
    std::string path_;
    std::string previous_;
};

}  // namespace support

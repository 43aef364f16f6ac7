// Test support: a fresh temporary directory, by default made the working
// directory (the archive reads data.rs from there); the previous one comes
// back and the directory is removed on destruction. TempDir::Cwd::Stay leaves the
// working directory alone, for tests that only name files inside it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace support {

class TempDir {
public:
    enum class Cwd { Enter, Stay };

    explicit TempDir(const std::string& prefix = "orvane_test", Cwd cwd = Cwd::Enter)
        : entered_(cwd == Cwd::Enter)
    {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        path_ = pattern;
        if (!entered_)
            return;
        std::error_code error;
        previous_ = std::filesystem::current_path(error).string();
        if (error || chdir(path_.c_str()) != 0)
            abort();
    }
    ~TempDir()
    {
        if (entered_ && chdir(previous_.c_str()) != 0)
            abort();
        remove();
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    const std::string& previous() const { return previous_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Removes the directory now (the destructor then has nothing left to do);
    // false when something in it could not be removed.
    bool remove()
    {
        if (removed_)
            return true;
        if (entered_ && chdir(previous_.c_str()) != 0)
            return false;
        entered_ = false;
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        removed_ = !error;
        return removed_;
    }

private:
    std::string path_;
    std::string previous_;
    bool entered_;
    bool removed_ = false;
};

}  // namespace support

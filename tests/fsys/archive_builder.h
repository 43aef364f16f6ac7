// Test helpers: data.rs images built byte by byte, files, and a child
// process runner for fatal stops.
#pragma once

#include "fsys/mx_fsys.h"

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
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[i] = (char)((unsigned)value >> (8 * i));
    return s;
}

// One 270-byte header as the archive stores it.
inline std::string header(const std::string& name, int storedSize, int fileSize, int compressed,
                          int magic = 1638)
{
    std::string h = le32(magic);
    std::string field(257, '\0');
    memcpy(&field[0], name.data(), name.size() < 257 ? name.size() : 257);
    h += field + le32(storedSize) + le32(fileSize) + std::string(1, (char)compressed);
    return h;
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
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::string read_file(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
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

struct ChildResult {
    std::string out;
    int status;      // exit status, -1 when killed by a signal
};

// Runs body in a child process; collects its standard output and status.
template <class Body>
ChildResult run_child(Body body)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        body();
        fflush(stdout);
        _exit(99);
    }
    close(ends[1]);
    ChildResult result;
    char buffer[512];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, (size_t)n);
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The fatal text with its line number replaced by "#", so a case names the
// exact message without pinning a source line.
inline std::string without_line(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (isdigit((unsigned char)text[i]) && i > 0 && text[i - 1] == ' ') {
            while (i < text.size() && isdigit((unsigned char)text[i]))
                i++;
            out += '#';
        }
        if (i < text.size())
            out += text[i];
    }
    return out;
}

inline std::string fatal_text(const std::string& message)
{
    return "\a\n PROGRAM: -- ERROR: at mx_fsys # : " + message + " ";
}

// A private working directory for one test; the previous one comes back at
// the end, and the archive is closed first so nothing is removed elsewhere.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/orvane_fsys_XXXXXX";
        path_ = mkdtemp(pattern);
        char* cwd = getcwd(nullptr, 0);
        previous_ = cwd;
        free(cwd);
        EXPECT_EQ(chdir(path_.c_str()), 0);
    }
    ~TempDir()
    {
        resource_close();
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        std::string command = "rm -rf '" + path_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

} // namespace archive_test

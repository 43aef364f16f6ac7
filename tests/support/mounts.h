// Test support: file systems that refuse writes, for one child process. Call
// these in a child: root, who may write anywhere, gets mounts in a mount
// namespace of its own; anyone else a folder mode of 0555, which
// make_writable_again (in the parent) undoes.
#pragma once

#include "support/temp_dir.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

namespace support {

// A mount namespace of this process's own (root only); false without one.
inline bool make_private_mounts()
{
    return geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// False when the folder could not be made read-only here.
inline bool make_read_only(const std::string& folder)
{
    if (geteuid() != 0)
        return chmod(folder.c_str(), 0555) == 0 && access(folder.c_str(), W_OK) != 0;
    return make_private_mounts() && mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 &&
           access(folder.c_str(), W_OK) != 0;
}

inline void make_writable_again(const std::string& folder)
{
    chmod(folder.c_str(), 0755);
}

// Whether make_read_only works here (root without the right to mount, in a
// container, cannot): tried on a folder of its own in a child.
inline bool read_only_possible()
{
    TempDir folder("orvane_read_only", TempDir::Cwd::Stay);
    pid_t pid = fork();
    if (pid == 0)
        _exit(make_read_only(folder.path()) ? 0 : 1);
    int status = 0;
    bool possible = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    make_writable_again(folder.path());
    return possible;
}

}  // namespace support

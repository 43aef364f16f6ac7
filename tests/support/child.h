// Test support: bodies run in a child process, so a fatal stop (which ends
// the process) or process-wide state stays out of the test program.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace support {

// Runs body in a child process and returns its raw wait status (for
// WIFSIGNALED and friends). A body that returns ends the child with fallback.
template <class Body>
int child_wait_status(Body body, int fallback = 99)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        fflush(stdout);
        _exit(fallback);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

// Exit status of a wait status; -1 when the child was killed by a signal.
inline int exit_code(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's standard output and exit status (-1 when killed by a signal).
struct ChildResult {
    std::string out;
    int status = -1;
};

// Runs body in a child process with its standard output collected; a body
// that returns ends the child with status 99.
template <class Body>
ChildResult run_child(Body body)
{
    ChildResult result;
    int ends[2];
    if (pipe(ends) != 0) {
        result.out = "pipe failed";
        return result;
    }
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
    char buffer[512];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, (size_t)n);
    close(ends[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.status = exit_code(status);
    return result;
}

// What a child process printed while running body (a fatal stop ends it).
template <class Body>
std::string child_stdout(Body body)
{
    return run_child(body).out;
}

// A child's exit status (-1 when killed by a signal) and its peak resident
// memory, as the kernel counted it.
struct MeasuredChild {
    int status = -1;
    long peakKiB = -1;
};

// Runs body in a child process (a body that returns ends it with status 99)
// and measures it. What the parent holds at the fork counts as the child's
// too: keep the parent small.
template <class Body>
MeasuredChild measured_child(Body body)
{
    MeasuredChild result;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        fflush(stdout);
        _exit(99);
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        result.status = exit_code(status);
        result.peakKiB = usage.ru_maxrss;
    }
    return result;
}

}  // namespace support

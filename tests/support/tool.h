// Test support: shell commands (magtool, ImageMagick, the demo tools) run
// as a person would run them, with their exit status and output.
#pragma once

#include "files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace support {

struct ToolRun {
    int status;  // exit status, -1 when killed by a signal or not started
    std::string out;
    std::string err;
};

// The exit status of a shell command.
inline int shell_status(const std::string& command)
{
    int raw = system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Runs the shell command with its standard output and error kept apart
// (through out.txt and err.txt in the working directory, removed after).
inline ToolRun run_tool(const std::string& command)
{
    int status = shell_status(command + " >out.txt 2>err.txt");
    ToolRun r{status, read_text("out.txt", "<missing>"), read_text("err.txt", "<missing>")};
    unlink("out.txt");
    unlink("err.txt");
    return r;
}

// Runs the shell command with its standard output read through a pipe.
inline ToolRun run_piped(const std::string& command)
{
    ToolRun run{-1, "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace support

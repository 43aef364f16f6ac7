// magtool: the author's command-line kit. Each command lives in its own
// file and registers itself with a MagtoolCommand record.
#pragma once

#include <cstdio>
#include <string>

struct MagtoolCommand {
    const char* name;      // "pack"
    const char* usage;     // "ROOT ARCHIVE [--store]"
    const char* summary;   // one line for `magtool --help`
    const char* help;      // the text of `magtool pack --help`
    // argv[0] is the command name; returns the exit status.
    int (*run)(int argc, char** argv);
};

struct MagtoolRegistrar {
    explicit MagtoolRegistrar(const MagtoolCommand& command);
};

// Prints "usage: magtool NAME USAGE" to stderr; returns 2 for the caller to exit with.
int magtool_usage_error(const MagtoolCommand& command);

// The message of a fatal stop's text: "\a\n PROGRAM: -- ERROR: at UNIT LINE : MESSAGE "
// -> "MESSAGE".
std::string magtool_stop_message(const char* text);

// The rest of an open file, read to its end.
std::string magtool_read_all(FILE* file);

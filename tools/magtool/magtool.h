// magtool: the author's command-line kit. Each command lives in its own
// file and registers itself with a MagtoolCommand record.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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


// The rest of an open file, read to its end.
std::string magtool_read_all(FILE* file);
// The whole file a resource name stands for, through the archive (a damaged
// entry is a fatal stop): 1 read; 0, bytes empty, when it cannot be opened.
int magtool_read_resource(const char* name, std::string* bytes);

// ---- Text <-> binary makers (keys, setup) ---------------------------------

// The two forms a maker converts between; the binary side is the file whose
// name ends in ".cfg".
enum MakerDirection { MAKER_TO_TEXT, MAKER_TO_BINARY };

struct MakerFiles {
    const char* in;
    const char* out;            // null: the text goes to standard output
    MakerDirection direction;
};

// Reads "IN.cfg [OUT]" (binary to text) or "IN OUT.cfg" (text to binary);
// returns 0, or the usage error's status.
int maker_parse_files(const MagtoolCommand& command, int argc, char** argv, MakerFiles* files);

// Reads IN's text, converts it into count values and writes them to OUT
// (the MAKER_TO_BINARY direction); the exit status.
int maker_text_to_ints(const MagtoolCommand& command, const MakerFiles& files,
                       bool (*convert)(const char* where, const std::string& text, int* values), int count);

// The whole file; false with "FILE: cannot open" in error.
bool maker_read_file(const char* path, std::string* text, std::string* error);

// count little-endian 32-bit values; false when the file cannot be written.
bool maker_write_ints(const char* path, const int* values, int count);
// Up to count values from the file; the number of whole values read, -1
// when it cannot be opened.
int maker_read_ints(const char* path, int* values, int count);
// The text to OUT, or to standard output when out is null.
bool maker_write_text(const char* out, const std::string& text);

// Configuration text files of an issue: "name lines" and "%i number lines"
// read from a DATA/... name, the one reader every configuration file uses.
#pragma once

#include "fsys/mx_fsys.h"

#include <cstdio>
#include <string>
#include <vector>

enum { CONFIG_LINE_SIZE = 1024 };   // at most 1023 characters of a line are kept

struct ConfigFile {
    FILE* file;          // a stream over data
    ResourceData data;   // the file's bytes (resource_read), freed by config_close
};

// Reads a resource name into memory and opens a stream over it. 0, with
// nothing left open, when it cannot be read (resource_refusal() says why);
// an empty name is no file.
int config_open(ConfigFile* config, const char* name);
void config_close(ConfigFile* config);

// Reads the next line without its line feed; at most size - 1 characters are
// kept and the rest of a longer line is skipped. 0 at the end of the file.
int config_read_line(FILE* file, char* line, int size);
// config_read_line, cut at the line's first carriage return or tab.
int config_read_name(FILE* file, char* name, int size);
// Reads a name line and converts one number from it; 0 when the line is
// missing or holds no number.
int config_read_number(FILE* file, int* value);
// Every name line to the end of the file.
std::vector<std::string> config_read_names(FILE* file);

// Converts up to count numbers as the C "%i" does (decimal, 0x hexadecimal,
// leading-0 octal, blanks skipped, clamped to int); returns how many converted.
int config_scan_numbers(const char* text, int* values, int count);

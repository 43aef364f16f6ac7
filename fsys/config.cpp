/*
 * Loads a configuration resource whole into memory and reads it as text through a stdio stream
 * laid over those bytes. The readers build on one another: a raw line, then a name cut from it,
 * then a number or a list of names. Each takes the next line from the stream, so the order of
 * calls must follow the order of the file.
 */
#include "fsys/config.h"

#include "base/misc.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

static const char kUnit[] = "config";

// Returns 0 for an empty name or a failed read, leaving file null; config_close is for a
// successful open.
int config_open(ConfigFile* config, const char* name)
{
    config->file = nullptr;
    config->data = ResourceData{};
    if (!name[0])
        return 0;
    if (!resource_read(name, &config->data))
        return 0;
    config->file = fmemopen(config->data.bytes, (size_t)config->data.size, "rb");
    if (!config->file) {
        resource_data_free(&config->data);
        FATAL("Out Of Memory !");
    }
    return 1;
}

void config_close(ConfigFile* config)
{
    // The stream reads straight from data, so it is closed before the bytes are freed.
    fclose(config->file);
    config->file = nullptr;
    resource_data_free(&config->data);
}

int config_read_line(FILE* file, char* line, int size)
{
    int kept = 0;
    int c = fgetc(file);
    if (c == EOF)
        return 0;
    // An overlong line is cut but still consumed: with size 4, "abcdef" gives "abc" and the next
    // call starts on the next line.
    for (; c != EOF && c != '\n'; c = fgetc(file))
        if (kept < size - 1)
            line[kept++] = (char)c;
    line[kept] = 0;
    return 1;
}

int config_read_name(FILE* file, char* name, int size)
{
    if (!config_read_line(file, name, size))
        return 0;
    // Cuts at the first carriage return or tab, so "a.art\tnote" gives "a.art".
    name[strcspn(name, "\r\t")] = 0;
    return 1;
}

int config_read_number(FILE* file, int* value)
{
    char line[CONFIG_LINE_SIZE];
    return config_read_name(file, line, sizeof line) && config_scan_numbers(line, value, 1) == 1;
}

std::vector<std::string> config_read_names(FILE* file)
{
    std::vector<std::string> names;
    char name[CONFIG_LINE_SIZE];
    while (config_read_name(file, name, sizeof name))
        names.push_back(name);
    return names;
}

int config_scan_numbers(const char* text, int* values, int count)
{
    int converted = 0;
    const char* cursor = text;
    while (converted < count) {
        char* end = nullptr;
        errno = 0;
        // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. Text without a number ends the
        // scan, so "10 20 x" yields 2.
        long value = strtol(cursor, &end, 0);
        if (end == cursor)
            break;
        if (value > INT_MAX)
            value = INT_MAX;
        if (value < INT_MIN)
            value = INT_MIN;
        values[converted++] = (int)value;
        cursor = end;
    }
    return converted;
}

// What the text <-> binary makers share: their file arguments, the
// "name = value" text and the little-endian integer files.
#include "tools/magtool/magtool.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The length test keeps path + n - 4 inside the string. Case is ignored, so SETUP.CFG counts as
// binary too.
static bool names_binary(const char* path)
{
    size_t n = strlen(path);
    return n >= 4 && !strcasecmp(path + n - 4, ".cfg");
}

// Picks the direction from the names alone: exactly one side may end in .cfg. So a.cfg alone
// converts to text with a null out, a.txt a.cfg converts to binary, and a.txt alone is a usage
// error because binary output needs a file name.
int maker_parse_files(const MagtoolCommand& command, int argc, char** argv, MakerFiles* files)
{
    if (argc < 2 || argc > 3)
        return magtool_usage_error(command);
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-' && argv[i][1])
            return magtool_usage_error(command);
    files->in = argv[1];
    files->out = argc == 3 ? argv[2] : nullptr;
    bool inBinary = names_binary(files->in);
    bool outBinary = files->out && names_binary(files->out);
    if (inBinary == outBinary || (!inBinary && !files->out))
        return magtool_usage_error(command);
    files->direction = inBinary ? MAKER_TO_TEXT : MAKER_TO_BINARY;
    return 0;
}

bool maker_read_file(const char* path, std::string* text, std::string* error)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        *error = std::string(path) + ": cannot open";
        return false;
    }
    *text = magtool_read_all(file);
    fclose(file);
    return true;
}

int maker_text_to_ints(const MagtoolCommand& command, const MakerFiles& files,
                       bool (*convert)(const char* where, const std::string& text, int* values), int count)
{
    std::string text, error;
    if (!maker_read_file(files.in, &text, &error)) {
        fprintf(stderr, "magtool %s: %s\n", command.name, error.c_str());
        return 1;
    }
    std::vector<int> values((size_t)count);
    // Nothing is printed here on failure, so convert must report its own errors. The output is not
    // opened yet, so an existing file survives a bad text.
    if (!convert(files.in, text, values.data()))
        return 1;
    if (!maker_write_ints(files.out, values.data(), count)) {
        fprintf(stderr, "magtool %s: %s: cannot write\n", command.name, files.out);
        return 1;
    }
    return 0;
}

bool maker_write_ints(const char* path, const int* values, int count)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    bool ok = true;
    for (int i = 0; i < count; i++) {
        // Shifting an unsigned copy fixes the byte order on any host: 258 is written as 02 01 00
        // 00 and -1 as FF FF FF FF.
        uint32_t v = (uint32_t)values[i];
        unsigned char bytes[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                                  (unsigned char)(v >> 24)};
        ok = ok && fwrite(bytes, 1, 4, file) == 4;
    }
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered bytes may fail only then.
    return fclose(file) == 0 && ok;
}

// Returns -1 when the file cannot be opened, else the number of whole integers read, at most
// count. A 10-byte file yields 2: its last 2 bytes are dropped, and later entries of values keep
// what they held.
int maker_read_ints(const char* path, int* values, int count)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return -1;
    int got = 0;
    unsigned char bytes[4];
    while (got < count && fread(bytes, 1, 4, file) == 4)
        values[got++] = (int)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                              (uint32_t)bytes[3] << 24);
    fclose(file);
    return got;
}

bool maker_write_text(const char* out, const std::string& text)
{
    if (!out)
        return fwrite(text.data(), 1, text.size(), stdout) == text.size();
    FILE* file = fopen(out, "wb");
    if (!file)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

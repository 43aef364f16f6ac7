// magtool latin1: article and configuration texts to the Latin-1 bytes the
// reader draws, from UTF-8 (as editors write today) or Windows-1252.
#include "tools/magtool/magtool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static int run_latin1(int argc, char** argv);

static const MagtoolCommand kLatin1Command = {
    "latin1",
    "FILE...",
    "convert texts to Latin-1 in place (from UTF-8 or Windows-1252)",
    "Rewrites each FILE in Latin-1, the code page the reader draws. A file that\n"
    "decodes wholly as UTF-8 is read as UTF-8 (a leading byte-order mark is\n"
    "dropped); any other file is read as Windows-1252. Line ends are kept.\n"
    "A character with no Latin-1 form (the euro sign, curly quotes, dashes)\n"
    "becomes \"?\" and is listed as FILE:LINE:COLUMN with its code point; the\n"
    "exit status is then 1. A file already in Latin-1 (or plain ASCII) is left\n"
    "untouched. The new text replaces the file in one step (renamed into place).",
    run_latin1,
};
static MagtoolRegistrar registrar(kLatin1Command);

// Windows-1252 0x80-0x9F; the five codes it leaves undefined keep their
// Latin-1 meaning (C1 controls), so such a byte passes through unchanged.
static const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
static bool decode_utf8(const std::string& bytes, std::vector<uint32_t>* out)
{
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = (unsigned char)bytes[i];
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= bytes.size())
            return false;
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; k++) {
            unsigned char c = (unsigned char)bytes[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out->push_back(cp);
        i += extra + 1;
    }
    return true;
}

static std::vector<uint32_t> decode_cp1252(const std::string& bytes)
{
    std::vector<uint32_t> out;
    for (char c : bytes) {
        unsigned char b = (unsigned char)c;
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

// Latin-1 bytes of the text; every character without a Latin-1 form is
// listed and becomes '?'. Returns the number of such characters.
static int encode_latin1(const char* path, const std::vector<uint32_t>& text, std::string* out)
{
    int lost = 0, line = 1, column = 1;
    for (uint32_t cp : text) {
        if (cp <= 0xFF) {
            out->push_back((char)cp);
        } else {
            out->push_back('?');
            fprintf(stderr, "magtool latin1: %s:%d:%d: U+%04X has no Latin-1 form, written as ?\n", path, line,
                    column, (unsigned)cp);
            lost++;
        }
        if (cp == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    return lost;
}

// Writes beside the file and renames over it, keeping its permissions.
static bool replace_file(const char* path, const std::string& bytes)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    std::string temp = std::string(path) + ".latin1-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    ok = fchmod(fd, st.st_mode & 07777) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

// 0 when the file is now Latin-1 with nothing lost, 1 otherwise.
static int convert_file(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "magtool latin1: %s: cannot open\n", path);
        return 1;
    }
    std::string bytes = magtool_read_all(file);
    fclose(file);
    std::vector<uint32_t> text;
    bool utf8 = decode_utf8(bytes, &text);
    if (!utf8)
        text = decode_cp1252(bytes);
    else if (!text.empty() && text[0] == 0xFEFF)
        text.erase(text.begin());
    std::string latin1;
    int lost = encode_latin1(path, text, &latin1);
    if (latin1 == bytes)
        return 0;
    if (!replace_file(path, latin1)) {
        fprintf(stderr, "magtool latin1: %s: cannot write\n", path);
        return 1;
    }
    printf("%s: read as %s, written as Latin-1\n", path, utf8 ? "UTF-8" : "Windows-1252");
    return lost ? 1 : 0;
}

static int run_latin1(int argc, char** argv)
{
    if (argc < 2)
        return magtool_usage_error(kLatin1Command);
    int status = 0;
    for (int i = 1; i < argc; i++)
        status |= convert_file(argv[i]);
    return status;
}

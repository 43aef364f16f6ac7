// magtool latin1: article and configuration texts to the Latin-1 bytes the
// reader draws, from UTF-8 (as editors write today) or Windows-1252.
#include "tools/magtool/magtool.h"
#include "tools/magtool/makers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Rewrites text files in place as Latin-1. For each argument convert_file reads the whole file,
// decodes it to code points, encodes those, and calls replace_file only when the bytes differ. One
// file's failure does not stop the others; it only raises the exit status.
static int run_latin1(int argc, char** argv);

static const MagtoolCommand kLatin1Command = {
    "latin1",
    "FILE...",
    "convert texts to Latin-1 in place (from UTF-8 or Windows-1252)",
    "Rewrites each FILE in Latin-1, the code page the reader draws. A file that\n"
    "decodes wholly as UTF-8 is read as UTF-8 (a leading byte-order mark is\n"
    "dropped); any other file is read as Windows-1252. Line ends are kept.\n"
    "Typographic punctuation becomes its ASCII form: curly quotes ' and \",\n"
    "hyphens and dashes -, the ellipsis ..., typographic spaces (and, from\n"
    "UTF-8, the no-break space) a space, the bullet *, the minus sign -.\n"
    "Any other character with no Latin-1 form (the euro sign, emoji) becomes\n"
    "\"?\" and is listed as FILE:LINE:COLUMN with its code point; the exit\n"
    "status is then 1. A file already in Latin-1 (or plain ASCII) is left\n"
    "untouched. The new text replaces the file in one step (renamed into place).",
    run_latin1,
};
static MagtoolRegistrar registrar(kLatin1Command);

// Writes beside the file and renames over it, keeping its permissions.
static bool replace_file(const char* path, const std::string& bytes)
{
    struct stat st;
    // The old mode is needed further down, and a path that cannot be examined fails before any
    // temporary file exists.
    if (stat(path, &st) != 0)
        return false;
    // The temporary file sits in the same folder because rename cannot cross file systems. mkstemp
    // writes the final name over the X's, so the string must be writable.
    std::string temp = std::string(path) + ".latin1-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    // A short write counts as failure, so a full disk cannot put a cut-off text in place.
    bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    // mkstemp creates the file for its owner alone, so the old permissions are put back; the mask
    // drops the file type bits (0100644 gives 0644). The call stands before "&& ok" so that it
    // runs even after a failed write, as does close below.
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
    struct stat st;
    // Only a successful stat can refuse the path; a missing file goes on to fopen, which reports
    // it.
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        fprintf(stderr, "magtool latin1: %s: not a regular file\n", path);
        return 1;
    }
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "magtool latin1: %s: cannot open\n", path);
        return 1;
    }
    std::string bytes = magtool_read_all(file);
    fclose(file);
    std::vector<uint32_t> text;
    bool utf8 = latin1_decode_utf8(bytes, &text);
    // UTF-8 is tried first because it rejects most other text: C3 A9 is one é, but a lone E9
    // before a space is invalid, and the file is then decoded afresh as Windows-1252.
    if (!utf8)
        text = latin1_decode_cp1252(bytes);
    else if (!text.empty() && text[0] == 0xFEFF)
        text.erase(text.begin());
    // Editors write no-break spaces where a space is meant; a Latin-1 or
    // Windows-1252 file keeps its own.
    if (utf8)
        for (uint32_t& c : text)
            if (c == 0xA0)
                c = ' ';
    std::string latin1;
    int lost = latin1_encode(path, text, &latin1);
    // Equal bytes end here without a write or a message, so the file keeps its modification time.
    if (latin1 == bytes)
        return 0;
    if (!replace_file(path, latin1)) {
        fprintf(stderr, "magtool latin1: %s: cannot write\n", path);
        return 1;
    }
    printf("%s: read as %s, written as Latin-1\n", path, utf8 ? "UTF-8" : "Windows-1252");
    // The new text is already in place even when characters were lost; the status 1 tells the
    // caller to look at the list.
    return lost ? 1 : 0;
}

static int run_latin1(int argc, char** argv)
{
    if (argc < 2)
        return magtool_usage_error(kLatin1Command);
    int status = 0;
    // The statuses are ORed, so a single 1 survives later successes.
    for (int i = 1; i < argc; i++)
        status |= convert_file(argv[i]);
    return status;
}

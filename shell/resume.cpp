/*
 * Turns a reading place into four text lines and back, and keeps that text among the reader's own
 * files. Writing goes through resume_format and reading through resume_parse, so the two must
 * agree on keys, single spaces and the closing newline. The parser fills a local place and copies
 * it out only after all four keys have passed, so a damaged file never yields half a place.
 */
#include "shell/resume.h"

#include "fsys/ownfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kResumeFile[] = "resume.cfg";

std::string resume_format(const ResumePlace& place)
{
    // The fixed text is 22 characters and each int at most 11, so 66 and the terminator fit.
    char numbers[96];
    snprintf(numbers, sizeof numbers, "scroll %d %d\nlink %d\npanel %d\n", place.view[0], place.view[1],
             place.selection, place.panel);
    return std::string("article ") + place.article + "\n" + numbers;
}

// A whole decimal int, optional minus sign, nothing else.
static bool read_int(const std::string& word, int* value)
{
    // INT_MIN takes 11 characters; the length limit keeps strtoll far from overflow, so the range
    // test below sees the true value.
    if (word.empty() || word.size() > 12)
        return false;
    size_t digits = word[0] == '-' ? 1 : 0;
    if (digits == word.size())
        return false;
    for (size_t i = digits; i < word.size(); i++)
        if (word[i] < '0' || word[i] > '9')
            return false;
    long long v = strtoll(word.c_str(), nullptr, 10);
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = (int)v;
    return true;
}

// The words of a line, split at single spaces (an empty word is a fault).
static bool split_numbers(const std::string& rest, int* values, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; i++) {
        size_t space = rest.find(' ', at);
        bool last = i == count - 1;
        // Only the last number may lack a space after it. "744 0" with count 2 reads 744, then 0
        // from index 4; a third number, a doubled space or a trailing one fails.
        if (last != (space == std::string::npos))
            return false;
        if (!read_int(rest.substr(at, last ? std::string::npos : space - at), &values[i]))
            return false;
        at = space + 1;
    }
    return true;
}

// A resource name as links give them: printable, no line breaks, not empty.
static bool valid_article(const std::string& name)
{
    // A name of exactly RESUME_NAME_SIZE is refused because the parser copies the terminator too.
    if (name.empty() || name.size() >= RESUME_NAME_SIZE)
        return false;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not taken for control
    // characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

int resume_parse(const char* text, size_t size, ResumePlace* place)
{
    // The final newline guarantees that memchr below finds an end for every line.
    if (!text || size == 0 || size > RESUME_FILE_MAX || text[size - 1] != '\n')
        return 0;
    ResumePlace read = {};
    enum { ARTICLE = 1, SCROLL = 2, LINK = 4, PANEL = 8, ALL = 15 };
    int seen = 0;
    for (size_t at = 0; at < size;) {
        size_t end = (const char*)memchr(text + at, '\n', size - at) - text;
        std::string line(text + at, end - at);
        at = end + 1;
        // Only the first space splits, so an article name may itself contain spaces.
        size_t space = line.find(' ');
        if (space == std::string::npos)
            return 0;
        std::string key = line.substr(0, space), rest = line.substr(space + 1);
        int bit = key == "article" ? ARTICLE : key == "scroll" ? SCROLL : key == "link" ? LINK
                : key == "panel" ? PANEL : 0;
        // The lines may come in any order, but a repeated key finds its bit already set.
        if (!bit || (seen & bit))
            return 0;
        seen |= bit;
        bool ok = false;
        switch (bit) {
        case ARTICLE:
            ok = valid_article(rest);
            if (ok)
                memcpy(read.article, rest.c_str(), rest.size() + 1);
            break;
        case SCROLL: ok = split_numbers(rest, read.view, 2); break;
        case LINK: ok = split_numbers(rest, &read.selection, 1) && read.selection >= -1; break;
        case PANEL: ok = split_numbers(rest, &read.panel, 1) && read.panel >= 0; break;
        }
        if (!ok)
            return 0;
    }
    if (seen != ALL)
        return 0;
    *place = read;
    return 1;
}

int resume_read(ResumePlace* place)
{
    // Our own file: never a link planted at its name, nor a pipe that would
    // hold the start.
    int fd = open(ownfile_path(kResumeFile), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    // Tested on the open descriptor, so the file checked is the file read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return 0;
    }
    // One byte over the limit: a longer file fills the buffer and the parser refuses its size,
    // instead of accepting a cut-off text.
    char text[RESUME_FILE_MAX + 1];
    size_t size = 0;
    for (;;) {
        ssize_t n = read(fd, text + size, sizeof text - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += (size_t)n;
        if (size == sizeof text)
            break;
    }
    close(fd);
    return resume_parse(text, size, place);
}

int resume_kept()
{
    struct stat info;
    // lstat does not follow links, so even a dangling link counts as something kept.
    return lstat(ownfile_path(kResumeFile), &info) == 0;
}

int resume_write(const ResumePlace& place)
{
    std::string text = resume_format(place);
    return ownfile_write(kResumeFile, text.data(), text.size());
}

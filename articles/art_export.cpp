// Plain-text export: the article's source without its tags, to the next
// free "DATA/saved/fil_%i.txt" among the reader's own files.
#include "articles/art.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"
#include "text/textenc.h"
#include "text/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Counts every name tried in this run.
static int exportCounter;

// Names tried before an export gives up.
enum { EXPORT_NAMES_TRIED_MAX = 1 << 16 };

// Whether the file of an export name can be opened (a dangling link cannot:
// the export replaces the link, never what it points at).
static bool is_taken(const char* name)
{
    ResourceLock* lock = resource_lock(name);
    FILE* existing = resource_fopen(lock);
    resource_unlock(lock->path);
    if (existing)
        fclose(existing);
    return existing != nullptr;
}

// Writes text to the next free name. Another reader of the same issue may
// export at the same time: the name is taken by exclusive creation, and a
// name taken meanwhile passes on to the next number.
static int write_next(const std::string& text)
{
    for (int tried = 0; tried < EXPORT_NAMES_TRIED_MAX; tried++) {
        char name[64];
        int number = exportCounter++;
        snprintf(name, sizeof name, "DATA/saved/fil_%i.txt", number);
        if (is_taken(name))
            continue;
        if (ownfile_create(name, text.data(), text.size()))
            return number;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Appends one piece without its tags: a "<#" inside the piece starts a tag
// that ends after the next "#>" of the same piece, or with the piece.
static void append_untagged(const char* piece, std::string& out)
{
    for (const char* p = piece; *p;) {
        if (p[0] == '<' && p[1] == '#') {
            const char* end = strstr(p + 2, "#>");
            if (!end)
                return;
            p = end + 2;
            continue;
        }
        out += *p;
        p++;
    }
}

// The export of the source lines first … last (every line when last is 0):
// each piece read belongs to the line it starts in.
static int export_range(const Art* art, int first, int last, std::string* text)
{
    ResourceLock* lock = resource_lock(art->name);
    char path[sizeof lock->path];
    copy_limited(path, lock->path, sizeof path);
    FILE* source = resource_fopen(lock);
    if (!source) {
        resource_unlock(path);
        return 0;
    }
    text->clear();
    char piece[ART_TEXT_SIZE];
    int line = 1;
    while (fgets(piece, sizeof piece, source)) {
        if (last == 0 || (line >= first && line <= last))
            append_untagged(piece, *text);
        if (strchr(piece, '\n') && ++line > last && last != 0)
            break;
    }
    fclose(source);
    resource_unlock(path);
    if (textenc_is_utf8())
        *text = utf8_clean(text->data(), text->size());
    return 1;
}

int art_export_string(const Art* art, std::string* text)
{
    return export_range(art, 1, 0, text);
}

int art_export_lines(const Art* art, int first, int last, std::string* text)
{
    return export_range(art, first, last < first ? first : last, text);
}

int art_export_text(const Art* art)
{
    std::string text;
    if (!art_export_string(art, &text))
        return -1;
    return write_next(text);
}

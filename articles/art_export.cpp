// Plain-text export: the article's source without its tags, to the next
// free "DATA/saved/fil_%i.txt" among the reader's own files.
#include "articles/art.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"
#include "text/textenc.h"
#include "text/utf8.h"

#include <cstdio>
#include <cstring>
#include <string>

// Counts every name tried in this run.
static int exportCounter;

// The next name whose file cannot be opened yet (a dangling link included:
// the write replaces the link, never what it points at).
static std::string choose_output(int* number)
{
    for (;;) {
        char name[64];
        snprintf(name, sizeof name, "DATA/saved/fil_%i.txt", exportCounter);
        exportCounter++;
        ResourceLock* lock = resource_lock(name);
        FILE* existing = fopen(lock->path, "rb");
        resource_unlock(lock->path);
        if (!existing) {
            *number = exportCounter - 1;
            return name;
        }
        fclose(existing);
    }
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

int art_export_text(const Art* art)
{
    ResourceLock* lock = resource_lock(art->name);
    char path[sizeof lock->path];
    copy_limited(path, lock->path, sizeof path);
    FILE* source = fopen(path, "rb");
    if (!source) {
        resource_unlock(path);
        return -1;
    }
    int number;
    std::string name = choose_output(&number);
    std::string text;
    char piece[ART_TEXT_SIZE];
    while (fgets(piece, sizeof piece, source))
        append_untagged(piece, text);
    fclose(source);
    resource_unlock(path);
    if (textenc_is_utf8())
        text = utf8_clean(text.data(), text.size());
    return ownfile_write(name.c_str(), text.data(), text.size()) ? number : -1;
}

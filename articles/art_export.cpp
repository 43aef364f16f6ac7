// Plain-text export: the article's source without its tags, to the next
// free "DATA/saved/fil_%i.txt".
#include "articles/art.h"

#include "app/misc.h"
#include "fsys/mx_fsys.h"

#include <cstdio>
#include <cstring>

// Counts every name tried in this run.
static int exportCounter;

struct LockedFile {
    char path[sizeof(ResourceLock::path)];
    FILE* file;
};

static void lock_path(const char* name, LockedFile* out)
{
    ResourceLock* lock = resource_lock(name);
    copy_limited(out->path, lock->path, sizeof out->path);
    out->file = nullptr;
}

static void release(LockedFile* f)
{
    if (f->file)
        fclose(f->file);
    f->file = nullptr;
    resource_unlock(f->path);
}

// The number of the name chosen.
static int choose_output(LockedFile* out)
{
    for (;;) {
        char name[64];
        snprintf(name, sizeof name, "DATA/saved/fil_%i.txt", exportCounter);
        exportCounter++;
        lock_path(name, out);
        FILE* existing = fopen(out->path, "rb");
        if (!existing)
            return exportCounter - 1;
        fclose(existing);
        resource_unlock(out->path);
    }
}

// Writes one piece without its tags: a "<#" inside the piece starts a tag
// that ends after the next "#>" of the same piece, or with the piece.
static void write_untagged(const char* piece, FILE* out)
{
    for (const char* p = piece; *p;) {
        if (p[0] == '<' && p[1] == '#') {
            const char* end = strstr(p + 2, "#>");
            if (!end)
                return;
            p = end + 2;
            continue;
        }
        fputc((unsigned char)*p, out);
        p++;
    }
}

int art_export_text(const Art* art)
{
    LockedFile source;
    lock_path(art->name, &source);
    source.file = fopen(source.path, "rb");
    if (!source.file) {
        release(&source);
        return -1;
    }
    LockedFile output;
    int number = choose_output(&output);
    output.file = fopen(output.path, "wb");
    if (!output.file)
        number = -1;
    if (output.file) {
        char piece[ART_TEXT_SIZE];
        while (fgets(piece, sizeof piece, source.file))
            write_untagged(piece, output.file);
    }
    release(&source);
    release(&output);
    return number;
}

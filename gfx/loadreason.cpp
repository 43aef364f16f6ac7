/*
 * Holds the outcome of the latest picture decode in static buffers and reads picture files whole
 * into memory. A decoder clears the buffers as it starts, then leaves a reason or a warning that
 * its caller reads before the next decode. Path loads go through one held file: it is read,
 * decoded and released, and a stop on a bad size releases it too. The damage list is separate and
 * outlives the individual decodes.
 */
#include "gfx/loadreason.h"

#include "base/misc.h"
#include "gfx/gfx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static char reason[256];
static char warning[256];
static char name[1024];

void load_reason_clear()
{
    reason[0] = 0;
    warning[0] = 0;
}

void load_reason_set(const char* text)
{
    copy_limited(reason, text ? text : "", sizeof reason);
}

const char* load_reason()
{
    return reason;
}

void load_reason_name(const char* text)
{
    copy_limited(name, text ? text : "", sizeof name);
}

void load_reason_stop_size(const char* path, int width, int height)
{
    // One of the two must be 0 or less, so the last branch, reached with a positive width, can
    // blame the height.
    if (width <= 0 && height <= 0)
        snprintf(reason, sizeof reason, "width %i, height %i", width, height);
    else if (width <= 0)
        snprintf(reason, sizeof reason, "width %i", width);
    else
        snprintf(reason, sizeof reason, "height %i", height);
    fatal_about(name[0] ? name : path, reason);
    name[0] = 0;
    // The allocation below does not return, so the adapter's own release after decoding would
    // never run.
    load_file_release();
    Pix none = {};
    pix_alloc(&none, 0, 0);   // stops
}

void load_warning_set(const char* text)
{
    if (!warning[0])  // the first damage found is the one named
        copy_limited(warning, text ? text : "", sizeof warning);
}

void load_warning_missing_rows(int firstMissing, int fileEnded)
{
    char text[96];
    snprintf(text, sizeof text, "rows %i.. are missing (%s)", firstMissing,
             fileEnded ? "the file ends early" : "the image data ends early");
    load_warning_set(text);
}

const char* load_warning()
{
    return warning;
}

enum { kDamageMax = 64 };
static LoadDamage damages[kDamageMax];
static int damageCount = 0;

int load_damage_count()
{
    return damageCount;
}

const LoadDamage* load_damage(int i)
{
    return i >= 0 && i < damageCount ? &damages[i] : nullptr;
}

void load_damage_add(const char* name, const char* text)
{
    // A picture loaded again keeps its first entry and takes no second slot.
    for (int i = 0; i < damageCount; i++)
        if (!strcmp(damages[i].name, name))
            return;
    if (damageCount == kDamageMax)
        return;
    copy_limited(damages[damageCount].name, name, sizeof damages[damageCount].name);
    copy_limited(damages[damageCount].warning, text, sizeof damages[damageCount].warning);
    damageCount++;
}

static int refuse_file(int fd, const char* path, const char* cannotOpen, const char* why)
{
    if (fd >= 0)
        close(fd);
    log_message(cannotOpen, path);
    load_reason_set(why);
    return 0;
}

int load_file_read(const char* path, const char* cannotOpen, LoadBytes* file)
{
    *file = LoadBytes{};
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, so the file type check below
    // is reached.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        return refuse_file(fd, path, cannotOpen, "cannot open the file");
    if (!S_ISREG(info.st_mode))
        return refuse_file(fd, path, cannotOpen, "not a regular file");
    if (info.st_size > 0x7FFFFFFB)
        return refuse_file(fd, path, cannotOpen, "larger than 2 GiB");
    size_t size = (size_t)info.st_size;
    // malloc: the program's new zero-fills, and every byte is read anyway.
    uint8_t* bytes = (uint8_t*)malloc(size + 1);
    // The extra byte makes an empty file ask for 1 byte, so null means a failed allocation.
    if (!bytes)
        return refuse_file(fd, path, cannotOpen, "out of memory");
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A file that shrank since fstat ends the loop early; the size handed back is then what
        // was read, not st_size.
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    *file = LoadBytes{bytes, got};
    return 1;
}

void load_file_free(LoadBytes* file)
{
    free(file->bytes);
    *file = LoadBytes{};
}

static LoadBytes heldFile;

const LoadBytes* load_file_hold(const char* path, const char* cannotOpen)
{
    // load_file_read overwrites the struct without freeing it, so the earlier bytes must go first.
    load_file_release();
    return load_file_read(path, cannotOpen, &heldFile) ? &heldFile : nullptr;
}

void load_file_release()
{
    // With nothing held this frees null, which does nothing.
    load_file_free(&heldFile);
}

int load_file_decode(const char* path, const char* cannotOpen, int (*decode)(const uint8_t*, size_t, Pix*),
                     Pix* pix)
{
    const LoadBytes* file = load_file_hold(path, cannotOpen);
    if (!file)
        return 0;
    // The bytes go right after this call, so decode must not leave pix pointing into them.
    int ok = decode(file->bytes, file->size, pix);
    load_file_release();
    return ok;
}

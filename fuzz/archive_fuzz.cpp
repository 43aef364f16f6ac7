// The archive directory reader and extraction on arbitrary data.rs bytes:
// every name the directory holds is locked, read back and unlocked.
#include "app/misc.h"
#include "fuzz/fuzz_scratch.h"
#include "fsys/mx_fsys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

struct FuzzStop {};

static void throw_stop(const char*)
{
    throw FuzzStop{};
}

static void lock_entry(const ResourceEntry* entry, void*)
{
    ResourceLock* lock = resource_lock(entry->name);
    if (FILE* f = fopen(lock->path, "rb")) {
        char buffer[256];
        while (fread(buffer, 1, sizeof buffer, f) > 0) {
        }
        fclose(f);
    }
    resource_unlock(lock->path);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_scratch::enter("archive_fuzz");
    fatal_set_trap(throw_stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen("data.rs", "wb");
    fwrite(data, 1, size, f);
    fclose(f);
    try {
        resource_open();
        resource_walk(lock_entry, nullptr);
    } catch (const FuzzStop&) {
    }
    // Every stop still leaves the archive closable and no temporary file.
    resource_close();
    return 0;
}

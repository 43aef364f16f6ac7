// The archive directory reader and extraction on arbitrary data.rs bytes:
// every name the directory holds is locked, read back and unlocked.
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "fsys/mx_fsys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
    fuzz_harness::enter("archive_fuzz");
    fuzz_harness::trap_fatal_stops();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_harness::write_file("data.rs", data, size);
    try {
        resource_open();
        resource_walk(lock_entry, nullptr);
    } catch (const fuzz_harness::FatalStop&) {
    }
    // Every stop still leaves the archive closable and no temporary file.
    resource_close();
    return 0;
}

// The archive directory reader and extraction on arbitrary data.rs bytes:
// every name the directory holds is read into memory, locked, read back
// and unlocked.
#include "base/misc.h"
#include "fuzz/fuzz_harness.h"
#include "fsys/mx_fsys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Read into memory and extracted to a file, an entry has the same bytes.
static void lock_entry(const ResourceEntry* entry, void*)
{
    ResourceData data;
    int read = resource_read(entry->name, &data);
    ResourceLock* lock = resource_lock(entry->name);
    std::string extracted;
    if (FILE* f = fopen(lock->path, "rb")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            extracted.append(buffer, n);
        fclose(f);
    }
    resource_unlock(lock->path);
    if (read && extracted != std::string((const char*)data.bytes, (size_t)data.size))
        abort();
    resource_data_free(&data);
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

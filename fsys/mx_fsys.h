// Resource archive: DATA/... names resolved through data.rs (extracted to
// temporary files while locked) or to plain files in the working directory;
// and the Huffman codec of compressed entries.
#pragma once

struct ResourceLock {
    char path[260];     // what the caller passes to fopen (at most 259 characters)
    int temporary;      // 1: a tmp_<n><suffix> extraction, removed on unlock
    ResourceLock* next;
};

void resource_open();
// Never returns null; every failure is a fatal stop.
ResourceLock* resource_lock(const char* name);
void resource_unlock(const char* path);
void resource_close();

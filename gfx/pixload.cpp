#include "gfx/pixload.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"

#include <cstdio>

void pix_load(const char* name, Pix* pix)
{
    log_message("PIX: %s", name);
    // Our own copy: the unlock may release the lock record.
    char path[sizeof(ResourceLock::path)];
    copy_limited(path, resource_lock(name)->path, sizeof path);
    pix_load_file_named(path, name, pix);
    resource_unlock(path);
}

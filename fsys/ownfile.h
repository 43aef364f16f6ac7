// The reader's own files. Settings, search result pages and exports live in
// the issue folder itself (never inside DATA/), or, when that folder was not
// writable when first asked, in $XDG_STATE_HOME/orvane/<folder>-<hash>/
// (said once on standard error). Temporary extractions live in a private
// 0700 folder under $XDG_RUNTIME_DIR, $TMPDIR or /tmp, removed at every exit;
// one left by a killed run is removed by the next start.
#pragma once

#include <cstddef>

// Where the own file of that name (its last path component counts) goes.
const char* ownfile_path(const char* name);
// Writes a new file beside the target (O_EXCL|O_NOFOLLOW), syncs it and
// renames it into place, so a link at the name is replaced, never followed.
// 1 ok; 0 failed (errno says why), and the old file is kept.
int ownfile_write(const char* name, const void* data, size_t size);
// The private folder for temporary extractions, made at the first call.
const char* ownfile_private_dir();

// Removes the private folder and what it holds, and forgets where the own
// files go (the next issue opened decides again). The archive's close runs it.
void ownfile_close();
// Removes the private folders of runs that are no longer alive; once a
// process, at the archive's open.
void ownfile_sweep_stale();

// The reader's own files. Settings, search result pages and exports live in
// the issue folder itself (never inside DATA/), or, when that folder was not
// writable when first asked, in $XDG_STATE_HOME/orvane/<folder>-<hash>/
// (said once on standard error). Temporary extractions live in a private
// 0700 folder under $XDG_RUNTIME_DIR, $TMPDIR or /tmp, removed at every exit;
// one left by a killed run is removed by the next start.
#pragma once

#include <cstddef>
#include <string>

// Where the own file of that name (its last path component counts) goes.
const char* ownfile_path(const char* name);
// Writes a new file beside the target (O_EXCL|O_NOFOLLOW), syncs it and
// renames it into place, so a link at the name is replaced, never followed.
// 1 ok; 0 failed (errno says why), and the old file is kept.
int ownfile_write(const char* name, const void* data, size_t size);
// The same for a new file only: the name is taken by exclusive creation
// (the whole file appears at once, or nothing), so two readers of one issue
// never write the same name. 1 ok; 0 failed: errno is EEXIST when the name
// is taken (by a file, a folder or a link).
int ownfile_create(const char* name, const void* data, size_t size);
// 1 while the own files have a folder that can be written to (the issue
// folder, or its state folder); 0 when there is nowhere to write.
int ownfile_writable();
// The own file's path as a person reads it in a note: the plain name in the
// issue folder, else the whole path with the home folder as "~".
std::string ownfile_shown_path(const char* name);
// The private folder for temporary extractions, made at the first call.
const char* ownfile_private_dir();

// Removes the private folder and what it holds, and forgets where the own
// files go (the next issue opened decides again). The archive's close runs it.
void ownfile_close();
// Removes the private folder and what it holds, and nothing else: for the
// end of a process stuck elsewhere (another thread may call it).
void ownfile_remove_private();
// Removes the private folders of runs that are no longer alive; once a
// process, at the archive's open.
void ownfile_sweep_stale();

// Archive access for magtool commands: the archive unit's fatal stops
// become one line naming the file, on standard error, with status 1.
#pragma once

// Opens archivePath (not necessarily "data.rs") for command.
void magtool_archive_open(const char* command, const char* archivePath);
// What a later stop is about (an entry being unpacked), or null for the
// archive itself; partialPath, if not null, is removed by such a stop so no
// half-written file is left.
void magtool_archive_subject(const char* subject, const char* partialPath);

/*
 * Keeps the command, archive, subject and partial-file names in static strings, because the trap
 * set at opening receives only the message text and must build its report from them.
 */
#include "tools/magtool/magtool_archive.h"
#include "tools/magtool/magtool.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string command;
static std::string archive;
static std::string subject;
static std::string partial;

static void archive_stop(const char* text)
{
    std::string message = fatal_message(text);
    if (subject.empty())
        fprintf(stderr, "magtool %s: %s: %s\n", command.c_str(), archive.c_str(), message.c_str());
    else
        fprintf(stderr, "magtool %s: %s: %s: %s\n", command.c_str(), archive.c_str(), printable_name(subject).c_str(), message.c_str());
    if (!partial.empty())
        unlink(partial.c_str());
    // exit runs the archive's close, which removes any half-written file it holds.
    exit(1);
}

void magtool_archive_open(const char* name, const char* archivePath)
{
    // Both names are stored before the trap is set and the archive opened, so a stop during the
    // opening already prints them.
    command = name;
    archive = archivePath;
    fatal_set_trap(archive_stop);
    resource_open_file(archivePath);
}

void magtool_archive_subject(const char* what, const char* partialPath)
{
    // Null clears both; clear partial once a file is complete, or a later stop deletes it.
    subject = what ? what : "";
    partial = partialPath ? partialPath : "";
}

// Where the reader left an issue: the article, its scroll position (the
// page, exactly, as line scrolling left it), the keyboard's link selection
// and the panel. Kept as one of the reader's own files, "resume.cfg", a few
// text lines:
//
//   article DATA/arts/reading.art
//   scroll 744 0
//   link 3
//   panel 0
//
// A file that is not exactly this (a line missing, repeated, unknown, a
// number out of range) is no place at all: the reader starts at the front
// page, as without the file.
#pragma once

#include <cstddef>
#include <string>

// The file's name among the reader's own files.
extern const char kResumeFile[];

enum { RESUME_NAME_SIZE = 1024, RESUME_FILE_MAX = 4096 };

struct ResumePlace {
    char article[RESUME_NAME_SIZE];  // the resource name the article was opened by
    int view[2];                     // scroll position, right column offset
    int selection;                   // the selected link's index in the links table, -1 none
    int panel;                       // the panel slot, 0 the first
};

// The file's text for place.
std::string resume_format(const ResumePlace& place);
// Reads the text into place: 1, or 0 when it is not a place (place is then
// left as it was).
int resume_parse(const char* text, size_t size, ResumePlace* place);

// The own file: 1 read and whole; 0 missing, unreadable or damaged.
int resume_read(ResumePlace* place);
// 1 when something stands at the own file's name.
int resume_kept();
// Writes the own file (a new file, renamed into place): 1 ok, 0 failed.
int resume_write(const ResumePlace& place);

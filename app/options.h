// The reader's command line: `orvane [OPTIONS] [ISSUE]`. The options are one
// table (kReaderOptions in options.cpp): a new option is one row there and,
// when it carries a value, one field here.
#pragma once

#include <cstdio>

enum { OPTIONS_FPS_DEFAULT = 60, OPTIONS_FPS_MAX = 1000, OPTIONS_SCALE_MAX = 4 };

struct ReaderOptions {
    int fps;              // presentations per second; 0 = unpaced
    int scale;            // window scale 1-4; 0 = the largest that fits the desktop
    int window;           // 1: a window for this run, whatever setup.cfg says
    int fullscreen;       // 1: full screen for this run
    int skipCover;        // 1: straight to the magazine, no begin cover
    int fromStart;        // 1: the front page, whatever place resume.cfg keeps
    int stats;            // 1: the frame statistics line on stderr at the end
    int everyFrame;       // 1: every frame composed and presented (for measuring)
    int help;
    int version;
    const char* issue;    // the issue folder or its data.rs; null = the working directory
    const char* preview;  // --preview ARTICLE: the live preview of that article of the DATA tree
};

enum OptionsResult {
    OPTIONS_RUN,          // start the reader with the options
    OPTIONS_DONE,         // --help or --version printed: end with status 0
    OPTIONS_BAD,          // the usage line printed on err: end with status 2
};

enum {
    OPTIONS_BAD_STATUS = 2,
    // No issue at the folder named (or in the working folder): a missing
    // folder, or one with neither data.rs nor DATA/ (sysexits' EX_NOINPUT).
    OPTIONS_NO_ISSUE_STATUS = 66,
};

void options_defaults(ReaderOptions* options);
// Parses argv[1..argc-1] (argv[0] is not read) into options; prints --help
// and --version on out, a bad command line's one-line usage on err.
OptionsResult options_parse(int argc, char** argv, ReaderOptions* options, FILE* out, FILE* err);
// "usage: orvane [--fps N] ... [ISSUE]", without a line end.
void options_print_usage(FILE* file);

// The options in effect for this run (set by the reader's start).
extern ReaderOptions readerOptions;

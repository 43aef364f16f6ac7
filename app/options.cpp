// The reader's command line, read through one table of options.
#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef ORVANE_VERSION
// The #ifndef lets the build supply its own value, which must be a string literal because
// options_parse joins it to the text around it.
#define ORVANE_VERSION "5.0.0"   // the issue number, as the package has it
#endif

ReaderOptions readerOptions = {OPTIONS_FPS_DEFAULT, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr};

enum OptionKind { OPTION_FLAG, OPTION_NUMBER, OPTION_TEXT };

// Exactly one of number and text is set in each row, and options_parse writes through that one. A
// null valueName is what makes options_parse treat a row as a flag, so it has to agree with kind.
struct OptionRow {
    const char* name;
    const char* valueName;          // null for a flag
    int kind;
    int ReaderOptions::*number;     // OPTION_FLAG, OPTION_NUMBER
    const char* ReaderOptions::*text;  // OPTION_TEXT
    int low, high;                  // OPTION_NUMBER's range
    const char* help;
};

// The order of the rows is the order in which the usage line and the help show them. The low and
// high of flags and texts are not read.
static const OptionRow kReaderOptions[] = {
    {"--fps", "N", OPTION_NUMBER, &ReaderOptions::fps, nullptr, 0, OPTIONS_FPS_MAX,
     "frames per second (default 60; 0: as fast as the machine goes)"},
    {"--scale", "N", OPTION_NUMBER, &ReaderOptions::scale, nullptr, 1, OPTIONS_SCALE_MAX,
     "window scale 1-4 (default: the largest that fits the desktop)"},
    {"--window", nullptr, OPTION_FLAG, &ReaderOptions::window, nullptr, 0, 0,
     "run in a window this time (setup.cfg is not changed)"},
    {"--fullscreen", nullptr, OPTION_FLAG, &ReaderOptions::fullscreen, nullptr, 0, 0,
     "run full screen this time (setup.cfg is not changed)"},
    {"--skip-cover", nullptr, OPTION_FLAG, &ReaderOptions::skipCover, nullptr, 0, 0,
     "go straight to the magazine, without the begin cover"},
    {"--from-start", nullptr, OPTION_FLAG, &ReaderOptions::fromStart, nullptr, 0, 0,
     "open the front page, not the place where the last run left off"},
    {"--stats", nullptr, OPTION_FLAG, &ReaderOptions::stats, nullptr, 0, 0,
     "print the frame statistics on standard error at the end"},
    {"--every-frame", nullptr, OPTION_FLAG, &ReaderOptions::everyFrame, nullptr, 0, 0,
     "compose and present every frame, changed or not (for measuring)"},
    {"--preview", "ARTICLE", OPTION_TEXT, nullptr, &ReaderOptions::preview, 0, 0,
     "show ARTICLE (a DATA/... name) of the DATA tree, reloaded at every change, no covers"},
    {"--version", nullptr, OPTION_FLAG, &ReaderOptions::version, nullptr, 0, 0,
     "print the version and end"},
    {"--help", nullptr, OPTION_FLAG, &ReaderOptions::help, nullptr, 0, 0,
     "print this help and end"},
};


void options_defaults(ReaderOptions* options)
{
    *options = ReaderOptions();
    // Value initialisation has cleared every other field, so only a default other than 0 or null
    // needs a line here.
    options->fps = OPTIONS_FPS_DEFAULT;
}

void options_print_usage(FILE* file)
{
    fprintf(file, "usage: orvane");
    for (const OptionRow& row : kReaderOptions) {
        if (row.valueName)
            fprintf(file, " [%s %s]", row.name, row.valueName);
        else
            fprintf(file, " [%s]", row.name);
    }
    fprintf(file, " [ISSUE]");
}

// Starts with the same usage text that a bad command line prints, then lists the rows with their
// help.
static void print_help(FILE* out)
{
    options_print_usage(out);
    fprintf(out, "\n\nOpens the issue in ISSUE (a folder, or the path of its data.rs);"
                 " without it, the one in the working directory.\n\n");
    for (const OptionRow& row : kReaderOptions) {
        char left[64];
        snprintf(left, sizeof left, "%s%s%s", row.name, row.valueName ? " " : "",
                 row.valueName ? row.valueName : "");
        // The column is 18 wide to hold the longest left side: "--preview ARTICLE" takes 17. A
        // longer one would push its help text out of line.
        fprintf(out, "  %-18s %s\n", left, row.help);
    }
}

// Returns OPTIONS_BAD so that options_parse can report and leave in one statement. The message,
// the usage and the line end make one line.
static OptionsResult bad(FILE* err, const char* what, const char* argument)
{
    fprintf(err, "orvane: %s '%s'; ", what, argument);
    options_print_usage(err);
    fprintf(err, "\n");
    return OPTIONS_BAD;
}

// The name need not end at length: for "--fps=30" only the first 5 characters are compared. The
// lengths must be equal, so a shortened name such as "--full" finds no row.
static const OptionRow* find_row(const char* name, size_t length)
{
    for (const OptionRow& row : kReaderOptions)
        if (strlen(row.name) == length && !strncmp(row.name, name, length))
            return &row;
    return nullptr;
}

// A whole decimal number within the row's range.
static bool read_number(const OptionRow& row, const char* text, int* value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    long v = strtol(text, &end, 10);
    // The end pointer must have reached the terminator: "60x" stops at the x and is refused. The
    // range is checked while the value is still a long, before it is narrowed to int.
    if (errno || *end || v < row.low || v > row.high)
        return false;
    *value = (int)v;
    return true;
}

OptionsResult options_parse(int argc, char** argv, ReaderOptions* options, FILE* out, FILE* err)
{
    // Earlier contents are dropped first. After OPTIONS_BAD the fields set before the faulty word
    // keep their new values, so the result matters before options are used.
    options_defaults(options);
    bool onlyIssue = false;   // after "--" every word is the issue
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        // A lone "-" counts as an issue name, as does any word after "--", even one that starts
        // with a dash.
        if (onlyIssue || word[0] != '-' || !word[1]) {
            if (options->issue)
                return bad(err, "more than one issue", word);
            options->issue = word;
            continue;
        }
        if (!strcmp(word, "--")) {
            onlyIssue = true;
            continue;
        }
        const char* equals = strchr(word, '=');
        size_t nameLength = equals ? (size_t)(equals - word) : strlen(word);
        const OptionRow* row = find_row(word, nameLength);
        if (!row)
            return bad(err, "unknown option", word);
        if (!row->valueName) {
            if (equals)
                return bad(err, "no value expected", word);
            options->*row->number = 1;
            continue;
        }
        // "--fps=30" takes the text after the sign, while "--fps 30" takes the next word and moves
        // i past it, whatever that word starts with. "--fps=" yields an empty text, which
        // read_number refuses.
        const char* value = equals ? equals + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (!value)
            return bad(err, "missing value", word);
        if (row->kind == OPTION_TEXT) {
            // Only the pointer is kept, here as for issue, so the argument strings must outlive
            // the options.
            options->*row->text = value;
        } else if (!read_number(*row, value, &(options->*row->number))) {
            return bad(err, "bad value", value);
        }
    }
    // Checked after the loop so that the order of the two words does not matter. It also comes
    // before the help, so a conflicting pair is an error even beside --help.
    if (options->window && options->fullscreen)
        return bad(err, "choose one of", "--window --fullscreen");
    // Help is looked at first and wins when --version is given too.
    if (options->help) {
        print_help(out);
        return OPTIONS_DONE;
    }
    if (options->version) {
        fprintf(out, "orvane " ORVANE_VERSION "\n");
        return OPTIONS_DONE;
    }
    return OPTIONS_RUN;
}

// magtool lint: checks a whole issue as the reader would load it and reports
// every problem as FILE:LINE: message.
#include "tools/magtool/html.h"
#include "tools/magtool/lint.h"
#include "tools/magtool/magtool.h"
#include "tools/magtool/magtool_issue.h"

#include "app/main.h"
#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/loadreason.h"
#include "gfx/pixload.h"
#include "app/setup_dialog.h"
#include "app/setup_fields.h"
#include "platform/dialog.h"
#include "platform/sdl.h"
#include "shell/magazine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks a magazine issue by running the reader's own loading code on it and collecting what goes
// wrong. run_lint parses the options, opens the issue, runs the checks one after another and turns
// the problem and warning counts into a summary and an exit status. Loads that may stop the
// program go through lint_run, which runs them in a child and hands back either the stop message
// or the strings passed to lint_send. Articles are queued along the way, so lint_check_articles
// has to come last.
static int run_lint(int argc, char** argv);

static const MagtoolCommand kLint = {
    "lint",
    "[--issue DIR] [--packed] [--strict]",
    "check a whole issue as the reader would load it",
    "Checks the issue in DIR (--issue DIR, or DIR alone; default: the current\n"
    "folder): its DATA folder when it has one (what an author edits), else\n"
    "data.rs; --packed checks data.rs only. With both there, lint says which it\n"
    "checks and warns for every file of DATA newer than data.rs.\n"
    "Every configuration file, every panel with its pictures, masks, buttons and\n"
    "chains, the covers, fonts and tunes, and every article reachable from\n"
    "index.art, help.art, search.lst and links; links to missing articles\n"
    "(ART:), panels (PAN:), tunes (MSX:) and documents (EXE:) are reported too.\n"
    "Warnings (FILE:LINE: warning: ...) name what the reader lives with but an\n"
    "author did not mean: unknown tags, a tag without #> that swallows the next,\n"
    "a LINK without ENDL, UTF-8 or Windows-1252 text (not in a face with a .TTT\n"
    "table), byte-order marks, CR-only line ends, text wider than the narrowest\n"
    "article band (or its column), pictures larger than the screen.\n"
    "Also warned: a TITLE wider than the narrowest caption box, a PICLINK hover\n"
    "picture of another size than its picture, an animated GIF (the reader\n"
    "shows its first frame).\n"
    "Prints one line per fault, FILE:LINE: message (FILE: message for a fault\n"
    "of the whole file; every stop of a line, each with what to write instead\n"
    "where lint knows it; setup.cfg by field and allowed values), then a\n"
    "summary: \"DIR: no problems (N warnings in M files); ...\" or the counts.\n"
    "Exits 1 when there is any problem, or any warning with --strict.\n"
    "Temporary files go where the reader puts its own.",
    run_lint,
};
static MagtoolRegistrar registrar(kLint);

static const char kKeydefs[] = "DATA/configs/keydefs.cfg";
static const char kMsxList[] = "DATA/configs/msx.txt";
static const char kSearchConfig[] = "DATA/configs/search.txt";
static const char kSearchList[] = "DATA/configs/search.lst";

// ---- Opening the issue -----------------------------------------------------------

static long long modified_time(const std::string& path)
{
    struct stat st;
    // A file that cannot be examined counts as time 0, older than any real one.
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // Seconds and nanoseconds are joined into one number, so two files written within the same
    // second still compare correctly: 2 s and 5 ns give 2000000005.
    return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// With both forms present, every file of the tree edited after the archive
// was written is one the archive does not hold yet.
static void warn_newer_than_archive()
{
    std::vector<std::string> names;
    magtool_tree_files(&names);
    long long packed = modified_time("data.rs");
    for (const std::string& name : names) {
        // Only a strictly later time warns; a file with the same time as the archive passes.
        if (modified_time(name) > packed)
            lint_warning(name, 0, "newer than data.rs: the archive holds an older copy (pack again)");
    }
}

// Opens the archive in the parent once a child has read it without a stop.
static int open_issue(const IssueOptions& options, OpenIssue* opened)
{
    std::string why;
    if (!magtool_open_issue(options, opened, &why)) {
        // The reason arrives as "FILE: message" and is split at the first ": ", so that "data.rs:
        // cannot open" is reported against data.rs with "cannot open" as its message.
        size_t colon = why.find(": ");
        lint_problem(why.substr(0, colon), 0, why.substr(colon + 2));
        return 0;
    }
    // A folder with neither form has nothing to check, so it counts as one problem and the caller
    // skips the checks.
    if (opened->form == ISSUE_PLAIN) {
        lint_problem("data.rs", 0, "no data.rs and no DATA folder here: not an issue");
        return 0;
    }
    // With one form only there is no choice to explain, and nothing to compare the ages of.
    if (opened->bothForms) {
        printf(opened->form == ISSUE_TREE ? "checking the DATA folder (data.rs beside it is not read; --packed checks it)\n"
                                          : "checking data.rs (the DATA folder beside it is not read)\n");
        warn_newer_than_archive();
    }
    // The trial run happens in a child because a broken archive stops the process that reads it;
    // here it becomes a reported problem and the summary still gets printed.
    LintOutcome read = lint_run([&] { magtool_issue_resources(*opened); });
    if (!read.ok) {
        lint_problem(opened->form == ISSUE_TREE ? "DATA" : "data.rs", 0, read.stop);
        return 0;
    }
    // What the child opened ended with the child, so the same call is made again in this process,
    // for the later checks to read from.
    magtool_issue_resources(*opened);
    return 1;
}

// ---- Settings, keys, fixed pictures --------------------------------------------

// The reader stops on any stored setting out of range with one message;
// lint names each field, its value and what it may hold.
static void check_setup()
{
    // A setup.cfg in the issue folder takes precedence over the one under DATA/configs, and the
    // problems are reported under the name chosen here.
    std::string file = lint_is_file("setup.cfg") ? "setup.cfg" : "DATA/configs/setup.cfg";
    // The defaults go in before the load, so fields the file does not reach hold valid values
    // instead of whatever was there.
    LintOutcome load = lint_run([] {
        setup_defaults(&engineSetup);
        setup_load();
        for (const SetupField& field : kSetupFields)
            lint_send(std::to_string(engineSetup.*field.member));
    });
    // A load without a stop means that every stored value was accepted; the work below only
    // explains a stop.
    if (load.ok)
        return;
    std::string stop = load.stop;
    // Leading line breaks and spaces are cut because the message has to fit on a line after the
    // file name.
    while (!stop.empty() && (stop[0] == '\n' || stop[0] == ' '))
        stop.erase(0, 1);
    // The values as the reader read them: the fields a short file does not
    // reach keep their defaults.
    std::string bytes;
    // Without the bytes no field can be named, so the reader's own message is all there is to
    // report.
    if (!lint_read_resource(file, &bytes) && !lint_read_resource("DATA/configs/setup.cfg", &bytes)) {
        lint_problem(file, 0, stop);
        return;
    }
    EngineSetup values;
    setup_defaults(&values);
    int reported = 0;
    for (size_t i = 0; i < SETUP_STORED_FIELDS; i++) {
        const SetupField& field = kSetupFields[i];
        int value = values.*field.member;
        // Field i occupies bytes i*4 to i*4+3 and replaces the default only when all four are
        // there: field 2 needs a file of at least 12 bytes.
        if (bytes.size() >= i * 4 + 4) {
            uint32_t v = 0;
            // Builds the number from its lowest byte up, whatever the host's byte order: 00 01 00
            // 00 gives 256, and FF FF FF FF becomes -1. The cast to unsigned char keeps bytes from
            // 80 up from spreading their sign into the higher bits.
            for (int b = 0; b < 4; b++)
                v |= (uint32_t)(unsigned char)bytes[i * 4 + (size_t)b] << (8 * b);
            value = (int)v;
        }
        if (setup_field_valid(field, value))
            continue;
        lint_problem(file, 0, std::string(field.name) + " is " + std::to_string(value) + ", allowed: " + field.limits +
                                  " (" + stop + "; magtool setup reads and writes the fields)");
        reported++;
    }
    // The load stopped although each field looks valid, so the cause lies elsewhere; the plain
    // message is reported to keep the failure from vanishing.
    if (!reported)
        lint_problem(file, 0, stop);
}

// Looks at the file twice: its size from the raw bytes, then the codes as keydefs_create loads
// them. A short file is a problem but does not end the check, as the slots it does hold are still
// worth testing.
static void check_keydefs()
{
    std::string bytes;
    if (!lint_read_resource(kKeydefs, &bytes)) {
        lint_problem(kKeydefs, 0, "missing: no key does anything");
        return;
    }
    // Each slot takes 4 bytes, so a file of 40 bytes holds slots 0 to 9 and the message names 10
    // to 23. The 96 and 23 in the text are fixed and must follow any change of KEYDEFS_SLOTS.
    if (bytes.size() < 4 * KEYDEFS_SLOTS)
        lint_problem(kKeydefs, 0, std::to_string(bytes.size()) + " bytes, not 96: slots " +
                                      std::to_string(bytes.size() / 4) + " to 23 are unbound");
    LintOutcome keys = lint_run([] {
        keydefs_create();
        for (int slot = 0; slot < KEYDEFS_SLOTS; slot++)
            lint_send(std::to_string(keydefs_slot_key(slot)));
    });
    if (!keys.ok) {
        lint_problem(kKeydefs, 0, keys.stop);
        return;
    }
    // Stops at the last slot stored in full, since the size message already covers the rest: with
    // 40 bytes slot 9 is tested (9*4+4 is 40) and slot 10 is not.
    for (size_t slot = 0; slot < keys.results.size() && slot * 4 + 4 <= bytes.size(); slot++) {
        int code = atoi(keys.results[slot].c_str());
        // Slot 2 is read but never asked: leaving it unbound is fine.
        if (code == 0 && slot != 2)
            lint_problem(kKeydefs, 0, "slot " + std::to_string(slot) + " is unbound (scan code 0)");
        else if (code < 0 || code > 255)
            lint_problem(kKeydefs, 0, "slot " + std::to_string(slot) + " holds " + std::to_string(code) +
                                          ", not a scan code 0-255: it can never match");
    }
}

// A width of 0 means that any size will do; sizeMessage is then not used and may be null.
static void check_picture(const char* name, int width, int height, const char* sizeMessage)
{
    if (!lint_resource_exists(name)) {
        lint_problem(name, 0, "missing");
        return;
    }
    // The picture is loaded in the child, so only its size comes back, as text such as "640 480".
    LintOutcome load = lint_run([&] {
        Pix pix = Pix();
        pix_load(name, &pix);
        lint_send(std::to_string(pix.width) + " " + std::to_string(pix.height));
    });
    if (!load.ok) {
        lint_problem(name, 0, load.stop);
        return;
    }
    // A load can succeed on a damaged picture, which is worth a warning rather than a problem.
    lint_warn_damaged(load, name, "");
    int w = 0, h = 0;
    // The width is tested first, so the result is parsed only when a size is demanded. A 320 x 240
    // picture where 640 x 480 is wanted is reported with both sizes.
    if (width && sscanf(load.results.at(0).c_str(), "%i %i", &w, &h) == 2 && (w != width || h != height))
        lint_problem(name, 0, std::string(sizeMessage) + " (" + std::to_string(w) + " x " +
                                  std::to_string(h) + ", not " + std::to_string(width) + " x " +
                                  std::to_string(height) + ")");
}

static void check_plasma()
{
    const char* name = "DATA/panels/plasma.gif";
    if (!lint_resource_exists(name)) {
        lint_problem(name, 0, "missing");
        return;
    }
    // Both faults, an unreadable GIF and a wrong size, are raised as fatal errors inside the
    // child, so they come back the same way, as load.stop.
    LintOutcome load = lint_run([&] {
        Pix8 map = Pix8();
        if (!pix8_load_gif(name, &map, nullptr))
            fatal_error(__LINE__, "magazine", "Pix loader error ![GIF]");
        if (map.width != 640 || map.height != 480)
            fatal_error(__LINE__, "magazine", "Wrong plasma file ! (not 640 x 480)");
    });
    if (!load.ok)
        lint_problem(name, 0, load.stop);
}

// The window icon is read by SDL's own BMP reader (any depth it knows, 1-bit
// included); a missing one leaves the default icon.
static void check_icon()
{
    const char* name = "DATA/panels/icon.bmp";
    if (!lint_resource_exists(name))
        return;
    // An unreadable icon does not stop the reader, so SDL's error text is sent back as a result
    // and not raised as a stop; an empty string means the icon loaded.
    LintOutcome load = lint_run([&] {
        ResourceData file;
        SDL_RWops* stream = resource_read(name, &file) ? sdl().SDL_RWFromConstMem(file.bytes, (int)file.size) : nullptr;
        // The 1 makes SDL close the stream itself. The stream reads straight from file.bytes, so
        // the resource may be freed only after this call.
        SDL_Surface* icon = stream ? sdl().SDL_LoadBMP_RW(stream, 1) : nullptr;
        resource_data_free(&file);
        if (!icon)
            lint_send(sdl().SDL_GetError());
        else
            lint_send("");
    });
    if (!load.ok)
        lint_problem(name, 0, load.stop);
    else if (!load.results.empty() && !load.results[0].empty())
        lint_problem(name, 0, "SDL cannot read the icon: " + load.results[0] +
                                  " (the window keeps the default icon)");
}

// The launcher shows its picture through the dialog layer's BMP reader: an
// 8- or 24-bit uncompressed BMP, or none (a plain picture instead).
static void check_launcher_picture()
{
    const char* name = "DATA/panels/launcher.bmp";
    if (!lint_resource_exists(name))
        return;
    // Goes through the same LoadBitmapA call on the dialog resources as the launcher, so a BMP
    // that other programs open can still fail here.
    LintOutcome load = lint_run([&] {
        HBITMAP bitmap = LoadBitmapA(&setupDialogResources, "BITMAP_1");
        if (!bitmap) {
            // Attaches the file name and the reason to the error that follows, so it has to be
            // called first.
            fatal_about(name, load_reason());
            fatal_error(__LINE__, "setup", "Cannot get Bitmap for bitmap setup !");
        }
        DeleteObject(bitmap);
    });
    if (!load.ok)
        lint_problem(name, 0, load.stop);
}

static void check_fixed_files()
{
    const char* font = "DATA/fonts/fixed.fnt";
    if (!lint_resource_exists(font)) {
        lint_problem(font, 0, "missing");
    } else {
        // The font is built only to see whether its constructor stops; it is never deleted, as the
        // child's end releases it.
        LintOutcome load = lint_run([&] { BitFont* f = new BitFont(font); (void)f; });
        if (!load.ok)
            lint_problem(font, 0, load.stop);
    }
    check_picture("DATA/panels/cov.png", 0, 0, nullptr);
    check_picture("DATA/panels/tamsel.png", 0, 0, nullptr);
    check_picture("DATA/panels/cov2.png", 0, 0, nullptr);
    // The one picture in this list with a required size; those passed with zeros only have to
    // load.
    check_picture("DATA/panels/text.png", 640, 480, "Wrong cover sizes !");
    check_picture("DATA/panels/cursor.png", 0, 0, nullptr);
    check_icon();
    check_launcher_picture();
    check_plasma();
}

// ---- Music and search lists ---------------------------------------------------------

static void check_music_list()
{
    // Returns early on faults that make the rest of the list meaningless: no file, no count, or a
    // count out of range. Later faults are reported and the check goes on.
    std::string bytes;
    if (!lint_read_resource(kMsxList, &bytes)) {
        lint_problem(kMsxList, 0, "missing (Cannot open modules list !)");
        return;
    }
    lint_check_text_file(kMsxList);
    std::vector<std::string> lines = lint_name_lines(kMsxList);
    int count = 0;
    // An empty list is caught before lines[0] is touched. The %i format also takes prefixed
    // numbers, so "010" reads as 8 and "0x10" as 16.
    if (lines.empty() || sscanf(lines[0].c_str(), "%i", &count) != 1) {
        lint_problem(kMsxList, 1, "the first line must be the number of tunes");
        return;
    }
    if (count < 1 || count > 1024) {
        lint_problem(kMsxList, 1, std::to_string(count) + " tunes: MSX range error ! (1 to 1024)");
        return;
    }
    if ((int)lines.size() < count + 1)
        lint_problem(kMsxList, (int)lines.size() + 1,
                     "the list names " + std::to_string(lines.size() - 1) + " of its " +
                         std::to_string(count) + " tunes");
    if (lines.size() > 1 && lines[1] == "+PLIST")
        lint_problem(kMsxList, 2, "a list must not start with +PLIST (it would start itself)");
    // Tune i stands at lines[i], which is line i + 1 of the file. Both limits are needed: a short
    // list ends the loop early, and lines past the count are not checked.
    for (int i = 1; i <= count && i < (int)lines.size(); i++)
        lint_check_tune(lines[(size_t)i], kMsxList, i + 1);
    lint_check_tune("DATA/msx/beg.xm", "DATA/msx/beg.xm", 0);
}

// The picture, the configuration and the list are checked independently, so a fault in one does
// not hide faults in the others.
static void check_search(LintIssue* issue)
{
    check_picture("DATA/panels/search.jpg", 0, 0, nullptr);
    std::string config;
    if (!lint_read_resource(kSearchConfig, &config)) {
        lint_problem(kSearchConfig, 0, "missing (Cannot open search config file !)");
    } else {
        lint_check_text_file(kSearchConfig);
        int values[4];
        // All four numbers must parse; anything after the fourth is ignored.
        if (sscanf(config.c_str(), "%i %i %i %i", &values[0], &values[1], &values[2], &values[3]) != 4)
            lint_problem(kSearchConfig, 1, "Error while scaning search config file ! (four numbers expected)");
    }
    std::string list;
    if (!lint_read_resource(kSearchList, &list)) {
        lint_problem(kSearchList, 0, "missing (Cannot open search list !)");
        return;
    }
    lint_check_text_file(kSearchList);
    std::vector<std::string> names = lint_name_lines(kSearchList);
    // Articles found here are only queued, with the list line that named them; their contents are
    // read later by lint_check_articles. An empty line is a fault too, and gets its own wording
    // because there is no name to print.
    for (size_t i = 0; i < names.size(); i++) {
        if (!lint_resource_exists(names[i]))
            lint_problem(kSearchList, (int)i + 1,
                         names[i].empty() ? "empty line (Cannot open artFile !)"
                                          : names[i] + ": missing article (Cannot open artFile !)");
        else
            lint_queue_article(issue, names[i], kSearchList, (int)i + 1);
    }
}

// ---- The command -----------------------------------------------------------------------

static int run_lint(int argc, char** argv)
{
    IssueOptions options;
    int strict = 0, named = 0;
    for (int i = 1; i < argc; i++) {
        // The pointer is kept to notice when the option parser has set a new folder. named counts
        // folders from either source, so "--issue A B" fails at B and a repeated --issue fails as
        // well.
        const char* before = options.dir;
        // Gets i by address, so an option with a value can step over it. Below 0 is a usage error,
        // 0 means the argument is not one of the issue options.
        int taken = magtool_issue_option(argc, argv, &i, &options);
        if (taken < 0 || (options.dir != before && named++))
            return magtool_usage_error(kLint);
        if (taken)
            continue;
        if (!strcmp(argv[i], "--strict"))
            strict = 1;
        else if (argv[i][0] != '-' && !named++)
            options.dir = argv[i];
        else
            return magtool_usage_error(kLint);
    }
    const char* dir = options.dir;
    struct stat folder;
    // Tested before anything is opened, so a mistyped folder gives one clear error and no summary.
    if (stat(dir, &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        fprintf(stderr, "magtool lint: %s: cannot enter the folder\n", dir);
        return 1;
    }
    OpenIssue opened{};
    LintIssue issue{};
    // When opening fails, the fault is already counted as a problem, so the checks are skipped but
    // the summary below still prints and the status is 1.
    if (open_issue(options, &opened)) {
        lint_check_text_encoding();
        check_setup();
        check_keydefs();
        check_fixed_files();
        lint_check_text_file("DATA/configs/fonts.txt");
        lint_check_fonts(&issue);
        lint_check_panels(&issue);
        check_music_list();
        lint_queue_article(&issue, "DATA/arts/index.art", "DATA/arts/index.art", 0);
        lint_queue_article(&issue, "DATA/arts/help.art", "DATA/arts/help.art", 0);
        check_search(&issue);
        html_check_config("DATA/configs/html.txt");
        // Works through the queue the calls above have filled, so a new check that queues articles
        // must be placed before it.
        lint_check_articles(&issue);
    }
    // Runs whether or not the issue opened, and before any of the returns below.
    magtool_close_issue(&opened);
    int problems = lint_problem_count(), warnings = lint_warning_count();
    // Adds an "s" for every number but 1: "0 files", "1 file", "2 files".
    auto plural = [](int n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    std::string files = plural(lint_file_count(), "file");
    // Problems decide first, so the status is 1 with or without --strict; warnings are mentioned
    // only when there are some.
    if (problems) {
        std::string counts = plural(problems, "problem") + (warnings ? ", " + plural(warnings, "warning") : "");
        printf("%s: %s in %s\n", dir, counts.c_str(), files.c_str());
        return 1;
    }
    std::string checked = std::to_string(issue.articles.size()) + " articles, " + plural(issue.panelCount, "panel");
    // Reached only with no problems, so here --strict alone turns warnings into a failure.
    if (warnings && strict) {
        printf("%s: no problems, but %s in %s (--strict fails on warnings); %s\n", dir,
               plural(warnings, "warning").c_str(), files.c_str(), checked.c_str());
        return 1;
    }
    printf("%s: no problems (%s in %s); %s\n", dir, plural(warnings, "warning").c_str(), files.c_str(),
           checked.c_str());
    return 0;
}

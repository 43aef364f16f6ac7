// magtool lint: checks a whole issue as the reader would load it and reports
// every problem as FILE:LINE: message.
#include "tools/magtool/lint.h"
#include "tools/magtool/magtool.h"

#include "app/main.h"
#include "app/misc.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/pixload.h"
#include "shell/magazine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

static int run_lint(int argc, char** argv);

static const MagtoolCommand kLint = {
    "lint",
    "[DIR]",
    "check a whole issue as the reader would load it",
    "Checks the issue in DIR (default: the current folder) as the reader loads it:\n"
    "data.rs when it is there, otherwise the DATA folder as it would be packed.\n"
    "Every configuration file, every panel with its pictures, masks, buttons and\n"
    "chains, the covers, fonts and tunes, and every article reachable from\n"
    "index.art, help.art, search.lst and links; links to missing articles\n"
    "(ART:), panels (PAN:), tunes (MSX:) and documents (EXE:) are reported too.\n"
    "Prints one line per problem, FILE:LINE: message, then a summary; exits 1\n"
    "when there is any problem. Temporary files go where the reader puts its own.",
    run_lint,
};
static MagtoolRegistrar registrar(kLint);

static const char kKeydefs[] = "DATA/configs/keydefs.cfg";
static const char kMsxList[] = "DATA/configs/msx.txt";
static const char kSearchConfig[] = "DATA/configs/search.txt";
static const char kSearchList[] = "DATA/configs/search.lst";

// ---- Opening the issue -----------------------------------------------------------

static int is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static void collect_files(const std::string& dir, const std::string& prefix,
                          std::vector<std::string>* names)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> children;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            children.push_back(e->d_name);
    }
    closedir(d);
    std::sort(children.begin(), children.end());
    for (const std::string& child : children) {
        std::string path = dir + "/" + child;
        if (is_folder(path))
            collect_files(path, prefix + child + "/", names);
        else if (lint_is_file(path))
            names->push_back(prefix + child);
    }
}

// An unpacked issue is checked as its packed form: every file below DATA/
// stored (uncoded) in a temporary archive, as `magtool pack` would name it.
static int pack_data_tree(const std::string& archive)
{
    std::vector<std::string> names;
    collect_files("DATA", "DATA/", &names);
    FILE* out = fopen(archive.c_str(), "wb");
    if (!out)
        return 0;
    int ok = 1;
    for (const std::string& name : names) {
        FILE* in = fopen(name.c_str(), "rb");
        std::string bytes;
        if (in) {
            bytes = magtool_read_all(in);
            fclose(in);
        }
        unsigned char header[270];
        if (!in || bytes.size() > INT_MAX) {
            lint_problem(name, 0, "cannot be read");
            continue;
        }
        if (!resource_pack_header(header, name.c_str(), (int)bytes.size(), (int)bytes.size(), 0)) {
            lint_problem(name, 0, "name longer than an archive entry holds (256 characters)");
            continue;
        }
        ok &= fwrite(header, 1, sizeof header, out) == sizeof header &&
              fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    }
    ok &= fclose(out) == 0;
    return ok;
}

struct OpenedIssue {
    std::string archive;   // absolute path of the archive read
    std::string tempDir;   // holds a packed DATA tree; removed at the end
};

// Opens the archive in the parent once a child has read it without a stop.
static int open_issue(OpenedIssue* opened)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 0;
    if (lint_is_file("data.rs")) {
        opened->archive = std::string(cwd) + "/data.rs";
    } else if (is_folder("DATA")) {
        char pattern[] = "/tmp/magtool-lint-XXXXXX";
        if (!mkdtemp(pattern)) {
            lint_problem("DATA", 0, "cannot make a temporary folder to pack the issue into");
            return 0;
        }
        opened->tempDir = pattern;
        opened->archive = opened->tempDir + "/data.rs";
        if (!pack_data_tree(opened->archive)) {
            lint_problem("DATA", 0, "cannot pack the folder into " + opened->archive);
            return 0;
        }
    } else {
        lint_problem("data.rs", 0, "no data.rs and no DATA folder here: not an issue");
        return 0;
    }
    LintOutcome read = lint_run([&] { resource_open_file(opened->archive.c_str()); });
    if (!read.ok) {
        lint_problem("data.rs", 0, read.stop);
        return 0;
    }
    resource_open_file(opened->archive.c_str());
    return 1;
}

// ---- Settings, keys, fixed pictures --------------------------------------------

static void check_setup()
{
    std::string file = lint_is_file("setup.cfg") ? "setup.cfg" : "DATA/configs/setup.cfg";
    LintOutcome load = lint_run([] {
        setup_defaults(&engineSetup);
        setup_load();
    });
    if (!load.ok)
        lint_problem(file, 0, load.stop + " (a stored setting is out of range)");
}

static void check_keydefs()
{
    std::string bytes;
    if (!lint_read_resource(kKeydefs, &bytes)) {
        lint_problem(kKeydefs, 0, "missing: no key does anything");
        return;
    }
    if (bytes.size() < 4 * KEYDEFS_SLOTS)
        lint_problem(kKeydefs, 0, std::to_string(bytes.size()) + " bytes, not 96: slots " +
                                      std::to_string(bytes.size() / 4) + " to 23 are unbound");
    LintOutcome keys = lint_run([] {
        KeyDefs* defs = new KeyDefs();
        (void)defs;
        for (int slot = 0; slot < KEYDEFS_SLOTS; slot++)
            lint_send(std::to_string(keyTable[slot]));
    });
    if (!keys.ok) {
        lint_problem(kKeydefs, 0, keys.stop);
        return;
    }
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

static void check_picture(const char* name, int width, int height, const char* sizeMessage)
{
    if (!lint_resource_exists(name)) {
        lint_problem(name, 0, "missing");
        return;
    }
    LintOutcome load = lint_run([&] {
        Pix pix = Pix();
        pix_load(name, &pix);
        lint_send(std::to_string(pix.width) + " " + std::to_string(pix.height));
    });
    if (!load.ok) {
        lint_problem(name, 0, load.stop);
        return;
    }
    int w = 0, h = 0;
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
    LintOutcome load = lint_run([&] {
        ResourceLock* lock = resource_lock(name);
        Pix8 map = Pix8();
        int ok = gif_load(lock->path, &map, nullptr);
        resource_unlock(lock->path);
        if (!ok)
            fatal_error(__LINE__, "magazine", "Pix loader error ![GIF]");
        if (map.width != 640 || map.height != 480)
            fatal_error(__LINE__, "magazine", "Wrong plasma file ! (not 640 x 480)");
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
        LintOutcome load = lint_run([&] { BitFont* f = new BitFont(font); (void)f; });
        if (!load.ok)
            lint_problem(font, 0, load.stop);
    }
    check_picture("DATA/panels/cov.png", 0, 0, nullptr);
    check_picture("DATA/panels/tamsel.png", 0, 0, nullptr);
    check_picture("DATA/panels/cov2.png", 0, 0, nullptr);
    check_picture("DATA/panels/text.png", 640, 480, "Wrong cover sizes !");
    check_picture("DATA/panels/cursor.png", 0, 0, nullptr);
    check_picture("DATA/panels/icon.bmp", 0, 0, nullptr);
    check_plasma();
}

// ---- Music and search lists ---------------------------------------------------------

static void check_music_list()
{
    std::string bytes;
    if (!lint_read_resource(kMsxList, &bytes)) {
        lint_problem(kMsxList, 0, "missing (Cannot open modules list !)");
        return;
    }
    std::vector<std::string> lines = lint_name_lines(kMsxList);
    int count = 0;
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
    for (int i = 1; i <= count && i < (int)lines.size(); i++)
        lint_check_tune(lines[(size_t)i], kMsxList, i + 1);
    lint_check_tune("DATA/msx/beg.xm", "DATA/msx/beg.xm", 0);
}

static void check_search(LintIssue* issue)
{
    check_picture("DATA/panels/search.jpg", 0, 0, nullptr);
    std::string config;
    if (!lint_read_resource(kSearchConfig, &config)) {
        lint_problem(kSearchConfig, 0, "missing (Cannot open search config file !)");
    } else {
        int values[4];
        if (sscanf(config.c_str(), "%i %i %i %i", &values[0], &values[1], &values[2], &values[3]) != 4)
            lint_problem(kSearchConfig, 1, "Error while scaning search config file ! (four numbers expected)");
    }
    std::string list;
    if (!lint_read_resource(kSearchList, &list)) {
        lint_problem(kSearchList, 0, "missing (Cannot open search list !)");
        return;
    }
    std::vector<std::string> names = lint_name_lines(kSearchList);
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

static void remove_temp(const std::string& dir)
{
    if (dir.empty())
        return;
    unlink((dir + "/data.rs").c_str());
    rmdir(dir.c_str());
}

static int run_lint(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-'))
        return magtool_usage_error(kLint);
    const char* dir = argc == 2 ? argv[1] : ".";
    if (chdir(dir) != 0) {
        fprintf(stderr, "magtool lint: %s: cannot enter the folder\n", dir);
        return 1;
    }
    OpenedIssue opened;
    LintIssue issue{};
    if (open_issue(&opened)) {
        check_setup();
        check_keydefs();
        check_fixed_files();
        lint_check_fonts(&issue);
        lint_check_panels(&issue);
        check_music_list();
        lint_queue_article(&issue, "DATA/arts/index.art", "DATA/arts/index.art", 0);
        lint_queue_article(&issue, "DATA/arts/help.art", "DATA/arts/help.art", 0);
        check_search(&issue);
        lint_check_articles(&issue);
    }
    resource_close();
    remove_temp(opened.tempDir);
    int problems = lint_problem_count();
    if (problems) {
        printf("%s: %i problem%s in %i file%s\n", dir, problems, problems == 1 ? "" : "s",
               lint_file_count(), lint_file_count() == 1 ? "" : "s");
        return 1;
    }
    printf("%s: clean: %i articles, %i panels\n", dir, (int)issue.articles.size(), issue.panelCount);
    return 0;
}

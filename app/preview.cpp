/*
 * Runs the reader on one article and loads it again whenever the DATA tree changes. A fatal stop
 * inside the loader is thrown as an exception through a trap, caught in preview_load and turned
 * into a page of text, so the event loop goes on. The magazine gets its articles through the same
 * function, by way of a loader hook that must be set before the start. An inotify descriptor,
 * polled once per loop pass, tells when to reload.
 */
#include "app/preview.h"

#include "app/main.h"
#include "base/misc.h"
#include "app/options.h"
#include "articles/art.h"
#include "fsys/mx_fsys.h"
#include "shell/magazine.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- Loading with the stop on the page ----------------------------------------

namespace {

struct LoadStop {
    std::string text;
};

// Must not return, as the code that stopped cannot go on. The text is copied into the exception,
// so it outlives the buffers that unwinding releases.
[[noreturn]] void throw_stop(const char* text)
{
    throw LoadStop{text};
}

// Adds one line holding a single run and moves y down by its height of 16. The width counts 8 per
// byte, so a full piece of 76 is 608 wide and, starting at 8, ends at 616.
void add_text_line(Art* art, int* y, const std::string& text, uint32_t colour)
{
    ArtLine* line = new ArtLine();
    TextRun* run = new TextRun();
    run->text = new char[text.size() + 1];
    memcpy(run->text, text.c_str(), text.size() + 1);
    run->width = (int)text.size() * 8;
    run->height = 16;
    run->x = 8;
    run->y = *y + 16;
    run->colour = colour;
    run->antialias = 1;
    run->linkId = -1;
    run->justifyLimit = 320;
    line->x = 8;
    line->y = *y;
    line->width = run->width;
    line->height = 16;
    line->runs = run;
    art_add_line(art, line);
    *y += 16;
}

// The stop's words on the page, in the bitmap font, cut to the view's width.
void show_stop(Art* art, const std::string& stopText, const std::string& subject)
{
    std::string message = fatal_message(stopText.c_str());
    std::vector<std::pair<std::string, uint32_t>> lines = {
        {"The article stopped the reader here:", 0xFFFFFF},
        {"", 0},
        {art->name, 0xFFFFFF},
        {message, 0xFF4040},
    };
    if (!subject.empty())
        lines.push_back({subject, 0xFF4040});
    lines.push_back({"", 0});
    lines.push_back({"It is loaded again as soon as a file of DATA/ changes.", 0xA0A0A0});
    int y = 8;
    for (auto& line : lines) {
        // A blank line only moves y: the loop below would run no pass for it and leave no gap.
        if (line.first.empty()) {
            y += 16;
            continue;
        }
        // Longer text goes on in further lines: 160 bytes become pieces of 76, 76 and 8.
        for (size_t start = 0; start < line.first.size(); start += 76)
            add_text_line(art, &y, line.first.substr(start, 76), line.second);
    }
    // With a short name and message and no subject, six lines of 16 take y from 8 to 104, and the
    // height is 124.
    art->contentHeight = y + 20;
    ArtLine* marker = new ArtLine();
    marker->y = art->contentHeight;
    marker->width = 1;
    marker->height = 1;
    art_add_line(art, marker);
    const char title[] = "Preview: the article does not load";
    art->title = new char[sizeof title];
    memcpy(art->title, title, sizeof title);
    art->titleColour = 0xFF4040;
    // Comes last, once every line has been added.
    art_build_links_table(art);
}

}  // namespace

Art* preview_load(const char* name, std::string* stop)
{
    Art* art = new Art();
    std::string stopText;
    // The trap is set only around art_load, where a catch is waiting, and taken out on both ways
    // out of the try block.
    fatal_set_trap(throw_stop);
    try {
        art_load(art, name);
    } catch (const LoadStop& s) {
        stopText = s.text;
    }
    fatal_set_trap(nullptr);
    // Written on success too: an empty string then tells the caller that the article loaded.
    if (stop)
        *stop = stopText;
    if (!stopText.empty()) {
        // The parser has closed and unlocked its file on the way out; the
        // partial article goes with its pictures and glyph sets.
        std::string subject = fatal_subject();
        // The same Art is filled again by show_stop, so the caller gets a usable page either way.
        // The subject is copied before the partial article is released.
        art_free(art);
        show_stop(art, stopText, subject);
    }
    return art;
}

// The loader hook takes a function of one argument, and a default argument is not part of a
// function's type.
static Art* load_for_magazine(const char* name)
{
    return preview_load(name);
}

// ---- Watching the tree ------------------------------------------------------------

static const uint32_t kWatchEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB;

// An inotify watch covers one folder, not those below it, so each subfolder gets its own. Adding
// the watch before listing means that a subfolder made in between is either listed or reported as
// an event.
static void watch_folder(int fd, const std::string& folder)
{
    if (inotify_add_watch(fd, folder.c_str(), kWatchEvents | IN_ONLYDIR) < 0)
        return;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        std::string path = folder + "/" + e->d_name;
        struct stat st;
        // lstat does not follow links, so a link back to a parent folder cannot make the recursion
        // endless.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            watch_folder(fd, path);
    }
    closedir(dir);
}

void preview_watch_open(PreviewWatch* watch, const char* root)
{
    // Reading must not block, because preview_watch_changed reads until nothing is left.
    watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd >= 0)
        watch_folder(watch->fd, root);
}

int preview_watch_changed(PreviewWatch* watch)
{
    if (watch->fd < 0)
        return 0;
    int changed = 0;
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(watch->fd, buffer, sizeof buffer);
        if (n <= 0)
            return changed;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = (const inotify_event*)(buffer + at);
            changed = 1;
            // Events vary in length: the 16-byte header is followed by len bytes of padded name,
            // so a len of 16 moves on by 32.
            at += (ssize_t)(sizeof *e + e->len);
        }
    }
}

void preview_watch_close(PreviewWatch* watch)
{
    if (watch->fd >= 0)
        close(watch->fd);
    // Makes a second close, or a later look for changes, do nothing.
    watch->fd = -1;
}

// ---- The run --------------------------------------------------------------------------

int preview_main(const char* article)
{
    struct stat st;
    if (stat("DATA", &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "orvane: --preview needs an unpacked issue: no DATA folder here\n");
        return OPTIONS_BAD_STATUS;
    }
    // The tree the author edits, even when an older data.rs lies beside it.
    resource_open_issue(".", RESOURCE_TREE_FIRST);
    // These settings, the first article and the loader are in place before main_start runs.
    readerOptions.skipCover = 1;
    readerOptions.window = readerOptions.fullscreen ? 0 : 1;
    magazine_set_first_article(article);
    magazine_set_article_loader(load_for_magazine);
    PreviewWatch watch;
    preview_watch_open(&watch, "DATA");
    main_start();
    main_event_loop_reset();
    while (main_event_loop_pass()) {
        // A folder made since the start is watched from now on.
        if (preview_watch_changed(&watch) && magazine_current_article()) {
            // The watch is renewed before the load, so a file saved while the article is loading
            // raises an event for the next pass.
            preview_watch_close(&watch);
            preview_watch_open(&watch, "DATA");
            magazine_replace_article(preview_load(magazine_current_article_name()));
        }
    }
    preview_watch_close(&watch);
    main_finish();
    magazine_set_article_loader(nullptr);
    return 0;
}

// Navigation and actions: the article stack, opening articles and going
// back with a cross-fade, help, search, panel switches with their dissolve,
// panel buttons, music and export keys, and the shell opener.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "base/host.h"
#include "base/setup.h"
#include "base/misc.h"
#include "articles/art.h"
#include "articles/search.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"
#include "music/msx.h"
#include "platform/sdl.h"
#include "ui/panel.h"

#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

static const char kUnit[] = "magazine";

static const char kHelpArticle[] = "DATA/arts/help.art";

// ---- The article stack -----------------------------------------------------------

void magazine_stack_push()
{
    Magazine& m = magazine;
    if (m.stack_depth >= ARTICLE_STACK_SIZE)
        FATAL("Article stack overflow !");
    ArticleStackEntry& e = m.article_stack[m.stack_depth];
    e.view[0] = m.saved_view[0];
    e.view[1] = m.saved_view[1];
    e.selection = m.link_selection;
    e.line_scrolled = m.line_scrolled;
    memcpy(e.name, m.article_name, sizeof e.name);
    log_message("Pushed with scroll %i %i", e.view[0], e.view[1]);
    m.stack_depth++;
}

void magazine_stack_pop()
{
    Magazine& m = magazine;
    if (m.stack_depth < 1)
        FATAL("Article stack underflow !");
    m.stack_depth--;
    const ArticleStackEntry& e = m.article_stack[m.stack_depth];
    m.saved_view[0] = e.view[0];
    m.saved_view[1] = e.view[1];
    log_message("Poped with scroll %i %i", e.view[0], e.view[1]);
    m.link_selection = e.selection;
    m.line_scrolled = e.line_scrolled;
    memcpy(m.article_name, e.name, sizeof m.article_name);
}

// ---- Opening and leaving articles ---------------------------------------------------

// The cross-fade from work image 0 (the old article) to the new one, drawn
// by magazine_draw_view(kind, magazine_fade_target(), 1).
static void fade_loop(float oldFraction)
{
    magazine_animate_panel([&](float t) { magazine_fade_step(t); }, oldFraction, engineSetup.scrollFadeTime);
}

static void release_article()
{
    Magazine& m = magazine;
    art_free(m.article);
    delete m.article;
    m.article = nullptr;
}

// ---- An article that does not load ---------------------------------------------

namespace {
struct ArticleStop {
    std::string text;
};
}  // namespace

[[noreturn]] static void throw_article_stop(const char* text)
{
    throw ArticleStop{text};
}

static std::string base_name(const std::string& name)
{
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// What the caption box says about an article that stopped loading: "Cannot
// open NAME", or the stop's message where its file and line are known
// ("NAME:LINE: message"), the file shown without its folders.
std::string magazine_article_failure_note(const std::string& name, const std::string& stopText,
                                          const std::string& subject)
{
    std::string message = fatal_message(stopText.c_str());
    if (message.compare(0, 12, "Cannot open ") == 0 && subject.compare(0, name.size(), name) == 0) {
        // A file that is not there is the common case; any other reason is told.
        std::string reason = subject.size() > name.size() + 2 ? subject.substr(name.size() + 2) : "";
        bool missing = reason.empty() || reason == "missing" || reason == strerror(ENOENT);
        return "Cannot open " + base_name(name) + (missing ? "" : ": " + reason);
    }
    if (!subject.empty()) {
        size_t colon = subject.find(": ");
        std::string file = subject.substr(0, colon);
        size_t place = file.find(':', file.find_last_of("/\\") + 1);
        std::string shown = base_name(file.substr(0, place)) + (place == std::string::npos ? "" : file.substr(place));
        return shown + (colon == std::string::npos ? ": " + message : subject.substr(colon));
    }
    return base_name(name) + ": " + message;
}

// Loads the article; a stop while it loads ends only the load: its text in
// stopText, and null comes back.
static Art* load_trapped(const std::string& name, std::string* stopText)
{
    Art* art = nullptr;
    FatalTrap before = fatal_set_trap(throw_article_stop);
    try {
        art = magazine_load_article(name.c_str());
    } catch (const ArticleStop& stop) {
        *stopText = stop.text;
    }
    fatal_set_trap(before);
    return art;
}

Art* magazine_try_load_article(const char* name)
{
    std::string stopText;
    return load_trapped(name, &stopText);
}

// The same, and a stop is told: the caption box says why, standard error
// names the stop.
static Art* load_or_say(const std::string& name)
{
    std::string stopText;
    Art* art = load_trapped(name, &stopText);
    if (art)
        return art;
    std::string subject = fatal_subject();
    std::string note = magazine_article_failure_note(name, stopText, subject);
    fprintf(stderr, "orvane: %s not shown: %s%s\n", name.c_str(), fatal_message(stopText.c_str()).c_str(),
            subject.empty() ? "" : (" (" + subject + ")").c_str());
    magazine_say(note.c_str());
    return nullptr;
}

void magazine_open_article(const char* name)
{
    Magazine& m = magazine;
    // The name may live in a buffer this changes.
    std::string target(name, strnlen(name, sizeof m.article_name - 1));
    // The link stays where it was when the article does not load.
    Art* next = load_or_say(target);
    if (!next)
        return;
    magazine_draw_view(DRAW_KEEP_SELECTION, 1, 0);
    art_get_scroll(m.article, m.saved_view);
    magazine_stack_push();
    float oldFraction = art_scroll_fraction(m.article);
    release_article();
    memset(m.article_name, 0, sizeof m.article_name);
    memcpy(m.article_name, target.data(), target.size());
    m.article = next;
    m.saved_view[0] = 0;
    m.saved_view[1] = 0;
    m.link_selection = 0;
    m.line_scrolled = 0;
    magazine_draw_view(DRAW_KEEP_SELECTION, magazine_fade_target(), 1);
    fade_loop(oldFraction);
    magazine_save_place();
}

void magazine_go_back()
{
    Magazine& m = magazine;
    if (m.stack_depth < 1)
        magazine_stack_pop();   // the stop for an empty stack
    // An article changed on disk since it was left may not load again: the
    // one shown stays, and so does the stack.
    Art* previous = load_or_say(m.article_stack[m.stack_depth - 1].name);
    if (!previous)
        return;
    magazine_draw_view(DRAW_KEEP_SELECTION, 1, 0);
    float oldFraction = art_scroll_fraction(m.article);
    release_article();
    magazine_stack_pop();
    m.article = previous;
    art_set_scroll(m.article, m.saved_view);
    magazine_draw_view(DRAW_KEEP_SELECTION, magazine_fade_target(), 1);
    fade_loop(oldFraction);
    magazine_save_place();
}

// ---- The shell --------------------------------------------------------------------

// Schemes in any letter case, as addresses allow them.
static int is_address(const char* text)
{
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : kSchemes)
        if (strncasecmp(text, scheme, strlen(scheme)) == 0 && text[strlen(scheme)])
            return 1;
    return 0;
}

const char* magazine_shell_refusal(const char* text, const char* folder)
{
    static char why[300];
    if (is_address(text))
        return nullptr;
    if (!text[0]) {
        copy_limited(why, "Not opened: no document named", sizeof why);
        return why;
    }
    // Other addresses (file:, ftp: ...) and paths reach outside the issue.
    if (strchr(text, ':')) {
        snprintf(why, sizeof why, "Not opened: only http, https and mailto addresses");
        return why;
    }
    if (strchr(text, '/') || strchr(text, '\\') || strstr(text, "..")) {
        snprintf(why, sizeof why, "Not opened: %.200s is outside the issue", text);
        return why;
    }
    std::string path = std::string(folder) + "/" + text;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        snprintf(why, sizeof why, "Not opened: no %.200s beside the issue", text);
        return why;
    }
    if (!S_ISREG(info.st_mode)) {
        snprintf(why, sizeof why, "Not opened: %.200s is not a plain file", text);
        return why;
    }
    return nullptr;
}

void magazine_shell_open(const char* text)
{
    const char* why = magazine_shell_refusal(text, resource_issue_dir());
    if (why) {
        magazine_say(why);
        return;
    }
    char said[300];
    snprintf(said, sizeof said, "Opening %.200s", text);
    magazine_say(said);
    // One argument, never an option of the opener: a file goes by its path.
    std::string document = is_address(text) ? std::string(text) : std::string(resource_issue_dir()) + "/" + text;
    char program[] = "xdg-open";
    char* argv[] = {program, &document[0], nullptr};
    fflush(stdout);
    // The opener is started from a short-lived child, so it belongs to init
    // once it runs and never stays behind as a zombie of ours.
    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        pid_t opener;
        int failed = posix_spawnp(&opener, program, nullptr, nullptr, argv, environ);
        _exit(failed ? 1 : 0);
    }
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// ---- The frame's action steps ------------------------------------------------------

// The activate key is asked at most once a frame, by the first step that needs it.
struct Activation {
    int keyAsked;
    int keyPressed;
};

static int activated(Activation* a)
{
    if (mouseState->button_bits & MOUSE_BUTTON_LEFT)
        return 1;
    if (!a->keyAsked) {
        a->keyAsked = 1;
        a->keyPressed = keydefs_take(SLOT_ACTIVATE);
    }
    return a->keyPressed;
}

static void clear_current_action()
{
    memset(magazine.current_action, 0, sizeof magazine.current_action);
}

static void clear_button(int bit)
{
    mouseState->button_bits &= ~bit;
}

static const char* action_argument()
{
    art_link_action_text(magazine.current_action, magazine.action_text);
    return magazine.action_text + 4;
}

static int action_is(const char* prefix)
{
    return strncmp(magazine.current_action, prefix, 4) == 0;
}

static void step_back()
{
    Magazine& m = magazine;
    if (((mouseState->button_bits & MOUSE_BUTTON_RIGHT) || keydefs_take(SLOT_BACK)) &&
        m.stack_depth != 0) {
        clear_current_action();
        clear_button(MOUSE_BUTTON_RIGHT);
        magazine_go_back();
    }
}

static void step_help()
{
    Magazine& m = magazine;
    int asked = keydefs_take(SLOT_HELP) ||
                (panel_hovered_action(m.current_panel) == ACTION_HELP &&
                 (mouseState->button_bits & MOUSE_BUTTON_LEFT));
    if (asked && strcmp(m.article_name, kHelpArticle) != 0) {
        clear_current_action();
        clear_button(MOUSE_BUTTON_LEFT);
        magazine_open_article(kHelpArticle);
    }
}

static void step_article_link(Activation* activation)
{
    Magazine& m = magazine;
    if (!activated(activation) || !action_is("ART:"))
        return;
    const char* name = action_argument();
    // A link to the article shown keeps the click for as long as it is held.
    if (strcmp(name, m.article_name) == 0)
        return;
    clear_button(MOUSE_BUTTON_LEFT);
    magazine_open_article(name);
    clear_current_action();
}

static void step_search_result()
{
    Magazine& m = magazine;
    if (!m.pending_article[0])
        return;
    clear_current_action();
    magazine_open_article(m.pending_article);
    memset(m.pending_article, 0, sizeof m.pending_article);
}

// While the search box is open the key bindings capture every press: the
// presses go to the box in their order, and the quit key closes the box.
static void search_typing_frame(Magazine& m)
{
    if (!searchEngine.active)
        keydefs_capture_on();
    SearchPress presses[KEYDEFS_CAPTURE_QUEUE];
    SearchInput input = {presses, 0, keydefs_take_capture_cancel()};
    unsigned character = 0;
    for (int press; input.count < KEYDEFS_CAPTURE_QUEUE &&
                    (press = keydefs_take_captured_press(&character)) >= 0;)
        presses[input.count++] = {press & ~CAPTURE_SHIFTED, (press & CAPTURE_SHIFTED) != 0, character};
    search_frame(input, m.pending_article, &m.search_active, &m.frame);
    if (m.search_active == 0)
        keydefs_capture_off();
    if (searchEngine.note[0]) {
        magazine_say(searchEngine.note);
        searchEngine.note[0] = 0;
    }
}

static int searchAsked = 0;

void magazine_open_search()
{
    searchAsked = 1;
    magazine.recompose = 2;
}

static void step_search()
{
    Magazine& m = magazine;
    int asked = searchAsked;
    searchAsked = 0;
    if (m.search_active == 0 && (keydefs_take(SLOT_SEARCH) || asked)) {
        magazine_need_search();
        m.search_active = 1;
    }
    if (m.search_active == 1)
        search_typing_frame(m);
}

static void swap_frames()
{
    Magazine& m = magazine;
    size_t count = (size_t)m.frame.width * m.frame.height;
    for (size_t i = 0; i < count; i++) {
        uint32_t p = m.frame.pixels[i];
        m.frame.pixels[i] = m.previous_frame.pixels[i];
        m.previous_frame.pixels[i] = p;
    }
}

// The whole frame dissolves from the picture before a panel change (or the
// last cover picture) into the new composition.
static void step_pending_dissolve()
{
    Magazine& m = magazine;
    if (m.dissolve_pending != 1)
        return;
    m.dissolve_pending = 0;
    if (!m.previous_frame.pixels)
        return;   // no picture to start from: nothing to dissolve
    magazine_need_plasma();
    swap_frames();
    size_t count = (size_t)m.frame.width * m.frame.height;
    magazine_animate(engineSetup.scrollFadeTime, [&](float t, int step) {
        if (engineSetup.softCursor == 1 && m.back_surface && step > 0)
            mouse_cursor_hide();
        uint8_t threshold = (uint8_t)(int)(t * 256.0f);
        for (size_t i = 0; i < count; i++)
            if (m.plasma.pixels[i] <= threshold)
                m.frame.pixels[i] = m.previous_frame.pixels[i];
        magazine_present_frame();
        if (!magazine_video_lock())
            return 0;
        m.presented = 0;
        return 1;
    });
    magazine_drop_previous_frame();
}

// What a music command left playing.
static void say_music()
{
    if (!msxPlayer.enabled)
        return;
    const char* name = msxPlayer.current_name;
    if (!name[0] || strcmp(name, "+SILENCE") == 0) {
        magazine_say("Music off");
        return;
    }
    if (msxPlayer.paused) {
        magazine_say("Music paused");
        return;
    }
    const char* base = name;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    char text[300];
    snprintf(text, sizeof text, "%s%.200s", msxPlayer.playlist_mode ? "Playlist: " : "Playing ", base);
    magazine_say(text);
}

static void export_article()
{
    int number = art_export_text(magazine.article);
    if (number < 0) {
        magazine_say(ownfile_writable() ? "Export failed" : "Not exported: nowhere to write");
        return;
    }
    // Named where a person finds it: the plain name in the issue folder,
    // else the state folder's path.
    char name[64];
    snprintf(name, sizeof name, "DATA/saved/fil_%i.txt", number);
    std::string text = "Exported to " + ownfile_shown_path(name);
    magazine_say(text.c_str());
}

static void step_panel_buttons()
{
    Magazine& m = magazine;
    int code = panel_hovered_action(m.current_panel);
    if (!(mouseState->button_bits & MOUSE_BUTTON_LEFT))
        return;
    if (code >= ACTION_NEXT_TUNE && code != ACTION_LINE_UP && code != ACTION_LINE_DOWN &&
        code != ACTION_PAGE_UP && code != ACTION_PAGE_DOWN)
        magazine_need_music();
    switch (code) {
    case ACTION_QUIT: keydefs_request_quit(); break;
    case ACTION_NEXT_TUNE: msx_next(); break;
    case ACTION_PREVIOUS_TUNE: msx_previous(); break;
    case ACTION_TUNE_0:
    case ACTION_TUNE_1:
    case ACTION_TUNE_2:
    case ACTION_TUNE_3: msx_select(code - ACTION_TUNE_0); break;
    case ACTION_SILENCE: msx_play("+SILENCE"); break;
    case ACTION_PLAYLIST: msx_play("+PLIST"); break;
    default: return;
    }
    clear_button(MOUSE_BUTTON_LEFT);
    if (code != ACTION_QUIT)
        say_music();
}

static void play_silence() { msx_play("+SILENCE"); }
static void play_list() { msx_play("+PLIST"); }

static void step_music_and_export_keys()
{
    static const struct {
        int slot;
        void (*command)();
    } kMusicKeys[] = {{SLOT_SILENCE, play_silence},      {SLOT_PLAYLIST, play_list},
                      {SLOT_PREVIOUS_TUNE, msx_previous}, {SLOT_NEXT_TUNE, msx_next},
                      {SLOT_PAUSE, msx_toggle_pause}};
    int music = 0;
    for (const auto& key : kMusicKeys) {
        if (keydefs_take(key.slot)) {
            magazine_need_music();
            key.command();
            music = 1;
        }
    }
    if (music)
        say_music();
    if (keydefs_take(SLOT_EXPORT))
        export_article();
}

// The panel dissolves in next frame; the article moves to the new band.
static void switch_panel(int index)
{
    Magazine& m = magazine;
    // The picture to dissolve from is taken before the panel left is freed.
    magazine_keep_previous_frame();
    magazine_panel_enter(index);
    m.dissolve_pending = 1;
    art_set_view(m.article, &m.current_panel->image_a);
    art_home(m.article);
}

static void panel_link(const char* argument)
{
    Magazine& m = magazine;
    int number;
    if (!config_scan_numbers(argument, &number, 1))
        FATAL("Invalid pVal value !");
    clear_button(MOUSE_BUTTON_LEFT);
    if (m.panel_count < 1)
        return;
    int index = number % m.panel_count;
    if (index < 0)
        index = -index;
    if (m.panel_count > 1 && index != m.current_panel_index)
        switch_panel(index);
}

static void step_other_links(Activation* activation)
{
    if (!activated(activation))
        return;
    if (action_is("PAN:")) {
        panel_link(action_argument());
    } else if (action_is("MSX:")) {
        magazine_need_music();
        msx_play(action_argument());
        clear_button(MOUSE_BUTTON_LEFT);
        say_music();
    } else if (action_is("EXE:")) {
        magazine_shell_open(action_argument());
        clear_button(MOUSE_BUTTON_LEFT);
    }
}

static void step_next_panel()
{
    Magazine& m = magazine;
    if (!keydefs_take(SLOT_NEXT_PANEL) || m.dissolve_pending != 0)
        return;
    if (m.panel_count > 1)
        switch_panel((m.current_panel_index + 1) % m.panel_count);
}

void magazine_actions()
{
    Magazine& m = magazine;
    Activation activation = {0, 0};
    step_back();
    if (m.frame_abandoned)
        return;
    step_help();
    if (m.frame_abandoned)
        return;
    step_article_link(&activation);
    if (m.frame_abandoned)
        return;
    step_search_result();
    if (m.frame_abandoned)
        return;
    step_search();
    step_pending_dissolve();
    if (m.frame_abandoned)
        return;
    step_panel_buttons();
    step_music_and_export_keys();
    step_other_links(&activation);
    step_next_panel();
}

// Test support for the dialogs: a scripted event source in place of
// SDL_WaitEvent (events, and checks run between them), key and mouse
// events, an 8-bit BMP writer, and a child run that reports a fatal text.
#pragma once

#include "base/misc.h"
#include "platform/sdl.h"
#include "support/picture_fixtures.h"
#include "support/reader_run.h"
#include "support/sdl_restore.h"
#include "support/small_issue.h"
#include "support/fatal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace dialog_support {

struct Step {
    SDL_Event event;
    std::function<void()> check;   // run instead of delivering an event
};

inline std::deque<Step>& script()
{
    static std::deque<Step> steps;
    return steps;
}

// Delivers the script; 0 (a failed wait) once it has run out.
inline int scripted_wait(SDL_Event* event)
{
    while (!script().empty()) {
        Step step = script().front();
        script().pop_front();
        if (step.check) {
            step.check();
            continue;
        }
        *event = step.event;
        return 1;
    }
    return 0;
}

// True when the dialog has taken every press of the script (the releases
// that follow the last one may stay).
inline bool script_used()
{
    for (const Step& step : script())
        if (step.check || (step.event.type != SDL_KEYUP && step.event.type != SDL_MOUSEBUTTONUP))
            return false;
    return true;
}

// Replaces SDL_WaitEvent and picks the dummy driver: for a test that holds
// a support::SdlRestore, which puts both back.
inline void use_script()
{
    script().clear();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdl().SDL_WaitEvent = scripted_wait;
}

// For runs of the whole reader in one process: every wait of the dialogs
// sees Return, so the launcher ends with START at once.
//     sdl().SDL_WaitEvent = dialog_support::press_start;
using reader_run::press_start;

inline void push_event(const SDL_Event& e)
{
    Step step;
    step.event = e;
    script().push_back(step);
}

inline void then(std::function<void()> check)
{
    Step step;
    memset(&step.event, 0, sizeof step.event);
    step.check = std::move(check);
    script().push_back(step);
}

inline void key(SDLKey sym, int mod = KMOD_NONE)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = (SDLMod)mod;
    push_event(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    push_event(e);
}

inline void keys(SDLKey sym, int count)
{
    for (int i = 0; i < count; i++)
        key(sym);
}

// Digits and letters as their keys.
inline void type(const std::string& text)
{
    for (char c : text)
        key((SDLKey)c);
}

inline void mouse_button(int type, int x, int y, int button = SDL_BUTTON_LEFT)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = (Uint8)type;
    e.button.button = (Uint8)button;
    e.button.x = (Uint16)x;
    e.button.y = (Uint16)y;
    push_event(e);
}

inline void click(int x, int y)
{
    mouse_button(SDL_MOUSEBUTTONDOWN, x, y);
    mouse_button(SDL_MOUSEBUTTONUP, x, y);
}

inline void close_box()
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    push_event(e);
}

// The centre of a control given in dialog units.
inline int du(int units) { return units * 3 / 2; }
inline void click_units(int x, int y, int w, int h) { click(du(x) + du(w) / 2, du(y) + du(h) / 2); }

// The pixel (x, y) of the current video surface as 0x00RRGGBB.
inline uint32_t screen_rgb(int x, int y)
{
    SDL_Surface* s = sdl().SDL_GetVideoSurface();
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h)
        return 0xFFFFFFFFu;
    const SDL_PixelFormat* f = s->format;
    uint32_t v = 0;
    memcpy(&v, static_cast<uint8_t*>(s->pixels) + (size_t)y * s->pitch + x * f->BytesPerPixel,
           f->BytesPerPixel);
    uint32_t r = ((v & f->Rmask) >> f->Rshift) << f->Rloss;
    uint32_t g = ((v & f->Gmask) >> f->Gshift) << f->Gloss;
    uint32_t b = ((v & f->Bmask) >> f->Bshift) << f->Bloss;
    return (r << 16) | (g << 8) | b;
}

// An 8-bit BMP with a grey palette plus one colour (index 1); every pixel
// is index 1 except those the paint function sets.
inline void write_bmp8(const std::string& name, int w, int h, uint32_t colour,
                       std::function<uint8_t(int, int)> index = nullptr)
{
    std::vector<uint32_t> table(256), pixels((size_t)w * h, 1);
    for (int i = 0; i < 256; i++)
        table[(size_t)i] = i == 1 ? colour : (uint32_t)(i * 0x010101);
    if (index)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                pixels[(size_t)y * w + x] = index(x, y);
    fixtures::write_file(name, fixtures::make_bmp(w, h, 8, pixels, table));
}

// Runs body in a child process. The result: the exit status (-1 when it
// did not exit), and the text of a fatal stop, if one came.
struct ChildResult {
    int status;
    std::string fatal;
};

inline std::string& fatal_file()
{
    static std::string name;
    return name;
}

[[noreturn]] inline void report_fatal(const char* text)
{
    FILE* f = fopen(fatal_file().c_str(), "wb");
    if (f) {
        fputs(text, f);
        fclose(f);
    }
    _exit(1);
}

inline ChildResult run_child(std::function<void()> body)
{
    fatal_file() = "fatal.txt";
    remove(fatal_file().c_str());
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        fatal_set_trap(report_fatal);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<unsigned char> text = small_issue::read_file(fatal_file());
    r.fatal.assign(text.begin(), text.end());
    return r;
}

// The message part of a fatal text (after "LINE : ").
inline std::string message_of(const std::string& text)
{
    support::FatalView view;
    view.lastSpace = false;
    view.anywhere = true;
    return support::fatal_part(text, view);
}

}  // namespace dialog_support

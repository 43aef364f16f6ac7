// SIGINT and SIGTERM: noted by the handler, acted on at the next loop pass
// or presentation, where the temporary files are removed before the end.
#include "app/main.h"

#include "fsys/mx_fsys.h"
#include "platform/sdl.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

static volatile sig_atomic_t pendingSignal = 0;

static void note_signal(int number)
{
    pendingSignal = number;
    // A second signal ends the process at once, should the loop be stuck.
    signal(number, SIG_DFL);
}

void main_install_signal_handlers()
{
    // Installed before SDL_Init, which then leaves them in place instead of
    // turning them into window-close requests.
    signal(SIGINT, note_signal);
    signal(SIGTERM, note_signal);
}

void main_check_signal()
{
    int number = pendingSignal;
    if (!number)
        return;
    resource_close();
    if (screenSurface)
        sdl().SDL_Quit();
    fflush(stdout);
    signal(number, SIG_DFL);
    raise(number);
    _Exit(128 + number);
}

// The dialogs wait inside SDL, which a signal does not wake: a watcher
// thread turns a noted signal into a close request (SDL's queue may be fed
// from any thread), and the exit that follows the closed dialog ends by the
// signal through the check registered here.
static std::thread watcher;
static std::atomic<bool> watching(false);

static void watch()
{
    while (watching) {
        if (pendingSignal && sdl().SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_Event quit;
            quit.type = SDL_QUIT;
            sdl().SDL_PushEvent(&quit);
        }
        usleep(10000);
    }
}

static void check_signal_at_exit()
{
    main_watch_signals_in_dialogs(0);
    main_check_signal();
}

void main_watch_signals_in_dialogs(int on)
{
    static bool registered = false;
    if (on && !watching) {
        if (!registered) {
            registered = true;
            atexit(check_signal_at_exit);
        }
        sdl();   // loaded here, not on the watcher's first look
        watching = true;
        watcher = std::thread(watch);
    } else if (!on && watching) {
        watching = false;
        watcher.join();
    }
}

// SIGINT and SIGTERM: noted by the handler, acted on at the next loop pass
// or presentation, where the temporary files are removed before the end.
#include "app/main.h"

#include "fsys/mx_fsys.h"
#include "platform/sdl.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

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

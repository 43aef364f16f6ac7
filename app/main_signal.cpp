// SIGINT, SIGTERM and SIGHUP: noted by the handler, acted on at the next loop
// pass or presentation, where the temporary files are removed before the
// end. Should the reader be stuck where it does not look (a blocking call),
// a watchdog thread ends it within a second: it removes the private folder
// and lets the signal end the process.
#include "app/main.h"

#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"
#include "platform/sdl.h"
#include "shell/magazine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

static const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// How long the loop has to notice a signal before the watchdog acts.
enum { WATCHDOG_GRACE_MS = 1000 };

static volatile sig_atomic_t pendingSignal = 0;
static int wakePipe[2] = {-1, -1};
// Who ends the process: the main thread or the watchdog, never both.
static std::atomic<bool> ending(false);

static void note_signal(int number)
{
    int saved = errno;
    pendingSignal = number;
    // A second signal ends the process at once, should both be stuck.
    signal(number, SIG_DFL);
    if (wakePipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

[[noreturn]] static void die_by(int number)
{
    fflush(stdout);
    signal(number, SIG_DFL);
    kill(getpid(), number);   // the whole process, whichever thread asks
    _exit(128 + number);
}

// Sleeps on the pipe; after a signal, gives the loop its grace time and
// then ends the process itself.
static void watchdog()
{
    for (;;) {
        pollfd wake = {wakePipe[0], POLLIN, 0};
        if (poll(&wake, 1, -1) < 0 && errno != EINTR)
            return;
        char drained[16];
        if (read(wakePipe[0], drained, sizeof drained) < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (!pendingSignal)
            continue;
        int number = pendingSignal;
        for (int waited = 0; waited < WATCHDOG_GRACE_MS; waited += 10)
            usleep(10000);
        bool expected = false;
        if (!ending.compare_exchange_strong(expected, true))
            return;   // the main thread is ending the process
        // The main thread is stuck and holds what it holds: only the files
        // on disk are cleared.
        ownfile_remove_private();
        die_by(number);
    }
}

void main_install_signal_handlers()
{
    // A forked child has no thread of its parent's: it starts its own.
    static pid_t watchedBy = 0;
    if (watchedBy != getpid()) {
        if (wakePipe[0] >= 0) {
            close(wakePipe[0]);
            close(wakePipe[1]);
            wakePipe[0] = wakePipe[1] = -1;
        }
    }
    if (watchedBy != getpid() && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        watchedBy = getpid();
        // Signals stay with the main thread: the watchdog only wakes.
        sigset_t all, old;
        sigemptyset(&all);
        for (int number : kEndingSignals)
            sigaddset(&all, number);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        std::thread(watchdog).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // Installed before SDL_Init, which then leaves them in place instead of
    // turning them into window-close requests.
    for (int number : kEndingSignals)
        signal(number, note_signal);
}

void main_check_signal()
{
    int number = pendingSignal;
    if (!number)
        return;
    bool expected = false;
    if (!ending.compare_exchange_strong(expected, true)) {
        for (;;)
            pause();   // the watchdog is ending the process
    }
    magazine_save_place();   // where the reader was, as a quit keeps it
    resource_close();
    if (screenSurface)
        sdl().SDL_Quit();
    die_by(number);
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

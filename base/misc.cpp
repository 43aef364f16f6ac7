/*
 * Ends the program on fatal errors, writes the optional log and supplies zero-filled memory to the
 * whole program. A stop takes the subject named beforehand by fatal_about, records itself in
 * per-thread buffers, offers its text to the thread's trap and otherwise prints, runs the exit
 * handlers and exits. The global new operators lead to the same stop when memory runs out. Exit
 * handlers and log state are shared by the threads without a lock.
 */
#include "base/misc.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static const char kUnit[] = "misc";

static const int kMaxExitHandlers = 128;
static ExitHandler exitHandlers[kMaxExitHandlers];
// Slots used so far; it never goes down, since unregistering only empties a slot.
static int exitHandlerCount = 0;
// A stop belongs to the thread it happens on: a loading thread traps its own
// stops and hands them to the main thread, which raises them again.
static thread_local FatalTrap fatalTrap = nullptr;

static void run_exit_handlers()
{
    // The count is read afresh each step: a handler may register another.
    for (int i = 0; i < exitHandlerCount; i++) {
        if (exitHandlers[i])
            exitHandlers[i]();
    }
}

// Holds the subject for the next stop on this thread. fatal_error moves it to stopSubject, so it
// describes one stop only.
static thread_local char pendingSubject[1024];
static thread_local char stopSubject[1024];
static thread_local char stopMessage[1024];
static thread_local char stopUnit[64];
static thread_local int stopLine;

void fatal_about(const char* file, const char* reason)
{
    if (!file) {
        pendingSubject[0] = 0;
        return;
    }
    // The file's name may come from the issue: it is printed escaped.
    std::string subject = printable_name(file);
    if (reason && *reason)
        subject += std::string(": ") + printable_name(reason);
    copy_limited(pendingSubject, subject.c_str(), sizeof pendingSubject);
}

const char* fatal_stop_message()
{
    return stopMessage;
}

const char* fatal_subject()
{
    return stopSubject;
}

std::string fatal_message(const char* text)
{
    std::string message = text;
    // The first " : " ends the place, so "... at misc 380 : Out Of Memory ! " yields "Out Of
    // Memory !". The colons in "PROGRAM:" and "ERROR:" have no space before them and don't match.
    // Text without the separator is only trimmed.
    size_t at = message.find(" : ");
    if (at != std::string::npos)
        message = message.substr(at + 3);
    size_t first = message.find_first_not_of(" \n\r\t\a");
    if (first == std::string::npos)
        return "";
    return message.substr(first, message.find_last_not_of(" \n\r\t\a") - first + 1);
}

std::string printable_name(const std::string& name)
{
    std::string shown;
    // The bytes must be unsigned: as negative values, those from 0x80 on would pass the c < 0x20
    // test and UTF-8 names would be escaped. A newline becomes \x0a.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else {
            shown += (char)c;
        }
    }
    return shown;
}

void fatal_error(int line, const char* unit, const char* message)
{
    memcpy(stopSubject, pendingSubject, sizeof stopSubject);
    copy_limited(stopMessage, message ? message : "", sizeof stopMessage);
    copy_limited(stopUnit, unit ? unit : "", sizeof stopUnit);
    stopLine = line;
    pendingSubject[0] = 0;
    // A trap that returns falls through to the printing and the exit below, so one that means to
    // keep the process running must leave another way.
    if (fatalTrap) {
        char text[4096];
        snprintf(text, sizeof text, "\a\n PROGRAM: -- ERROR: at %s %i : %s ", unit, line, message);
        fatalTrap(text);
    }
    printf("\a\n PROGRAM: -- ERROR: at %s %i : %s ", unit, line, message);
    fflush(stdout);
    if (stopSubject[0])
        fprintf(stderr, "\n%s\n", stopSubject);
    run_exit_handlers();
    // A fatal stop is a failure: report it to the caller (status 1).
    exit(1);
}

FatalStopRecord fatal_current_stop()
{
    // Reads the calling thread's buffers, so it has to run on the thread that stopped.
    return {stopLine, stopUnit, stopMessage, stopSubject};
}

void fatal_raise(const FatalStopRecord& stop)
{
    // The subject was made printable when it was named.
    copy_limited(pendingSubject, stop.subject.c_str(), sizeof pendingSubject);
    // Goes through the whole stop again on the calling thread, including that thread's own trap.
    fatal_error(stop.line, stop.unit.c_str(), stop.message.c_str());
}

FatalTrap fatal_set_trap(FatalTrap trap)
{
    FatalTrap replaced = fatalTrap;
    fatalTrap = trap;
    return replaced;
}

ExitHandler register_exit_handler(ExitHandler handler)
{
    if (!handler)
        return handler;
    if (exitHandlerCount < kMaxExitHandlers)
        exitHandlers[exitHandlerCount++] = handler;
    return handler;
}

void unregister_exit_handler(ExitHandler handler)
{
    for (int i = 0; i < exitHandlerCount; i++) {
        // The slot is emptied, not closed up, so a handler may unregister during run_exit_handlers
        // without shifting the ones still to run. A handler registered twice loses both slots.
        if (exitHandlers[i] == handler)
            exitHandlers[i] = nullptr;
    }
}

// The log file named by ORVANE_LOG, opened at the first message. The variable
// is read at every message, so a process whose environment changed (a test's
// child) follows it; a file that cannot be opened is not tried again.
static FILE* logFile = nullptr;
static char logPath[4096];
static bool logRefused = false;

static FILE* log_file()
{
    const char* path = getenv("ORVANE_LOG");
    if (!path || !*path)
        return nullptr;
    // A changed path closes the old file and clears the refusal, so the new path gets its own
    // attempt.
    if (strcmp(path, logPath) != 0) {
        if (logFile)
            fclose(logFile);
        logFile = nullptr;
        logRefused = false;
        copy_limited(logPath, path, sizeof logPath);
    }
    if (!logFile && !logRefused) {
        int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        logFile = fd >= 0 ? fdopen(fd, "a") : nullptr;
        // When fdopen fails the descriptor still belongs to us and must be closed here.
        if (fd >= 0 && !logFile)
            close(fd);
        logRefused = !logFile;
    }
    return logFile;
}

void log_message(const char* format, ...)
{
    FILE* file = log_file();
    if (!file || !format)
        return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc;
    gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds are padded to three digits: 45600000 ns prints as .045.
    fprintf(file, "%s.%03ldZ ", stamp, now.tv_nsec / 1000000);
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    size_t length = strlen(format);
    // The test looks at the format, not the finished text; the length check keeps an empty format
    // from reading before its start.
    if (length == 0 || format[length - 1] != '\n')
        fputc('\n', file);
    // Flushed at once: the lines before a crash are the ones a report needs.
    fflush(file);
}

void* xalloc(int size, int, const char*)
{
    void* block = nullptr;
    // The limit keeps size + 4 within an int. The four extra bytes are zeroed too, so text filling
    // all size bytes is still terminated, and size 0 yields a real block.
    if (size >= 0 && size <= 0x7FFFFFFF - 4)
        block = malloc((size_t)size + 4);
    if (!block)
        FATAL("Out Of Memory !");
    memset(block, 0, (size_t)size + 4);
    return block;
}

void xfree(void* block, int, const char*)
{
    free(block);
}

void copy_limited(char* destination, const char* source, size_t size)
{
    size_t n = strlen(source);
    // size must be at least 1, because size - 1 would wrap at 0. With size 4, "abcdef" becomes
    // "abc".
    if (n > size - 1)
        n = size - 1;
    memcpy(destination, source, n);
    destination[n] = 0;
}

int compare_nocase(const char* a, const char* b)
{
    for (;; a++, b++) {
        // Only A-Z is folded; other bytes compare by unsigned value. "Ab" against "aC" gives 98 -
        // 99 = -1, and a string that ends first sorts first.
        int ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
}

// Every object of the system starts zero-filled.
static void* new_block(std::size_t size, const char* unit)
{
    // Checked before the cast to int, which would turn a request of 4294967312 bytes into 16.
    if (size > 0x7FFFFFFBu)
        fatal_error(__LINE__, kUnit, "Out Of Memory !");
    return xalloc((int)size, 0, unit);
}

void* operator new(std::size_t size) { return new_block(size, "new"); }
void* operator new[](std::size_t size) { return new_block(size, "new[]"); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return new_block(size, "new"); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return new_block(size, "new[]"); }
void operator delete(void* block) noexcept { xfree(block, 0, "delete"); }
void operator delete[](void* block) noexcept { xfree(block, 0, "delete[]"); }
void operator delete(void* block, std::size_t) noexcept { xfree(block, 0, "delete"); }
void operator delete[](void* block, std::size_t) noexcept { xfree(block, 0, "delete[]"); }

// Over-aligned records (SIMD rows) start zero-filled as well.
static void* new_aligned_block(std::size_t size, std::align_val_t alignment)
{
    std::size_t align = (std::size_t)alignment;
    // Adds four spare bytes and rounds up to a multiple of the alignment: 100 bytes at 32 give 135
    // / 32 * 32 = 128. A sum that wrapped comes out below size and is refused on the next line.
    std::size_t rounded = (size + 4 + align - 1) / align * align;
    void* block = rounded >= size ? aligned_alloc(align, rounded) : nullptr;
    if (!block)
        fatal_error(__LINE__, kUnit, "Out Of Memory !");
    memset(block, 0, rounded);
    return block;
}

void* operator new(std::size_t size, std::align_val_t a) { return new_aligned_block(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return new_aligned_block(size, a); }
// Memory from aligned_alloc is released with plain free, so the alignment isn't needed here.
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { free(block); }

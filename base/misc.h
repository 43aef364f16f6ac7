// Diagnostics and memory: the fatal stop, exit handlers, the silent log,
// zero-filling allocation behind global new/delete, case-folding compare.
#pragma once

#include <cstddef>
#include <string>

// Prints "\a\n PROGRAM: -- ERROR: at UNIT LINE : MESSAGE ", runs the exit
// handlers and ends the process (status 1). Never returns.
[[noreturn]] void fatal_error(int line, const char* unit, const char* message);

// Names the file the next fatal stop concerns, and why when that is known
// (reason may be null or ""): the stop keeps its text and prints a second
// line on standard error, "FILE: REASON". A null file forgets it.
void fatal_about(const char* file, const char* reason);
// "FILE: REASON" (or "FILE") of the stop in progress or the last one; "" when
// it concerned no file. A trap may read it.
const char* fatal_subject();
// The message of the stop in progress or the last one ("Cannot open resource
// file !"); "" before any. An exit handler may show it.
const char* fatal_stop_message();
// The message of a stop's text: "\a\n PROGRAM: -- ERROR: at UNIT LINE : MESSAGE "
// -> "MESSAGE" (the whole text, trimmed, when it has no " : ").
std::string fatal_message(const char* text);

// A name taken from an archive or a tree as it may be printed: control
// characters (below 0x20, and 0x7F) become \xHH, so a name cannot retitle
// or redraw a terminal. Every other byte stays.
std::string printable_name(const std::string& name);

// Each unit defines `static const char kUnit[] = "name";` and stops with FATAL.
#define FATAL(message) fatal_error(__LINE__, kUnit, message)

typedef void (*ExitHandler)();
ExitHandler register_exit_handler(ExitHandler handler);
void unregister_exit_handler(ExitHandler handler);

// Diagnostics are silent unless the environment names a log file:
// with ORVANE_LOG=FILE each message is appended to FILE as one line behind
// a UTC time stamp ("2026-12-19T03:41:07.250Z LOG: ..."), for a bug report.
void log_message(const char* format, ...);

// size + 4 zero bytes; never returns null ("Out Of Memory !").
void* xalloc(int size, int line, const char* unit);
void xfree(void* block, int line, const char* unit);

// 0 when equal after folding A-Z to a-z, else the difference of the first
// differing folded bytes.
int compare_nocase(const char* a, const char* b);

// Copies at most size - 1 bytes of source and terminates the copy.
void copy_limited(char* destination, const char* source, size_t size);

// A trap replaces the process exit of a fatal stop (tests, fuzzers): it gets
// the exact text that would have been printed and must not return (throw or
// longjmp). Null restores the normal stop. Returns the trap it replaces.
// Traps, subjects and stops are kept per thread: a trap set on one thread
// catches that thread's stops only.
typedef void (*FatalTrap)(const char* text);
FatalTrap fatal_set_trap(FatalTrap trap);

// A stop as fatal_error got it, with its subject ("FILE: REASON" or "").
struct FatalStopRecord {
    int line;
    std::string unit;
    std::string message;
    std::string subject;
};
// The stop in progress or the last one on this thread (a trap may read it).
FatalStopRecord fatal_current_stop();
// Stops with exactly that stop's text, second line and status: a stop
// trapped on another thread is raised again here.
[[noreturn]] void fatal_raise(const FatalStopRecord& stop);

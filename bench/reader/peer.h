// What the reader benchmarks share: the reader and its peer, the bare SDL
// program (bare_sdl), each in a window under a private X server of a given
// screen size, the figures the kernel keeps of a process, the demo issue
// copied with setup.cfg changed, and medians of interleaved rounds.
#pragma once

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/window.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace peer {

using support::pause_ms;

// The reader under test: build/orvane, or READER_BENCH_BINARY (an older build
// measured the same way, for a before-and-after row).
inline std::string reader_binary()
{
    const char* other = getenv("READER_BENCH_BINARY");
    return other && *other ? other : ORVANE_BINARY_DIR "/orvane";
}

// Music goes through SDL's disk audio driver into /dev/null: mixed as a
// sound card would take it.
inline void quiet_audio()
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

// The demo issue in folder/issue, with 32-bit words of its setup.cfg
// replaced (word index, value); "" when it has no setup.cfg.
inline std::string issue_copy(const std::string& folder, std::vector<std::pair<int, int>> words = {})
{
    std::string issue = folder + "/issue";
    support::run("rm -rf '" + issue + "'; cp -r " ORVANE_BINARY_DIR "/issue '" + issue + "'");
    std::string setup = support::read_text(issue + "/setup.cfg", "");
    if (setup.size() < 52)
        return "";
    for (auto [index, value] : words)
        for (int b = 0; b < 4; b++)
            setup[(size_t)index * 4 + b] = (char)((unsigned)value >> (8 * b));
    support::write_file(issue + "/setup.cfg", setup);
    return issue;
}

enum { SETUP_USE_MSX = 8 };

// The reader's window, never the launcher's.
using support::kReaderTitle;

// A program under its own X server of the screen size (WxHxD), its output
// in out.txt and its errors in err.txt of the working directory.
struct Windowed {
    support::XReader x;
    std::string pid;   // the program's own process, once found

    // Runs the shell words (exec'd by bash under the server); name is the
    // process name pgrep looks for.
    bool start(const std::string& screen, const std::string& words, const std::string& name)
    {
        x.screen = screen;
        char here[4096];
        std::string cwd = getcwd(here, sizeof here) ? here : ".";
        x.launch("echo \"$DISPLAY\" > '" + cwd + "/display.txt'; sleep 0.3; echo $EPOCHREALTIME > '" + cwd +
                     "/exec.txt'; exec " + words + " > '" + cwd + "/out.txt' 2> '" + cwd + "/err.txt'",
                 quiet_audio);
        for (int i = 0; i < 200 && pid.empty(); i++) {
            pause_ms(25);
            pid = support::run("pgrep -P " + std::to_string(x.pid) + " -x " + name);
        }
        return !pid.empty();
    }
    // Waits for a window with the title (pressing START on the launcher).
    bool window(const std::string& title) { return !x.wait_for_window(title).empty(); }
    void stop() { x.stop(); }
    ~Windowed() { stop(); }
};

// utime + stime of a process in seconds; -1 when it is gone.
inline double cpu_seconds(const std::string& pid)
{
    std::string stat = support::read_text("/proc/" + pid + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    long utime = 0, stime = 0;
    if (sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
               &stime) != 2)
        return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// The peak resident set (VmHWM) of a live process in kB; -1 when unknown.
inline long peak_rss_kb(const std::string& pid)
{
    std::string status = support::read_text("/proc/" + pid + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : atol(status.c_str() + at + 6);
}

// CPU use in percent of one core over ms milliseconds.
inline double cpu_percent(const std::string& pid, int ms)
{
    double before = cpu_seconds(pid);
    pause_ms(ms);
    double after = cpu_seconds(pid);
    return before < 0 || after < 0 ? -1 : 100.0 * (after - before) / (ms / 1000.0);
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The number after key in text (0 when absent).
inline double number_after(const std::string& text, const std::string& key)
{
    size_t at = text.find(key);
    return at == std::string::npos ? 0 : atof(text.c_str() + at + key.size());
}

// The option that makes the reader compose every frame. An older build
// (READER_BENCH_BINARY) that composes every frame anyway and knows no such
// option is named with READER_BENCH_EVERY_FRAME=0; any build that skips
// still frames takes the option.
inline std::string every_frame_option()
{
    const char* option = getenv("READER_BENCH_EVERY_FRAME");
    return option && !strcmp(option, "0") ? "" : "--every-frame";
}

// Rounds of the reader, then the bare program, each started on the screen
// with its words and measured by its function once its window is up (a
// figure, or a negative number for none); the medians.
struct Side {
    std::string words;    // the command
    std::string name;     // its process name
    std::string title;    // its window's title; empty: no window to wait for
    std::function<double(Windowed&)> measure;
};

inline std::pair<double, double> interleaved(int rounds, const std::string& screen, const Side& ours,
                                             const Side& theirs)
{
    std::vector<double> figures[2];
    for (int round = 0; round < rounds; round++) {
        const Side* sides[2] = {&ours, &theirs};
        for (int i = 0; i < 2; i++) {
            Windowed program;
            if (!program.start(screen, sides[i]->words, sides[i]->name))
                continue;
            if (!sides[i]->title.empty() && !program.window(sides[i]->title))
                continue;
            double figure = sides[i]->measure(program);
            if (figure >= 0)
                figures[i].push_back(figure);
        }
    }
    if (figures[0].empty() || figures[1].empty())
        return {-1, -1};
    return {median(figures[0]), median(figures[1])};
}

// The bare program's words.
inline std::string bare(int fps, int scale, double seconds)
{
    return ORVANE_BINARY_DIR "/bare_sdl --fps " + std::to_string(fps) + " --scale " + std::to_string(scale) +
           " --seconds " + std::to_string(seconds);
}

}  // namespace peer

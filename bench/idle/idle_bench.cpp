// CPU use of the reader idle on the demo issue's first page with its music
// playing (SDL's disk audio driver mixes it as a sound card would): the
// orvane executable in a window under Xvfb, past the launcher, straight to
// the magazine, measured over 10 s from the kernel's accounting of the
// process. Argument: --fps (60 paced, 0 unpaced).
#include "support/temp_dir.h"
#include "support/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using support::pause_ms;

// utime + stime of a process in clock ticks; -1 when it is gone.
long cpu_ticks(const std::string& pid)
{
    std::string stat = support::read_text("/proc/" + pid + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    long utime = 0, stime = 0;
    // After the name: state and eleven fields, then utime and stime.
    if (sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
               &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

void BM_IdlePageWithMusic(benchmark::State& state)
{
    int fps = (int)state.range(0);
    support::TempDir dir;
    support::XReader reader;
    reader.arguments = "--window --skip-cover --fps " + std::to_string(fps) + " " ORVANE_BINARY_DIR "/issue";
    reader.start([&] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    });
    std::string window = reader.wait_for_window();
    std::string pid = support::run("pgrep -P " + std::to_string(reader.pid) + " -x orvane");
    if (window.empty() || pid.empty()) {
        state.SkipWithError("the reader's window did not appear");
        reader.stop();
        return;
    }
    // The pointer rests on the page, away from any link.
    reader.x("xdotool mousemove 630 470");
    pause_ms(2000);
    double cpuSeconds = 0;
    for (auto _ : state) {
        long before = cpu_ticks(pid);
        pause_ms(10000);
        long after = cpu_ticks(pid);
        cpuSeconds = (double)(after - before) / (double)sysconf(_SC_CLK_TCK);
        state.SetIterationTime(10.0);
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpuSeconds / 10.0;
    reader.stop();
}

BENCHMARK(BM_IdlePageWithMusic)->Arg(60)->Arg(0)->ArgName("fps")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

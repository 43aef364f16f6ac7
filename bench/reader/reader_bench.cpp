// Frames per second of the unpaced reader (--fps 0) on the demo issue's
// first page, as its own statistics line reports them at the end (--stats):
// the issue's setup.cfg as built (SIMD and MMX copies on) against a copy of
// it with both switches off. The reader runs 10 s in a window under Xvfb,
// music through SDL's disk audio driver, then quits with two Escapes.
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using support::pause_ms;

// The demo issue in a folder of its own, with the copy switches of its
// setup.cfg (the first two words) set as asked.
std::string issue_copy(const support::TempDir& dir, int simd, int mmx)
{
    std::string folder = dir.path() + "/issue";
    support::run("cp -r " ORVANE_BINARY_DIR "/issue '" + folder + "'");
    std::string setup = support::read_text(folder + "/setup.cfg", "");
    if (setup.size() < 8)
        return "";
    setup[0] = (char)simd;
    setup[4] = (char)mmx;
    support::write_file(folder + "/setup.cfg", setup);
    return folder;
}

void BM_UnpacedReader(benchmark::State& state)
{
    int fast = (int)state.range(0);
    support::TempDir dir;
    std::string folder = issue_copy(dir, fast, fast);
    if (folder.empty()) {
        state.SkipWithError("the demo issue has no setup.cfg");
        return;
    }
    support::XReader reader;
    reader.arguments = "--window --skip-cover --fps 0 --stats '" + folder + "'";
    reader.start([&] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    });
    std::string window = reader.wait_for_window();
    if (window.empty()) {
        state.SkipWithError("the reader's window did not appear");
        reader.stop();
        return;
    }
    reader.x("xdotool mousemove 630 470");   // on the page, away from any link
    for (auto _ : state) {
        pause_ms(10000);
        state.SetIterationTime(10.0);
    }
    reader.x("xdotool key Escape");
    pause_ms(1500);
    reader.x("xdotool key Escape");
    for (int i = 0; i < 100 && reader.still_running(); i++)
        pause_ms(100);
    reader.stop();
    std::string err = support::read_text("stderr.txt", "");
    size_t at = err.find("FPS[");
    if (at == std::string::npos) {
        state.SkipWithError("no statistics line");
        return;
    }
    state.counters["fps"] = atof(err.c_str() + at + 4);
    state.SetLabel(fast ? "SIMD and MMX on (the demo's setup)" : "SIMD and MMX off");
}

BENCHMARK(BM_UnpacedReader)->Arg(1)->Arg(0)->ArgName("simd_mmx")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

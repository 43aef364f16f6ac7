// CPU use of the reader idle on the demo issue's front page, paced at 60
// frames a second, against the bare SDL program (bare_sdl) showing its
// picture at the same scale and rate, rounds interleaved in one run: each in
// a window under a private X server of the screen size, measured over 10 s
// from the kernel's accounting of the process. Arguments: the screen (0:
// 1920x1080, the window at scale 2; 1: 3840x2160, scale 4) and the music
// (1: the demo's tune, mixed through SDL's disk audio driver; 0: setup.cfg
// with the music off, as the bare program has none).
#include "../reader/peer.h"

#include <benchmark/benchmark.h>

namespace {

using peer::pause_ms;

struct Screen {
    const char* size;
    int scale;
};
const Screen kScreens[] = {{"1920x1080x24", 2}, {"3840x2160x24", 4}};

void BM_IdleFrontPage(benchmark::State& state)
{
    const Screen& screen = kScreens[state.range(0)];
    int music = (int)state.range(1);
    support::TempDir dir;
    std::string issue = music ? peer::issue_copy(dir.path()) : peer::issue_copy(dir.path(), {{peer::SETUP_USE_MSX, 0}});
    std::string words = peer::reader_binary() + " --window --skip-cover --fps 60 '" + issue + "'";
    int scale = screen.scale;
    peer::Side reader = {words, "orvane", peer::kReaderTitle, [scale](peer::Windowed& r) {
                             // The pointer rests on the page, away from any link.
                             r.x.x("xdotool mousemove " + std::to_string(630 * scale) + " " +
                                   std::to_string(470 * scale));
                             pause_ms(2000);
                             return peer::cpu_percent(r.pid, 10000);
                         }};
    peer::Side bare = {peer::bare(60, scale, 14), "bare_sdl", "", [](peer::Windowed& b) {
                           pause_ms(2000);
                           return peer::cpu_percent(b.pid, 10000);
                       }};
    std::pair<double, double> m;
    for (auto _ : state) {
        m = peer::interleaved(2, screen.size, reader, bare);
        state.SetIterationTime(1);
    }
    if (m.first < 0) {
        state.SkipWithError("no figures: a window did not come");
        return;
    }
    state.counters["reader_cpu_percent"] = m.first;
    state.counters["bare_sdl_cpu_percent"] = m.second;
    state.counters["ratio"] = m.second > 0 ? m.first / m.second : 0;
    state.SetLabel(std::string(screen.size) + (music ? ", music on" : ", music off"));
}

BENCHMARK(BM_IdleFrontPage)
    ->ArgNames({"screen", "music"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

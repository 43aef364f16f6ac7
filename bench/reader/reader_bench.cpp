// The reader against a bare SDL program (bare_sdl) in the same run, rounds
// interleaved, each in a window under a private X server of 1024x768:
// - StartToFirstPixels: from the launcher's START to the first front-page
//   picture (--skip-cover, the reader's own --stats line) against the bare
//   program's exec to its first flip;
// - UnpacedFrame: frames per second of the unpaced reader on the front
//   page composing and presenting every frame (--fps 0 --every-frame)
//   against the bare program's copy + flip, unpaced; the frame-time ratio;
// - PeakRss: the peak resident set of a demo session (front page, a page
//   turn, every panel once, an article) against the bare program's;
// - FloorRss: the same for floor_sdl, the least a program holding the
//   session's tune, faces, pictures and transition holds.
// Each reports its medians as counters: ours, the peer's, the ratio.
#include "peer.h"

#include <benchmark/benchmark.h>

namespace {

using peer::pause_ms;

const char kScreen[] = "1024x768x24";
using peer::kReaderTitle;

std::string reader_words(const std::string& issue, const std::string& options)
{
    return peer::reader_binary() + " --window --scale 1 " + options + " '" + issue + "'";
}

// Escape twice: the end cover, then the end.
void quit_reader(peer::Windowed& reader)
{
    reader.x.x("xdotool key Escape");
    pause_ms(1200);
    reader.x.x("xdotool key Escape");
    for (int i = 0; i < 60 && reader.x.still_running(); i++)
        pause_ms(50);
}

// The medians as counters: ours, the peer's, the ratio.
void report(benchmark::State& state, const char* ours, const char* theirs, std::pair<double, double> m)
{
    if (m.first < 0) {
        state.SkipWithError("no figures: the reader's or the bare program's window did not come");
        return;
    }
    state.counters[ours] = m.first;
    state.counters[theirs] = m.second;
    state.counters["ratio"] = m.second > 0 ? m.first / m.second : 0;
}

// The bare program, left to end by itself: what it printed.
std::string bare_output(peer::Windowed& bare)
{
    for (int i = 0; i < 300 && bare.x.still_running(); i++)
        pause_ms(20);
    return support::read_text("out.txt");
}

void BM_StartToFirstPixels(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    peer::Side reader = {reader_words(issue, "--skip-cover --stats"), "orvane", kReaderTitle,
                         [](peer::Windowed& r) {
                             pause_ms(800);
                             quit_reader(r);
                             // "START us first picture us: ms"
                             std::string err = support::read_text("err.txt");
                             size_t at = err.find("first picture ");
                             at = at == std::string::npos ? at : err.find(": ", at);
                             return at == std::string::npos ? -1.0 : atof(err.c_str() + at + 2);
                         }};
    peer::Side bare = {peer::bare(60, 1, 0.5), "bare_sdl", "", [](peer::Windowed& b) {
                           double first = peer::number_after(bare_output(b), "first_present_us ");
                           double exec = atof(support::read_text("exec.txt").c_str()) * 1e6;
                           return exec > 0 && first > exec ? (first - exec) / 1000.0 : -1.0;
                       }};
    std::pair<double, double> m;
    for (auto _ : state) {
        m = peer::interleaved(5, kScreen, reader, bare);
        state.SetIterationTime(1);
    }
    report(state, "reader_ms", "bare_sdl_ms", m);
}

void BM_UnpacedFrame(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    peer::Side reader = {reader_words(issue, "--skip-cover --fps 0 --stats " + peer::every_frame_option()),
                         "orvane", kReaderTitle, [](peer::Windowed& r) {
                             r.x.x("xdotool mousemove 630 470");
                             pause_ms(4000);
                             quit_reader(r);
                             double fps = peer::number_after(support::read_text("err.txt"), "FPS[");
                             return fps > 0 ? fps : -1.0;
                         }};
    peer::Side bare = {peer::bare(0, 1, 4), "bare_sdl", "", [](peer::Windowed& b) {
                           double fps = peer::number_after(bare_output(b), " fps ");
                           return fps > 0 ? fps : -1.0;
                       }};
    std::pair<double, double> m;
    for (auto _ : state) {
        m = peer::interleaved(3, kScreen, reader, bare);
        state.SetIterationTime(1);
    }
    // Frame time against frame time: the peer's rate over ours.
    report(state, "reader_fps", "bare_sdl_fps", m);
    if (m.first > 0)
        state.counters["frame_time_ratio"] = m.second / m.first;
}

void BM_PeakRss(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    peer::Side reader = {reader_words(issue, "--skip-cover"), "orvane", kReaderTitle, [](peer::Windowed& r) {
                             pause_ms(800);
                             // A page turn, every panel (F2 three times), then the help article.
                             // The demo's transitions and dissolves last about 2 s and a key
                             // waits for the one running: each key gets 3 s, so the peak is
                             // read after the help article's cross-fade, not before it.
                             for (const char* key : {"Next", "F2", "F2", "F2", "F1"}) {
                                 r.x.x(std::string("xdotool key ") + key);
                                 pause_ms(3000);
                             }
                             long kb = peer::peak_rss_kb(r.pid);
                             return kb > 0 ? kb / 1024.0 : -1.0;
                         }};
    peer::Side bare = {peer::bare(60, 1, 3), "bare_sdl", "", [](peer::Windowed& b) {
                           pause_ms(2000);
                           long kb = peer::peak_rss_kb(b.pid);
                           return kb > 0 ? kb / 1024.0 : -1.0;
                       }};
    std::pair<double, double> m;
    for (auto _ : state) {
        m = peer::interleaved(3, kScreen, reader, bare);
        state.SetIterationTime(1);
    }
    report(state, "reader_mb", "bare_sdl_mb", m);
}

// The least a program holding the session's parts holds (floor_sdl: the
// tune, the three faces, a JPEG and a PNG, a transition's two pictures)
// against the bare program: how much of the reader's row any program with
// these libraries and pictures pays.
void BM_FloorRss(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    std::string data = dir.path() + "/unpacked";
    support::run(ORVANE_BINARY_DIR "/magtool unpack '" + issue + "/data.rs' '" + data + "' >/dev/null 2>&1");
    auto peak = [](peer::Windowed& p) {
        pause_ms(2000);
        long kb = peer::peak_rss_kb(p.pid);
        return kb > 0 ? kb / 1024.0 : -1.0;
    };
    peer::Side floor = {ORVANE_BINARY_DIR "/floor_sdl --fps 60 --seconds 3 --data '" + data + "'", "floor_sdl", "",
                        peak};
    peer::Side bare = {peer::bare(60, 1, 3), "bare_sdl", "", peak};
    std::pair<double, double> m;
    for (auto _ : state) {
        m = peer::interleaved(3, kScreen, floor, bare);
        state.SetIterationTime(1);
    }
    report(state, "floor_mb", "bare_sdl_mb", m);
}

BENCHMARK(BM_StartToFirstPixels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_UnpacedFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PeakRss)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloorRss)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// The reader against a bare SDL program (bare_sdl) in the same run, rounds
// interleaved, each in a window under a private X server of 1024x768:
// - StartToFirstPixels: from the launcher's START to the first front-page
//   picture (--skip-cover, the reader's own --stats line) against the bare
//   program's exec to its first flip;
// - UnpacedFrame: frames per second of the unpaced reader on the front
//   page composing and presenting every frame (--fps 0 --every-frame)
//   against the bare program's copy + flip, unpaced; the frame-time ratio;
// - PeakRss: the peak resident set of a demo session (front page, a page
//   turn, every panel once, an article) against the bare program's.
// Each reports its medians as counters: ours, the peer's, the ratio.
#include "peer.h"

#include <benchmark/benchmark.h>

namespace {

using peer::pause_ms;

const char kScreen[] = "1024x768x24";
const char kReaderTitle[] = "Orvane! #5 \\[win32\\]";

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

void report(benchmark::State& state, const char* ours, const char* theirs, double a, double b)
{
    state.counters[ours] = a;
    state.counters[theirs] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

void BM_StartToFirstPixels(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < 5; round++) {
            {
                peer::Windowed reader;
                if (reader.start(kScreen, reader_words(issue, "--skip-cover --stats"), "orvane") &&
                    reader.window(kReaderTitle)) {
                    pause_ms(800);
                    quit_reader(reader);
                    // "START us first picture us: ms"
                    std::string err = support::read_text("err.txt");
                    size_t at = err.find("first picture ");
                    at = at == std::string::npos ? at : err.find(": ", at);
                    if (at != std::string::npos && atof(err.c_str() + at + 2) > 0)
                        ours.push_back(atof(err.c_str() + at + 2));
                }
            }
            {
                peer::Windowed bare;
                if (bare.start(kScreen, peer::bare(60, 1, 0.5), "bare_sdl")) {
                    for (int i = 0; i < 100 && bare.x.still_running(); i++)
                        pause_ms(20);
                    double exec = atof(support::read_text("exec.txt").c_str()) * 1e6;
                    double first = peer::number_after(support::read_text("out.txt"), "first_present_us ");
                    if (exec > 0 && first > exec)
                        theirs.push_back((first - exec) / 1000.0);
                }
            }
        }
        state.SetIterationTime(1);
    }
    if (ours.empty() || theirs.empty()) {
        state.SkipWithError("no figures: the reader's or the bare program's window did not come");
        return;
    }
    report(state, "reader_ms", "bare_sdl_ms", peer::median(ours), peer::median(theirs));
}

void BM_UnpacedFrame(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < 3; round++) {
            {
                peer::Windowed reader;
                if (reader.start(kScreen, reader_words(issue, "--skip-cover --fps 0 --stats " + peer::every_frame_option()),
                                 "orvane") &&
                    reader.window(kReaderTitle)) {
                    reader.x.x("xdotool mousemove 630 470");
                    pause_ms(4000);
                    quit_reader(reader);
                    double fps = peer::number_after(support::read_text("err.txt"), "FPS[");
                    if (fps > 0)
                        ours.push_back(fps);
                }
            }
            {
                peer::Windowed bare;
                if (bare.start(kScreen, peer::bare(0, 1, 4), "bare_sdl")) {
                    for (int i = 0; i < 300 && bare.x.still_running(); i++)
                        pause_ms(20);
                    double fps = peer::number_after(support::read_text("out.txt"), " fps ");
                    if (fps > 0)
                        theirs.push_back(fps);
                }
            }
        }
        state.SetIterationTime(1);
    }
    if (ours.empty() || theirs.empty()) {
        state.SkipWithError("no figures");
        return;
    }
    double a = peer::median(ours), b = peer::median(theirs);
    state.counters["reader_fps"] = a;
    state.counters["bare_sdl_fps"] = b;
    // Frame time against frame time.
    state.counters["frame_time_ratio"] = a > 0 ? b / a : 0;
}

void BM_PeakRss(benchmark::State& state)
{
    support::TempDir dir;
    std::string issue = peer::issue_copy(dir.path());
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < 3; round++) {
            {
                peer::Windowed reader;
                if (reader.start(kScreen, reader_words(issue, "--skip-cover"), "orvane") &&
                    reader.window(kReaderTitle)) {
                    pause_ms(800);
                    // A page turn, every panel (F2 three times), then an article by its link.
                    for (const char* key : {"Next", "F2", "F2", "F2", "F1"}) {
                        reader.x.x(std::string("xdotool key ") + key);
                        pause_ms(1500);
                    }
                    long kb = peer::peak_rss_kb(reader.pid);
                    if (kb > 0)
                        ours.push_back(kb / 1024.0);
                }
            }
            {
                peer::Windowed bare;
                if (bare.start(kScreen, peer::bare(60, 1, 3), "bare_sdl")) {
                    pause_ms(2000);
                    long kb = peer::peak_rss_kb(bare.pid);
                    if (kb > 0)
                        theirs.push_back(kb / 1024.0);
                }
            }
        }
        state.SetIterationTime(1);
    }
    if (ours.empty() || theirs.empty()) {
        state.SkipWithError("no figures");
        return;
    }
    report(state, "reader_mb", "bare_sdl_mb", peer::median(ours), peer::median(theirs));
}

BENCHMARK(BM_StartToFirstPixels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_UnpacedFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PeakRss)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

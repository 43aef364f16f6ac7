// Our mixing path (mixer_render in pull mode, the path the audio callback and
// magtool play take) against libopenmpt's own render loop on the same module
// in the same process: 60 s at 44100 Hz, 16-bit stereo, the 8-tap filter and
// the decoder's default ramping, loading included, a 4-channel MOD and a
// 32-channel XM. Both give the same samples (but for the decoder's dither),
// checked before the timing.
#include "platform/mixer.h"
#include "support/module_writer.h"

#include <libopenmpt/libopenmpt.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const int kRate = 44100;
const int kSeconds = 60;
const int kChunk = 1024;
const int kTaps = 8;
const int kRamping = -1;
const int kDitherSteps = 3;

const std::vector<uint8_t>& module_data(int which)
{
    static const std::vector<uint8_t> modules[2] = {write_mod(TuneShape{4, 64, 6, 8}),
                                                    write_xm(TuneShape{32, 64, 6, 8})};
    return modules[which];
}

// Renders up to 60 s through our mixer into out (when given); the frames made.
long long render_ours(const std::vector<uint8_t>& data, std::vector<short>* out)
{
    std::vector<short> chunk(2 * kChunk);
    mixer_open(kRate, 2);
    int module = mixer_load_memory(data.data(), data.size(), kTaps, kRamping);
    if (!module)
        return -1;
    mixer_play(module, 0, 0);
    long long frames = (long long)kRate * kSeconds, done = 0;
    while (done < frames && !mixer_finished(module)) {
        int n = (int)std::min<long long>(kChunk, frames - done);
        done += n;
        mixer_render(chunk.data(), n);
        if (out)
            out->insert(out->end(), chunk.begin(), chunk.begin() + 2 * n);
        benchmark::DoNotOptimize(chunk.data());
    }
    mixer_close();
    return done;
}

// The same through libopenmpt's own loop.
long long render_openmpt(const std::vector<uint8_t>& data, std::vector<short>* out)
{
    std::vector<short> chunk(2 * kChunk);
    openmpt_module* decoder = openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (!decoder)
        return -1;
    openmpt_module_set_repeat_count(decoder, 0);
    openmpt_module_set_render_param(decoder, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, kTaps);
    openmpt_module_set_render_param(decoder, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, kRamping);
    openmpt_module_set_position_order_row(decoder, 0, 0);  // as mixer_play starts a tune
    long long frames = (long long)kRate * kSeconds, done = 0;
    while (done < frames) {
        size_t n = openmpt_module_read_interleaved_stereo(
            decoder, kRate, (size_t)std::min<long long>(kChunk, frames - done), chunk.data());
        if (n == 0)
            break;
        if (out)
            out->insert(out->end(), chunk.begin(), chunk.begin() + 2 * (long)n);
        benchmark::DoNotOptimize(chunk.data());
        done += (long long)n;
    }
    openmpt_module_destroy(decoder);
    return done;
}

// libopenmpt dithers its 16-bit output with noise of its own, so two of its
// own runs differ by a step or two here and there; the tunes must match
// beyond that.
bool same_but_dither(const std::vector<short>& a, const std::vector<short>& b)
{
    if (a.size() != b.size())
        return false;
    long long total = 0;
    for (size_t i = 0; i < a.size(); i++) {
        int d = std::abs(a[i] - b[i]);
        if (d > kDitherSteps)
            return false;
        total += d;
    }
    return total <= (long long)a.size();   // on average at most one step
}

void BM_Mix_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& data = module_data((int)state.range(0));
    std::vector<short> mine, theirs;
    render_ours(data, &mine);
    render_openmpt(data, &theirs);
    if (mine.empty() || !same_but_dither(mine, theirs))
        state.SkipWithError("the mixer's samples differ from libopenmpt's");
    long long frames = 0;
    for (auto _ : state)
        frames = render_ours(data, nullptr);
    state.counters["seconds"] = (double)frames / kRate;
}

void BM_Mix_OpenmptLoop(benchmark::State& state)
{
    const std::vector<uint8_t>& data = module_data((int)state.range(0));
    long long frames = 0;
    for (auto _ : state)
        frames = render_openmpt(data, nullptr);
    state.counters["seconds"] = (double)frames / kRate;
}

// Module 0: the 4-channel MOD; 1: the 32-channel XM.
BENCHMARK(BM_Mix_Ours)->ArgName("module")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix_OpenmptLoop)->ArgName("module")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    mixer_set_pull(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

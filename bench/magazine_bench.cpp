// Idle magazine frames per second with the dummy video driver, at 32 and 16
// bits, against SDL's own way of putting an equal 640×480 32-bit picture on
// the same screen (SDL_BlitSurface, then SDL_Flip), in the same run.
#include "app/main.h"
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "platform/sdl.h"
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "ui/begcover.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

using namespace small_issue;

namespace {

using namespace reader_run;

// The copy path the setup chooses: 0 plain, 1 MMX, 2 SIMD (with MMX on, as
// the setup dialog leaves it).
const char* const kPathNames[] = {"plain", "mmx", "simd"};

// The reader at the given depth and copy path, past its begin cover and the dissolve.
void start_reader(int depth, int path = 2)
{
    write_setup({path == 2, path >= 1, 0, 2000, 1000, 0, 0, 1, 0, 0, 0, 0, depth});
    main_start();
    sdl().SDL_Flip = ticking_flip;
    while (!begcover_finished() || magazine.dissolve_pending)
        magazine_run(MAGAZINE_FRAME);
}

void BM_IdleMagazineFrame(benchmark::State& state)
{
    int depth = (int)state.range(0);
    start_reader(depth);
    for (auto _ : state)
        magazine_run(MAGAZINE_FRAME);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    main_finish();
}

// Our presentation alone: the composed frame to the screen and the flip,
// with the screen's bytes checked against the frame at 32 bits.
void BM_PresentFrame(benchmark::State& state)
{
    int depth = (int)state.range(0);
    start_reader(depth, (int)state.range(1));
    state.SetLabel(kPathNames[state.range(1)]);
    for (auto _ : state)
        magazine_present_frame();
    if (depth == 32 && screenSurface->pitch == 640 * 4 &&
        memcmp(screenSurface->pixels, magazine.frame.pixels, 640 * 480 * 4) != 0)
        state.SkipWithError("the screen differs from the frame");
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    main_finish();
}

void BM_SdlBlitAndFlip(benchmark::State& state)
{
    int depth = (int)state.range(0);
    start_reader(depth);
    SDL_Surface* picture = sdl().SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000,
                                                      0xFF00, 0xFF, 0);
    memcpy(picture->pixels, magazine.frame.pixels, 640 * 480 * 4);
    for (auto _ : state) {
        sdl().SDL_UpperBlit(picture, nullptr, screenSurface, nullptr);
        sdl().SDL_Flip(screenSurface);
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    sdl().SDL_FreeSurface(picture);
    main_finish();
}

BENCHMARK(BM_IdleMagazineFrame)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
// Depth 15 is left out: SDL's dummy driver gives a 15-bit screen one byte per
// pixel (307,200 bytes at 640x480), too small for any 15-bit picture.
BENCHMARK(BM_PresentFrame)
    ->ArgNames({"depth", "path"})
    ->ArgsProduct({{32, 16}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBlitAndFlip)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    TempDir dir;
    write_small_issue();
    hook_sdl(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

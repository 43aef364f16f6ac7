// The 640×480 frame scaled 2× and 3× for the window: scale_blocks into the
// video surface against SDL_gfx's zoomSurface (no smoothing). zoomSurface
// scales 32-bit pictures (others it converts to 32 bits first) into a new
// surface each time, as it must; the fair rows give it the same work as
// ours: 32 bits in and out, into a surface made outside the timing, through
// the scaling routine zoomSurface itself calls. The rounds row takes turns
// between the two and counts the pixels where they differ.
#include "gfx/scale.h"

#include "../rounds.h"

#include <SDL.h>
#include <SDL_rotozoom.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// zoomSurface's scaler of 32-bit surfaces, exported by SDL_gfx but not in
// its header.
extern "C" int _zoomSurfaceRGBA(SDL_Surface* src, SDL_Surface* dst, int flipx, int flipy, int smooth);

namespace {

// SDL_gfx's zoomer may write a few rows past the picture (zoomSurface makes
// its surfaces that much taller).
const int kGuardRows = 4;

SDL_Surface* frame_surface(int bits)
{
    SDL_Surface* s = bits == 32 ? SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0)
                                : SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0xF800, 0x7E0, 0x1F, 0);
    uint8_t* p = (uint8_t*)s->pixels;
    for (int i = 0; i < s->pitch * s->h; i++)
        p[i] = (uint8_t)(i * 2654435761u >> 24);
    return s;
}

// A target of the source's format, factor times its size, touched so no
// timing pays for first-touch page faults.
SDL_Surface* target_surface(const SDL_Surface* source, int factor)
{
    SDL_Surface* t = SDL_CreateRGBSurface(SDL_SWSURFACE, 640 * factor, 480 * factor + kGuardRows,
                                          source->format->BitsPerPixel, source->format->Rmask,
                                          source->format->Gmask, source->format->Bmask, 0);
    memset(t->pixels, 0, (size_t)t->pitch * t->h);
    t->h = 480 * factor;
    return t;
}

void set_pixels(benchmark::State& state, int factor)
{
    state.SetItemsProcessed(state.iterations() * 640 * 480 * factor * factor);
    state.SetLabel(std::to_string(factor) + "x");
}

void scale_ours(SDL_Surface* source, SDL_Surface* target, int factor)
{
    scale_blocks(source->pixels, source->pitch, 640, 480, source->format->BytesPerPixel, target->pixels,
                 target->pitch, factor);
}

void scale_theirs(SDL_Surface* source, SDL_Surface* target)
{
    SDL_LockSurface(source);
    _zoomSurfaceRGBA(source, target, 0, 0, SMOOTHING_OFF);
    SDL_UnlockSurface(source);
}

// The pixels of 32-bit a and b that differ.
long differing_pixels(const SDL_Surface* a, const SDL_Surface* b)
{
    long count = 0;
    for (int y = 0; y < a->h; y++) {
        const uint32_t* p = (const uint32_t*)((const uint8_t*)a->pixels + (size_t)y * a->pitch);
        const uint32_t* q = (const uint32_t*)((const uint8_t*)b->pixels + (size_t)y * b->pitch);
        for (int x = 0; x < a->w; x++)
            count += p[x] != q[x];
    }
    return count;
}

void BM_ScaleBlocks(benchmark::State& state)
{
    int factor = (int)state.range(0), bits = (int)state.range(1);
    SDL_Surface* source = frame_surface(bits);
    SDL_Surface* target = target_surface(source, factor);
    for (auto _ : state) {
        scale_ours(source, target, factor);
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
    }
    set_pixels(state, factor);
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}

// zoomSurface as a program calls it: a new surface each time.
void BM_ZoomSurface(benchmark::State& state)
{
    int factor = (int)state.range(0);
    SDL_Surface* source = frame_surface(32);
    for (auto _ : state) {
        SDL_Surface* zoomed = zoomSurface(source, factor, factor, SMOOTHING_OFF);
        benchmark::DoNotOptimize(zoomed->pixels);
        SDL_FreeSurface(zoomed);
    }
    set_pixels(state, factor);
    SDL_FreeSurface(source);
}

// The same scaling into a surface made outside the timing.
void BM_ZoomScaling(benchmark::State& state)
{
    int factor = (int)state.range(0);
    SDL_Surface* source = frame_surface(32);
    SDL_Surface* target = target_surface(source, factor);
    for (auto _ : state) {
        scale_theirs(source, target);
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
    }
    set_pixels(state, factor);
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}

// Round by round ours then theirs at 32 bits, each into its own made
// surface; the medians of the times and of ours over theirs.
void BM_ScaleRounds(benchmark::State& state)
{
    int factor = (int)state.range(0);
    SDL_Surface* source = frame_surface(32);
    SDL_Surface* ours = target_surface(source, factor);
    SDL_Surface* theirs = target_surface(source, factor);
    scale_ours(source, ours, factor);
    scale_theirs(source, theirs);
    // The made-surface call must give zoomSurface's own picture. Ours and
    // theirs are counted, not required to agree: SDL_gfx's fixed-point
    // steps pick a neighbouring source column now and then at 3x.
    SDL_Surface* zoomed = zoomSurface(source, factor, factor, SMOOTHING_OFF);
    if (differing_pixels(zoomed, theirs) != 0)
        state.SkipWithError("the zoomer into a made surface differs from zoomSurface");
    SDL_FreeSurface(zoomed);
    state.counters["pixels_differing"] = (double)differing_pixels(ours, theirs);
    rounds::Pair times;
    auto timed = [](auto&& run) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        double x = timed([&] { scale_ours(source, ours, factor); });
        double y = timed([&] { scale_theirs(source, theirs); });
        times.add(x, y);
        state.SetIterationTime(x + y);
    }
    times.report(state, "ours", "zoom", 1e6, "us");
    state.SetLabel(std::to_string(factor) + "x");
    SDL_FreeSurface(theirs);
    SDL_FreeSurface(ours);
    SDL_FreeSurface(source);
}

void factors(benchmark::internal::Benchmark* b)
{
    for (int bits : {32, 16})
        for (int factor : {2, 3})
            b->Args({factor, bits});
    b->ArgNames({"factor", "bits"});
}

BENCHMARK(BM_ScaleBlocks)->Apply(factors);
BENCHMARK(BM_ZoomSurface)->ArgName("factor")->Arg(2)->Arg(3);
BENCHMARK(BM_ZoomScaling)->ArgName("factor")->Arg(2)->Arg(3);
BENCHMARK(BM_ScaleRounds)->ArgName("factor")->Arg(2)->Arg(3)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();

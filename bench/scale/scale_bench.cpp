// The 640×480 frame scaled 2× and 3× for the window: scale_blocks into the
// video surface against SDL_gfx's zoomSurface (no smoothing), which makes a
// new surface each time as it must; a third row times zoomSurface's scaling
// alone, with its surface made and freed outside the timing.
#include "gfx/scale.h"

#include <SDL.h>
#include <SDL_rotozoom.h>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

SDL_Surface* frame_surface(int bits)
{
    SDL_Surface* s = bits == 32 ? SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0)
                                : SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0xF800, 0x7E0, 0x1F, 0);
    uint8_t* p = (uint8_t*)s->pixels;
    for (int i = 0; i < s->pitch * s->h; i++)
        p[i] = (uint8_t)(i * 2654435761u >> 24);
    return s;
}

void set_pixels(benchmark::State& state, int factor)
{
    state.SetItemsProcessed(state.iterations() * 640 * 480 * factor * factor);
    state.SetLabel(std::to_string(factor) + "x");
}

void BM_ScaleBlocks(benchmark::State& state)
{
    int factor = (int)state.range(0), bits = (int)state.range(1);
    SDL_Surface* source = frame_surface(bits);
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, 640 * factor, 480 * factor, bits,
                                               source->format->Rmask, source->format->Gmask,
                                               source->format->Bmask, 0);
    for (auto _ : state) {
        scale_blocks(source->pixels, source->pitch, 640, 480, source->format->BytesPerPixel,
                     target->pixels, target->pitch, factor);
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
    }
    set_pixels(state, factor);
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}

void BM_ZoomSurface(benchmark::State& state)
{
    int factor = (int)state.range(0), bits = (int)state.range(1);
    SDL_Surface* source = frame_surface(bits);
    for (auto _ : state) {
        SDL_Surface* zoomed = zoomSurface(source, factor, factor, SMOOTHING_OFF);
        benchmark::DoNotOptimize(zoomed->pixels);
        SDL_FreeSurface(zoomed);
    }
    set_pixels(state, factor);
    SDL_FreeSurface(source);
}

// zoomSurface's scaling without its allocation: the surface is made and
// freed with the timer paused (the scaled picture is the same each time).
void BM_ZoomSurfaceScalingOnly(benchmark::State& state)
{
    int factor = (int)state.range(0), bits = (int)state.range(1);
    SDL_Surface* source = frame_surface(bits);
    for (auto _ : state) {
        state.PauseTiming();
        SDL_Surface* warm = zoomSurface(source, factor, factor, SMOOTHING_OFF);
        SDL_FreeSurface(warm);
        state.ResumeTiming();
        SDL_Surface* zoomed = zoomSurface(source, factor, factor, SMOOTHING_OFF);
        benchmark::DoNotOptimize(zoomed->pixels);
        state.PauseTiming();
        SDL_FreeSurface(zoomed);
        state.ResumeTiming();
    }
    set_pixels(state, factor);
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
BENCHMARK(BM_ZoomSurface)->Apply(factors);
BENCHMARK(BM_ZoomSurfaceScalingOnly)->Apply(factors);

}  // namespace

BENCHMARK_MAIN();

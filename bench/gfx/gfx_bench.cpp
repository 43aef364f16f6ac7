// gif_load against giflib's DGifSlurp on the same 4000×4000 file; fast_copy
// against memcpy on a 640×480×4 frame (hot in cache, and cold: a ring of
// frames larger than the last-level cache); blend and keyed full-frame blits.
#include "app/main.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

static const int kGifSide = 4000;

// A picture of smooth colour areas with speckle, written by giflib itself.
static std::string gifPath;

static const std::string& big_gif()
{
    std::string& path = gifPath;
    if (!path.empty())
        return path;
    path = "/tmp/orvane_gif_bench_" + std::to_string(getpid()) + ".gif";
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = GifColorType{(GifByteType)i, (GifByteType)(255 - i), (GifByteType)(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kGifSide, kGifSide, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kGifSide, kGifSide, false, nullptr);
    std::vector<GifPixelType> line(kGifSide);
    uint32_t noise = 1;
    for (int y = 0; y < kGifSide; y++) {
        for (int x = 0; x < kGifSide; x++) {
            noise = noise * 1103515245u + 12345u;
            double v = 64 * (std::sin(x * 0.01) + std::sin(y * 0.013) + std::sin((x + y) * 0.007)) + 192;
            int k = (int)v / 4 * 4 + ((noise >> 28) == 0 ? (int)(noise >> 20) % 4 : 0);
            line[x] = (GifPixelType)(k & 255);
        }
        EGifPutLine(gif, line.data(), kGifSide);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return path;
}

static void BM_GifLoad_Ours(benchmark::State& state)
{
    const std::string& path = big_gif();
    uint8_t palette[768];
    for (auto _ : state) {
        Pix8 pix8 = {};
        if (!gif_load(path.c_str(), &pix8, palette))
            state.SkipWithError("gif_load failed");
        benchmark::DoNotOptimize(pix8.pixels);
        pix8_free(&pix8);
    }
    state.SetItemsProcessed(state.iterations() * kGifSide * kGifSide);
}

static void BM_GifLoad_Giflib(benchmark::State& state)
{
    const std::string& path = big_gif();
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            state.SkipWithError("DGifSlurp failed");
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * kGifSide * kGifSide);
}

// The two decoders must agree, or the timing means nothing.
static void BM_GifLoad_Agree(benchmark::State& state)
{
    const std::string& path = big_gif();
    Pix8 pix8 = {};
    gif_load(path.c_str(), &pix8, nullptr);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    DGifSlurp(gif);
    bool same = memcmp(pix8.pixels, gif->SavedImages[0].RasterBits, (size_t)kGifSide * kGifSide) == 0;
    DGifCloseFile(gif, &error);
    pix8_free(&pix8);
    if (!same)
        state.SkipWithError("decoders disagree");
    for (auto _ : state) {
    }
}

static const int kFrameBytes = 640 * 480 * 4;

enum CopyPath { kSimd, kMmx, kMemcpy };

static void run_copy(benchmark::State& state, CopyPath path, int frames)
{
    std::vector<Pix> sources(frames), targets(frames);
    for (int i = 0; i < frames; i++) {
        sources[i] = Pix{};
        targets[i] = Pix{};
        pix_alloc(&sources[i], 640, 480);
        pix_alloc(&targets[i], 640, 480);
        memset(sources[i].pixels, i + 1, kFrameBytes);
        memset(targets[i].pixels, 0, kFrameBytes);
    }
    EngineSetup saved = engineSetup;
    engineSetup.useSimd = path == kSimd;
    engineSetup.useMmx = path == kMmx;
    int i = 0;
    for (auto _ : state) {
        if (path == kMemcpy)
            memcpy(targets[i].pixels, sources[i].pixels, kFrameBytes);
        else
            fast_copy(sources[i].pixels, targets[i].pixels, kFrameBytes);
        benchmark::ClobberMemory();
        i = (i + 1) % frames;
    }
    engineSetup = saved;
    state.SetBytesProcessed(state.iterations() * (int64_t)kFrameBytes);
    for (int k = 0; k < frames; k++) {
        pix_free(&sources[k]);
        pix_free(&targets[k]);
    }
}

// 64 frame pairs: 157 MB, well past the 36 MB last-level cache.
static const int kColdFrames = 64;
static void BM_Copy_Hot_FastCopySimd(benchmark::State& s) { run_copy(s, kSimd, 1); }
static void BM_Copy_Hot_FastCopyMmx(benchmark::State& s) { run_copy(s, kMmx, 1); }
static void BM_Copy_Hot_Memcpy(benchmark::State& s) { run_copy(s, kMemcpy, 1); }
static void BM_Copy_Cold_FastCopySimd(benchmark::State& s) { run_copy(s, kSimd, kColdFrames); }
static void BM_Copy_Cold_FastCopyMmx(benchmark::State& s) { run_copy(s, kMmx, kColdFrames); }
static void BM_Copy_Cold_Memcpy(benchmark::State& s) { run_copy(s, kMemcpy, kColdFrames); }

static void run_blit(benchmark::State& state, int type, float alpha)
{
    Pix source = {}, target = {};
    pix_alloc(&source, 640, 480);
    pix_alloc(&target, 640, 480);
    for (int i = 0; i < 640 * 480; i++) {
        // A third of the source is the transparent key.
        source.pixels[i] = i % 3 ? (uint32_t)(i * 2654435761u) & 0xFFFFFF : 0;
        target.pixels[i] = (uint32_t)(i * 40503u) & 0xFFFFFF;
    }
    for (auto _ : state) {
        blit(&source, 0, 0, &target, type, alpha);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    state.counters["Mpixels/s"] =
        benchmark::Counter((double)state.iterations() * 640 * 480 / 1e6, benchmark::Counter::kIsRate);
    pix_free(&source);
    pix_free(&target);
}

static void BM_Blit_Blend(benchmark::State& s) { run_blit(s, BLIT_BLEND, 0.37f); }
static void BM_Blit_Keyed(benchmark::State& s) { run_blit(s, BLIT_KEYED, 0); }

BENCHMARK(BM_GifLoad_Agree)->Iterations(1);
BENCHMARK(BM_GifLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifLoad_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_Hot_FastCopySimd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy_Hot_FastCopyMmx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy_Hot_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy_Cold_FastCopySimd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy_Cold_FastCopyMmx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy_Cold_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blit_Blend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blit_Keyed)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gifPath.empty())
        unlink(gifPath.c_str());
    return 0;
}

// gif_load against giflib's DGifSlurp on the same 4000×4000 file; opaque
// copies on every path the setup can choose against memcpy, in cache and out
// of it, with their bytes checked; blend and keyed full-frame blits. Rows
// with a peer take turns with it round by round in one row.
#include "gfx/gfx.h"
#include "gfx/gifload.h"

#include "../rounds.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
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

static bool gif_load_ours(const std::string& path)
{
    uint8_t palette[768];
    Pix8 pix8 = {};
    bool loaded = gif_load(path.c_str(), &pix8, palette);
    benchmark::DoNotOptimize(pix8.pixels);
    pix8_free(&pix8);
    return loaded;
}

static bool gif_load_giflib(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    bool loaded = gif && DGifSlurp(gif) == GIF_OK;
    if (gif) {
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &error);
    }
    return loaded;
}

// Round by round each decoder once; the medians of the times and of ours
// over giflib's.
static void BM_GifRounds(benchmark::State& state)
{
    const std::string& path = big_gif();
    rounds::Pair times;
    auto timed = [&](bool (*load)(const std::string&)) {
        auto t0 = std::chrono::steady_clock::now();
        if (!load(path))
            state.SkipWithError("a decoder failed");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        double a = timed(gif_load_ours), b = timed(gif_load_giflib);
        times.add(a, b);
        state.SetIterationTime(a + b);
    }
    times.report(state, "ours", "giflib", 1000, "ms");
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

// Block copies the way the reader makes them: an opaque full-image blit,
// which goes through fast_copy with the SIMD or the MMX switch on and through
// memcpy with both off (the plain setup), against memcpy itself. Sizes: 64 KiB
// (a picture), one 640x480 frame, 64 MiB and 160 MB. Hot: the same pair every
// time; cold: a ring of pairs of at least 1 GiB, so each copy starts out of
// cache. The paths take turns round by round (a drift of the machine's speed
// hits them all), each round a batch of copies of about 64 MiB a path.
enum CopyPath { kMemcpy, kPlain, kMmx, kSimd };

struct CopySize {
    int width, height;
};
static const CopySize kCopySizes[] = {{128, 128}, {640, 480}, {4096, 4096}, {8000, 5000}};
static const int kCopySizeCount = sizeof kCopySizes / sizeof kCopySizes[0];
static const int64_t kColdRingBytes = 1LL << 30;

static void set_copy_path(CopyPath path)
{
    gfx_set_copy_mode({path == kSimd, path == kMmx});
}

static void fill_noise(Pix* pix, uint32_t seed)
{
    size_t n = (size_t)pix->width * pix->height;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        pix->pixels[i] = seed;
    }
}

static const CopyPath kCopyPaths[] = {kMemcpy, kPlain, kMmx, kSimd};
static const char* const kCopyPathNames[] = {"memcpy", "plain", "mmx", "simd"};

static void BM_CopyRounds(benchmark::State& state)
{
    CopySize size = kCopySizes[state.range(0)];
    bool cold = state.range(1) == 1;
    int64_t bytes = (int64_t)size.width * size.height * 4;
    int pairs = cold ? (int)std::max<int64_t>(2, kColdRingBytes / (2 * bytes)) : 1;
    int batch = (int)std::max<int64_t>(1, (64LL << 20) / bytes);
    std::vector<Pix> sources(pairs), targets(pairs);
    for (int i = 0; i < pairs; i++) {
        sources[i] = Pix{};
        targets[i] = Pix{};
        pix_alloc(&sources[i], size.width, size.height);
        pix_alloc(&targets[i], size.width, size.height);
        fill_noise(&sources[i], (uint32_t)i + 1);
        // Touched before the timing, so no row pays for first-touch page faults.
        memset(targets[i].pixels, 0, (size_t)bytes);
    }
    GfxCopyMode saved = gfx_copy_mode();
    const int n = sizeof kCopyPaths / sizeof kCopyPaths[0];
    std::vector<std::vector<double>> times(n);
    int next = 0;
    for (auto _ : state) {
        double round = 0;
        for (int p = 0; p < n; p++) {
            CopyPath path = kCopyPaths[p];
            set_copy_path(path);
            auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < batch; k++) {
                int i = (next + k) % pairs;
                if (path == kMemcpy)
                    memcpy(targets[i].pixels, sources[i].pixels, (size_t)bytes);
                else
                    blit(&sources[i], 0, 0, &targets[i], BLIT_COPY, 0);
                benchmark::ClobberMemory();
            }
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            times[p].push_back(t / batch);
            round += t;
            // A cold ring moves on, so the next path meets other pairs than those just copied.
            next = (next + batch) % pairs;
        }
        state.SetIterationTime(round);
    }
    gfx_set_copy_mode(saved);
    for (int k = 0; k < pairs; k++)
        if (memcmp(sources[k].pixels, targets[k].pixels, (size_t)bytes) && k < (int64_t)state.iterations() * n * batch)
            state.SkipWithError("copy differs from its source");
    for (int p = 0; p < n; p++) {
        state.counters[std::string(kCopyPathNames[p]) + "_us"] = rounds::median(times[p]) * 1e6;
        if (p == 0)
            continue;
        std::vector<double> ratios;
        for (size_t r = 0; r < times[p].size(); r++)
            ratios.push_back(times[p][r] / times[0][r]);
        state.counters[std::string(kCopyPathNames[p]) + "_over_memcpy"] = rounds::median(ratios);
    }
    state.SetLabel(std::to_string(bytes) + " bytes" + (cold ? ", cold" : ""));
    for (int k = 0; k < pairs; k++) {
        pix_free(&sources[k]);
        pix_free(&targets[k]);
    }
}

// Every path must give memcpy's bytes at every length and alignment the
// timing rows do not reach, or their figures mean nothing.
static void BM_Copy_Agree(benchmark::State& state)
{
    const int kLarge = (5 << 20) + 4097;
    std::vector<uint8_t> source(kLarge + 64), expected(kLarge + 64), got(kLarge + 64);
    uint32_t seed = 7;
    for (uint8_t& b : source)
        b = (uint8_t)((seed = seed * 1664525u + 1013904223u) >> 24);
    auto agree = [&](int length, int from, int to) {
        size_t span = (size_t)length + 32;
        memset(expected.data(), 0xA5, span);
        memset(got.data(), 0xA5, span);
        memcpy(expected.data() + to, source.data() + from, (size_t)length);
        fast_copy(source.data() + from, got.data() + to, length);
        return memcmp(expected.data(), got.data(), span) == 0;
    };
    GfxCopyMode saved = gfx_copy_mode();
    bool same = true;
    for (CopyPath path : {kMmx, kSimd}) {
        set_copy_path(path);
        for (int length : {1, 15, 31, 32, 33, 63, 64, 65, 127, 1000, 4096, 65536, 69999})
            for (int from = 0; from < 16; from++)
                for (int to = 0; to < 16; to++)
                    same = same && agree(length, from, to);
        for (int from : {0, 1, 7, 15})
            for (int to : {0, 3, 8, 13})
                same = same && agree(kLarge, from, to);
    }
    gfx_set_copy_mode(saved);
    if (!same)
        state.SkipWithError("fast_copy differs from memcpy");
    for (auto _ : state) {
    }
}

// Size index (64 KiB, frame, 64 MiB, 160 MB) by hot 0 / cold 1; the two
// large ones are out of cache as they are.
static void copy_rows(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "cold"});
    for (int size = 0; size < kCopySizeCount; size++)
        for (int cold = 0; cold < 2; cold++)
            if (size < 2 || cold == 0)
                b->Args({size, cold});
}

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
BENCHMARK(BM_GifRounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_Copy_Agree)->Iterations(1);
BENCHMARK(BM_CopyRounds)->Apply(copy_rows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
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

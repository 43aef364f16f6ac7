/*
 * Times three panel transitions and the end cover's globe step, each drawing into a 640x480
 * picture in memory. The transition benchmarks build their own BandSetup before the timed loop, so
 * allocation and filling stay out of the figures, and take a new t each iteration. The globe
 * benchmark moves a fake clock by hand instead, so the moment drawn follows the iteration count
 * and not the machine's speed.
 */
#include "ui/endcover.h"
#include "ui/panel.h"

#include "support/child.h"
#include "support/fatal.h"
#include "support/ui_harness.h"

#include <benchmark/benchmark.h>

using namespace support;

namespace {

const int kW = 640, kH = 480;

// A full-screen band (no top or bottom band) with two distinct work images.
struct BandSetup {
    Panel panel{};
    Pix screen{};
    Pix8 plasma{};
    BandSetup()
    {
        make_pix(&panel.article_band, kW, kH, 0x203040);
        make_pix(&panel.image_a, kW, kH, 0x405060);
        make_pix(&panel.image_b, kW, kH, 0x8090A0);
        make_pix(&screen, kW, kH, 0);
        pix8_alloc(&plasma, kW, kH);
        // The unsigned product wraps modulo 2^32 and its top byte is kept, which scatters
        // neighbouring pixels the same way every run: i = 1 gives 158, i = 2 gives 60.
        for (int i = 0; i < kW * kH; i++)
            plasma.pixels[i] = (uint8_t)((i * 2654435761u) >> 24);
    }
    ~BandSetup()
    {
        panel_destroy(&panel);
        pix_free(&screen);
        pix8_free(&plasma);
    }
};

// t walks through the open interval so every step does its full work.
float next_t(int& i) { return 0.05f + 0.9f * (float)(i++ % 97) / 97; }

void BM_Plasma(benchmark::State& state)
{
    BandSetup b;
    int i = 0;
    for (auto _ : state) {
        panel_plasma(&b.panel, next_t(i), &b.screen, &b.plasma);
        // Makes the compiler treat the pixels as read here, so the drawing's stores are not
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Plasma)->Unit(benchmark::kMicrosecond);

void BM_Fade(benchmark::State& state)
{
    BandSetup b;
    int i = 0;
    for (auto _ : state) {
        panel_fade(&b.panel, next_t(i), &b.screen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMicrosecond);

void BM_Wipe(benchmark::State& state)
{
    BandSetup b;
    int i = 0;
    for (auto _ : state) {
        panel_wipe(&b.panel, next_t(i), &b.screen, (int)state.range(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Wipe)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The globe step after its fade-in: the picture copied, then the turning globe.
void BM_EndCoverGlobe(benchmark::State& state)
{
    TempCwd cwd;
    std::vector<uint32_t> text((size_t)kW * kH);
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (i % 7) ? 0x00FFFFFFu & (uint32_t)(i * 40503u) : 0;
    write_png("text.png", kW, kH, text);
    write_png_fill("cov2.png", kW, kH, 0x102030);
    use_fake_clock();
    Pix screen{};
    make_pix(&screen, kW, kH, 0);
    endcover_start();
    fakeNow = 1;
    endcover_draw(&screen);  // loads and builds the tables
    fakeNow = 3000;
    for (auto _ : state) {
        fakeNow += 10;
        // Going back to 3000, not to 1, keeps the timed draws past the fade-in however many
        // iterations run.
        if (fakeNow > 100000)
            fakeNow = 3000;
        endcover_draw(&screen);
        benchmark::ClobberMemory();
    }
    endcover_destroy();
    pix_free(&screen);
}
BENCHMARK(BM_EndCoverGlobe)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
